/*
 * Completes the storing of a record: the insert, an optional companion write and the commit belong
 * to one transaction, which the caller has begun. Any SQL failure leaves as a BarlogError.
 */
#include "recordstore.h"

#include "barlogerror.h"
#include "databaseerror.h"

void RecordStore::Fail(const QSqlError& error) { throw BarlogError(error.text()); }

void RecordStore::Fail(const QSqlError& error, const QSqlDatabase& db) { throw BarlogError(DatabaseErrorText(error, db)); }

void RecordStore::WriteAndCommit(QSqlDatabase& db, QSqlQuery& insert, qint64 id, const SameTransaction& alsoWrite)
{
    if (!insert.exec())
        Fail(insert.lastError(), db);
    // Releases the statement before the companion write and the commit.
    insert.finish();
    if (alsoWrite)
        alsoWrite(db, id);
    if (!db.commit())
        Fail(db.lastError(), db);
}

QString RecordStore::AllRecordsSql() { return QStringLiteral("select * from tmarka_a"); }
