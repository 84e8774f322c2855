/*
 * Turns database errors into exceptions and runs the closing steps that the back ends' inserts
 * share.
 */
#include "recordstore.h"

#include "databasefailure.h"

void RecordStore::Fail(const QSqlError& error) { throw DatabaseFailure(error); }

void RecordStore::Fail(const QSqlError& error, const QSqlDatabase& db) { throw DatabaseFailure(error, db); }

void RecordStore::WriteAndCommit(QSqlDatabase& db, QSqlQuery& insert, qint64 id, const SameTransaction& alsoWrite)
{
    // A throw from any step here leaves the transaction open, so the caller must roll back.
    if (!insert.exec()) Fail(insert.lastError(), db);
    insert.finish();
    if (alsoWrite) alsoWrite(db, id);
    if (!db.commit()) Fail(db.lastError(), db);
}

QString RecordStore::AllRecordsSql() { return QStringLiteral("select * from tmarka_a"); }
