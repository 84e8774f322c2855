#include "querymodel.h"

#include "databasefailure.h"

#include <QSqlError>
#include <QSqlQuery>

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
    : QSqlQueryModel(parent), SQL(std::move(sql)), connectionName_(std::move(connectionName)),
      readerName_(connectionName_ + QStringLiteral("-reader"))
{}

QueryModel::~QueryModel()
{
    clear();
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
    // A SQLite grid that holds more rows than its first fetch keeps its statement open, and with
    // it a read of the file. On the store's own connection that read would pin the store to an
    // old state of a file other programs write; on a connection of its own it pins nothing.
    QSqlDatabase reader = QSqlDatabase::contains(readerName_) ? QSqlDatabase::database(readerName_, false)
                                                              : QSqlDatabase::cloneDatabase(own, readerName_);
    if (reader.databaseName() != own.databaseName()) {
        reader.close();
        reader.setDatabaseName(own.databaseName());
    }
    return reader;
}

void QueryModel::Open()
{
    Close();
    QSqlDatabase db = ReadingConnection();
    if (!db.isOpen() && !db.open()) throw DatabaseFailure(db.lastError());
    QSqlQuery query(db);
    query.setForwardOnly(false);
    ExecBound(query, SQL, Params);
    setQuery(std::move(query));
    if (lastError().isValid()) {
        const QSqlError error = lastError();
        clear();
        throw DatabaseFailure(error);
    }
    active_ = true;
}

void QueryModel::Close()
{
    if (active_ || rowCount() > 0 || columnCount() > 0) clear();
    active_ = false;
}

void QueryModel::Refresh() { Open(); }
