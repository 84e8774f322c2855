#include "sqliterecordstore.h"

#include "valueformat.h"
#include "localschema.h"
#include "recordtext.h"

void SqliteRecordStore::Connect()
{
    QSqlDatabase db = Database();
    if (db.databaseName().isEmpty()) db.setDatabaseName(defaultFile_);
    if (db.isOpen()) return;
    if (!db.open()) Fail(db.lastError(), db);
    ShareLocalDatabase(db);
    EnsureLocalSchema(db);
}

qint64 SqliteRecordStore::Insert(const CapturedRecord& record, const SameTransaction& alsoWrite)
{
    Connect();
    QSqlDatabase db = Database();
    // The write lock from the start: another program sharing the file cannot append between the
    // read of the last id and this row.
    BeginLocalWrite(db);
    try {
        // The new id follows the last row in the table's plain select order, which for SQLite is
        // the highest rowid; rows this run or another program appended come last there too. One
        // index lookup instead of reading the whole table.
        QSqlQuery last(db);
        last.setForwardOnly(true);
        if (!last.exec(QStringLiteral("SELECT fid FROM tmarka_a ORDER BY rowid DESC LIMIT 1"))) Fail(last.lastError());
        qint64 id = 1;
        if (last.next() && !last.value(0).isNull())
            id = static_cast<qint64>(static_cast<qint32>(last.value(0).toLongLong())) + 1;
        last.finish();

        QSqlQuery insert(db);
        if (!insert.prepare(
                QStringLiteral("INSERT INTO tmarka_a (fid, fmarka, fshkod, fmarka_image, fdescr, fdatetime) "
                               "VALUES (?, ?, ?, ?, ?, ?)")))
            Fail(insert.lastError(), db);
        insert.addBindValue(id);
        insert.addBindValue(CodeText(record.text, kMarkaLimit));
        insert.addBindValue(CodeText(record.linearCode, kShkodLimit));
        insert.addBindValue(record.picture);
        insert.addBindValue(RecordText(record.comment, kDescrLimit));
        insert.addBindValue(JulianDay(record.time));
        WriteAndCommit(db, insert, id, alsoWrite);
        return id;
    } catch (...) {
        db.rollback();
        throw;
    }
}

RecordSelection SqliteRecordStore::Between(const QDateTime& from, const QDateTime& to) const
{
    // One continuous range, to the second, compared as "YYYY-MM-DD hh:mm:ss" text.
    return {QStringLiteral("select *,datetime(fdatetime) as d from tmarka_a where d between ? and ?"),
            {FormatSqlDateTime(from), FormatSqlDateTime(to)}};
}
