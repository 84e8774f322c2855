#include "querymodel.h"

#include "barlogerror.h"
#include "databasefailure.h"
#include "pagedsql.h"
#include "recordfield.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

const QString kPictureField = QStringLiteral("FMarka_image");

// The reading connection reads the file through memory mapped from it rather than a system call
// per page. A report reads every row, and each row's picture spills onto pages of its own that
// must be passed to reach the fields after it: reading page by page cost a quarter of a report's
// time. Only the reads are mapped (SQLite writes through its usual calls). The mapped pages are
// the system's file cache, not memory of the program's own, but they count in its resident size:
// the first 256 MB are mapped (some 30,000 records with their pictures), the rest of a larger
// file is read as before, as is all of it where SQLite was built without mapping.
void MapForReading(const QSqlDatabase& db)
{
    if (db.driverName() != QLatin1String("QSQLITE")) return;
    QSqlQuery pragma(db);
    pragma.exec(QStringLiteral("pragma mmap_size = 268435456"));
}

}  // namespace

void ExecBound(QSqlQuery& query, const QString& sql, const QVariantList& params)
{
    if (params.isEmpty()) {
        if (!query.exec(sql)) throw DatabaseFailure(query.lastError());
        return;
    }
    if (!query.prepare(sql)) throw DatabaseFailure(query.lastError());
    for (const QVariant& value : params) query.addBindValue(value);
    if (!query.exec()) throw DatabaseFailure(query.lastError());
}

QueryModel::QueryModel(QString connectionName, QString sql, QObject* parent)
    : QAbstractTableModel(parent), SQL(std::move(sql)), connectionName_(std::move(connectionName)),
      readerName_(connectionName_ + QStringLiteral("-reader"))
{}

QueryModel::~QueryModel()
{
    Reset();
    if (QSqlDatabase::contains(readerName_)) QSqlDatabase::removeDatabase(readerName_);
}

QSqlDatabase QueryModel::Database() const
{
    if (QSqlDatabase::contains(readerName_)) return QSqlDatabase::database(readerName_, false);
    return QSqlDatabase::database(connectionName_, false);
}

QSqlDatabase QueryModel::ReadingConnection()
{
    QSqlDatabase own = QSqlDatabase::database(connectionName_, false);
    if (own.driverName() != QLatin1String("QSQLITE")) return own;
    // Reads of the grid and of the reports go over a connection of their own, so that a reader
    // never holds the store's connection in an old state of a file other programs write.
    QSqlDatabase reader = QSqlDatabase::contains(readerName_) ? QSqlDatabase::database(readerName_, false)
                                                              : QSqlDatabase::cloneDatabase(own, readerName_);
    if (reader.databaseName() != own.databaseName()) {
        reader.close();
        reader.setDatabaseName(own.databaseName());
    }
    return reader;
}

void QueryModel::Reset()
{
    active_ = false;
    total_ = 0;
    fields_ = QSqlRecord();
    pictureColumn_ = -1;
    readColumns_.clear();
    windows_.clear();
    pictures_.clear();
}

void QueryModel::Open()
{
    Close();
    QSqlDatabase db = ReadingConnection();
    if (!db.isOpen()) {
        if (!db.open()) throw DatabaseFailure(db.lastError());
        MapForReading(db);
    }
    QSqlQuery shape(db);
    shape.setForwardOnly(true);
    ExecBound(shape, pagedsql::Fields(SQL), Params);
    QSqlRecord fields = shape.record();
    shape.finish();
    QSqlQuery count(db);
    count.setForwardOnly(true);
    ExecBound(count, pagedsql::Count(SQL), Params);
    if (!count.next()) throw DatabaseFailure(count.lastError());
    const int total = count.value(0).toInt();
    count.finish();

    beginResetModel();
    fields_ = fields;
    total_ = total;
    pictureColumn_ = FieldIndex(fields_, kPictureField);
    for (int c = 0; c < fields_.count(); ++c)
        if (c != pictureColumn_) readColumns_ << fields_.fieldName(c);
    active_ = true;
    endResetModel();
}

void QueryModel::Close()
{
    if (!active_ && fields_.isEmpty()) return;
    beginResetModel();
    Reset();
    endResetModel();
}

void QueryModel::Refresh() { Open(); }

const QueryModel::Window& QueryModel::WindowOf(int row) const
{
    for (auto it = windows_.begin(); it != windows_.end(); ++it) {
        if (row >= it->first && row < it->first + static_cast<int>(it->rows.size())) {
            windows_.splice(windows_.begin(), windows_, it);
            return windows_.front();
        }
    }
    Window window;
    window.first = row - row % kWindowRows;
    QSqlDatabase db = Database();
    const pagedsql::Dialect dialect = pagedsql::DialectOf(db);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    ExecBound(q, pagedsql::Window(SQL, readColumns_, dialect),
              Params + pagedsql::PlaceParams(window.first, kWindowRows, dialect));
    while (q.next()) {
        QSqlRecord values = fields_;
        int read = 0;
        for (int c = 0; c < values.count(); ++c)
            values.setValue(c, c == pictureColumn_ ? QVariant(QByteArray()) : q.value(read++));
        window.rows.push_back(std::move(values));
    }
    windows_.push_front(std::move(window));
    if (static_cast<int>(windows_.size()) > kKeptWindows) windows_.pop_back();
    return windows_.front();
}

QSqlRecord QueryModel::Record(int row) const
{
    if (!active_ || row < 0 || row >= total_) return {};
    try {
        const Window& window = WindowOf(row);
        const int at = row - window.first;
        // Rows deleted since they were counted: the last ones have no values.
        return at < static_cast<int>(window.rows.size()) ? window.rows[static_cast<size_t>(at)] : QSqlRecord();
    } catch (const BarlogError&) {
        // A grid asks while painting, where nothing can be shown; the next selection says why.
        return {};
    }
}

QByteArray QueryModel::Picture(int row) const
{
    if (pictureColumn_ < 0) throw BarlogError(QStringLiteral("Field not found: \"%1\"").arg(kPictureField));
    if (row < 0 || row >= total_) return {};
    for (auto it = pictures_.begin(); it != pictures_.end(); ++it) {
        if (it->first == row) {
            pictures_.splice(pictures_.begin(), pictures_, it);
            return it->second;
        }
    }
    QSqlDatabase db = Database();
    const pagedsql::Dialect dialect = pagedsql::DialectOf(db);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    ExecBound(q, pagedsql::OneColumn(SQL, fields_.fieldName(pictureColumn_), dialect),
              Params + pagedsql::PlaceParams(row, 1, dialect));
    const QByteArray bytes = q.next() ? q.value(0).toByteArray() : QByteArray();
    pictures_.emplace_front(row, bytes);
    if (static_cast<int>(pictures_.size()) > kKeptPictures) pictures_.pop_back();
    return bytes;
}

int QueryModel::HeldRows() const
{
    int rows = 0;
    for (const Window& w : windows_) rows += static_cast<int>(w.rows.size());
    return rows;
}

int QueryModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : total_; }

int QueryModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : fields_.count(); }

QVariant QueryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    return Record(index.row()).value(index.column());
}

QVariant QueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::EditRole)) {
        const auto title = titles_.constFind(section);
        if (title != titles_.cend()) return *title;
        if (section >= 0 && section < fields_.count()) return fields_.fieldName(section);
        return {};
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool QueryModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::EditRole) || section < 0) return false;
    titles_.insert(section, value);
    emit headerDataChanged(orientation, section, section);
    return true;
}
