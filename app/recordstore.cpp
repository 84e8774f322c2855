#include "recordstore.h"

#include "barlogerror.h"

void RecordStore::Fail(const QSqlError& error) { throw BarlogError(error.text()); }

void RecordStore::WriteAndCommit(QSqlDatabase& db, QSqlQuery& insert, qint64 id, const SameTransaction& alsoWrite)
{
    if (!insert.exec())
        Fail(insert.lastError());
    insert.finish();
    if (alsoWrite)
        alsoWrite(db, id);
    if (!db.commit())
        Fail(db.lastError());
}

QString RecordStore::AllRecordsSql() { return QStringLiteral("select * from tmarka_a"); }
