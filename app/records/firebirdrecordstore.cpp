#include "firebirdrecordstore.h"

#include "recordtext.h"

void FirebirdRecordStore::Connect()
{
    QSqlDatabase db = Database();
    if (!db.isOpen() && !db.open()) Fail(db.lastError());
}

qint64 FirebirdRecordStore::Insert(const CapturedRecord& record, const SameTransaction& alsoWrite)
{
    Connect();
    QSqlDatabase db = Database();
    try {
        if (!db.transaction()) Fail(db.lastError());

        // Preparing the insert finds a missing table before any id is taken.
        QSqlQuery insert(db);
        if (!insert.prepare(
                QStringLiteral("INSERT INTO tmarka_a (FID, FMARKA, FDATE, FTIME, FSHKOD, FMARKA_IMAGE, FDESCR) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?)")))
            Fail(insert.lastError());

        // The generator moves on before the row is written, so a failed write leaves a gap
        // instead of handing one id out twice.
        QSqlQuery idCounter(db);
        idCounter.setForwardOnly(true);
        if (!idCounter.exec(QStringLiteral("SELECT GEN_ID(\"GEN_TMARKA_ID\", 1) FROM RDB$DATABASE")))
            Fail(idCounter.lastError());
        if (!idCounter.next()) Fail(idCounter.lastError());
        const qint32 id = static_cast<qint32>(idCounter.value(0).toLongLong());
        idCounter.finish();

        insert.addBindValue(id);
        insert.addBindValue(CodeText(record.text, kMarkaLimit));
        insert.addBindValue(record.time.date());
        insert.addBindValue(record.time.time());
        insert.addBindValue(CodeText(record.linearCode, kShkodLimit));
        insert.addBindValue(record.picture);
        insert.addBindValue(RecordText(record.comment, kDescrLimit));
        WriteAndCommit(db, insert, id, alsoWrite);
        return id;
    } catch (...) {
        db.rollback();
        DropIfDead();
        throw;
    }
}

void FirebirdRecordStore::DropIfDead()
{
    QSqlDatabase db = Database();
    bool alive = false;
    {
        QSqlQuery probe(db);
        alive = probe.exec(QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
    }
    if (alive) return;
    if (beforeDisconnect_) beforeDisconnect_();
    db.close();
}

RecordSelection FirebirdRecordStore::Between(const QDateTime& from, const QDateTime& to) const
{
    // Dates and whole-minute times, each range on its own: the date must lie in the date range and
    // the time of day in the time range (a record at 23:55:30 is after 23:55).
    return {QStringLiteral("select * from tmarka_a where fdate between ? and ? and ftime between ? and ?"),
            {from.date(), to.date(), QTime(from.time().hour(), from.time().minute()),
             QTime(to.time().hour(), to.time().minute())}};
}
