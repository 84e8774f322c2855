/*
 * Feeds a report from a query through a separate statement. RowCount opens a reading: it counts
 * the rows, starts the reader and decides whether the grid follows. SetCurrentRow then moves the
 * reader, Value takes fields from it, and EndReading drops it, after which CurrentRow speaks for
 * the grid again. The const methods change the reader's state too, because Value may have to
 * restart it.
 */
#include "reportdataset.h"

#include "barlogerror.h"
#include "databasefailure.h"
#include "pagedsql.h"
#include "recordfield.h"
#include "valueformat.h"

#include <QSqlError>
#include <QTableView>

TfrDBDataSet::TfrDBDataSet(const QString& name) : Link(name) { Link.SetDataSet(this); }

TfrDBDataSet::~TfrDBDataSet() = default;

bool TfrDBDataSet::IsOpen() const { return DataSet != nullptr && DataSet->Active(); }

void TfrDBDataSet::Open()
{
    if (DataSet == nullptr) throw BarlogError(QStringLiteral("%1: no data set").arg(Link.Name()));
    DataSet->Open();
}

int TfrDBDataSet::RowCount()
{
    // An unfinished reading is dropped first, so that its reader cannot mix with the new one. A
    // closed query then counts 0 rows and does not enter report mode.
    EndReading();
    record_ = QSqlRecord();
    row_ = -1;
    total_ = 0;
    follow_ = false;
    if (!IsOpen()) return 0;
    inReport_ = true;
    QSqlQuery count(DataSet->Database());
    count.setForwardOnly(true);
    ExecBound(count, pagedsql::Count(DataSet->SQL), DataSet->Params);
    if (!count.next()) throw DatabaseFailure(count.lastError());
    total_ = count.value(0).toInt();
    count.finish();
    StartReader(false);
    QTableView* view = ViewOf ? ViewOf(DataSet) : nullptr;
    // Both tests are needed: the grid may hold all the rows it knows of while the fresh count
    // differs, because records were added or deleted since.
    follow_ = view != nullptr && DataSet->HoldsAllRows() && DataSet->rowCount() == total_;
    return total_;
}

void TfrDBDataSet::StartReader(bool withPicture) const
{
    reader_ = std::make_unique<QSqlQuery>(DataSet->Database());
    // Forward-only: a row is dropped once the next is read.
    reader_->setForwardOnly(true);
    // A query without a picture counts as read with it, so Value never restarts the reader for a
    // field that does not exist.
    withPicture_ = withPicture || !DataSet->HasPicture();
    ExecBound(*reader_,
              withPicture_ ? pagedsql::Inner(DataSet->SQL)
                           : pagedsql::Columns(DataSet->SQL, DataSet->ColumnsWithoutPicture()),
              DataSet->Params);
    readerRow_ = -1;
    record_ = reader_->record();
    // Column numbers belong to one column list, and the list with the picture may number them
    // differently.
    columns_.clear();
}

void TfrDBDataSet::ReadOnTo(int row) const
{
    // A forward-only statement cannot step back: with the reader on row 5, asking for row 3 runs
    // it again from -1 and steps four times.
    if (!reader_ || row < readerRow_) StartReader(withPicture_);
    bool found = true;
    while (readerRow_ < row && found) {
        found = reader_->next();
        ++readerRow_;
    }
    row_ = row;
    // The reader holds the row's values while it stands on it; the last row's are copied, so that
    // the statement and its locks can go now.
    if (!found || row + 1 >= total_) {
        // With 10 rows counted this happens at row 9, or earlier if the rows run out. A missing
        // row keeps its field names but has null values.
        record_ = reader_->record();
        if (!found) record_.clearValues();
        reader_.reset();
    }
}

void TfrDBDataSet::SetCurrentRow(int row)
{
    if (row < 0 || DataSet == nullptr) return;
    if (row != row_) ReadOnTo(row);
    if (follow_ && row < DataSet->rowCount()) {
        if (QTableView* view = ViewOf ? ViewOf(DataSet) : nullptr) {
            // The grid's current row is the report's: it follows, and so does its bold label.
            const QModelIndex current = view->currentIndex();
            view->setCurrentIndex(DataSet->index(row, current.isValid() ? current.column() : 0));
        }
    }
}

int TfrDBDataSet::CurrentRow() const
{
    if (inReport_) return row_;
    if (!IsOpen()) return -1;
    const QTableView* view = ViewOf ? ViewOf(DataSet) : nullptr;
    if (view != nullptr && view->currentIndex().isValid()) return view->currentIndex().row();
    return DataSet->rowCount() > 0 ? 0 : -1;
}

void TfrDBDataSet::EndReading()
{
    reader_.reset();
    inReport_ = false;
}

QVariant TfrDBDataSet::Value(const QString& field) const
{
    if (inReport_) {
        auto column = columns_.constFind(field);
        if (column == columns_.cend()) {
            int index = FieldIndex(record_, field);
            if (index < 0 && !withPicture_ && FieldIndex(DataSet->Record(), field) >= 0) {
                // The picture, left out until now: the rows are read again with it.
                StartReader(true);
                if (row_ >= 0) ReadOnTo(row_);
                index = FieldIndex(record_, field);
            }
            // An unknown name is stored as -1, so it is not searched for again on every row.
            // StartReader empties this cache, hence the new insertion after a restart.
            column = columns_.insert(field, index);
        }
        if (*column < 0) return QVariant();
        const bool onRow = reader_ && row_ >= 0 && readerRow_ == row_;
        return ReadFieldValue(field, onRow ? reader_->value(*column) : record_.value(*column));
    }
    const int row = CurrentRow();
    return row >= 0 ? RecordFieldValue(DataSet->Record(row), field) : QVariant();
}

QStringList TfrDBDataSet::FieldNames() const
{
    // The statement's own fields: the reader may have left the picture out.
    const QSqlRecord record = DataSet != nullptr && !DataSet->Record().isEmpty() ? DataSet->Record() : record_;
    QStringList names;
    for (int i = 0; i < record.count(); ++i) names << record.fieldName(i);
    return names;
}
