// The store step: one captured record into the table of the current mode's back end.

#include "datetimefmt.h"
#include "localschema.h"
#include "mainwindow.h"
#include "recordtext.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>

namespace {

[[noreturn]] void Fail(const QSqlError& error) { throw BarlogError(error.text()); }

void Connect(QSqlDatabase& db)
{
    if (!db.isOpen() && !db.open())
        Fail(db.lastError());
}

}  // namespace

void TForm1::add_to_db()
{
    // The picture belongs to this capture only, whatever happens to the store.
    auto release = qScopeGuard([this] { PictureStream.reset(); });
    if (!PictureStream)
        throw BarlogError(QStringLiteral("No picture to store"));
    const QByteArray picture = PictureStream->data();
    // The mode is the check box as it is now, not the mode the program started in.
    if (NetworkMode())
        StoreNetwork(picture);
    else
        StoreLocal(picture);
}

void TForm1::StoreNetwork(const QByteArray& picture)
{
    QSqlDatabase& db = IBConnection1;
    Connect(db);
    try {
        if (!db.transaction())
            Fail(db.lastError());

        // Preparing the insert finds a missing table before any id is taken.
        QSqlQuery insert(db);
        if (!insert.prepare(QStringLiteral("INSERT INTO tmarka_a (FID, FMARKA, FDATE, FTIME, FSHKOD, FMARKA_IMAGE, FDESCR) "
                                           "VALUES (?, ?, ?, ?, ?, ?, ?)")))
            Fail(insert.lastError());

        // The generator moves on before the row is written, so a failed write leaves a gap
        // instead of handing one id out twice.
        QSqlQuery idCounter(db);
        idCounter.setForwardOnly(true);
        if (!idCounter.exec(QStringLiteral("SELECT GEN_ID(\"GEN_TMARKA_ID\", 1) FROM RDB$DATABASE")))
            Fail(idCounter.lastError());
        if (!idCounter.next())
            Fail(idCounter.lastError());
        const qint32 id = static_cast<qint32>(idCounter.value(0).toLongLong());
        idCounter.finish();

        const QDateTime now = QDateTime::currentDateTime();
        insert.addBindValue(id);
        insert.addBindValue(RecordText(Edit2->text(), kMarkaLimit));
        insert.addBindValue(now.date());
        insert.addBindValue(now.time());
        insert.addBindValue(RecordText(Edit1->text(), kShkodLimit));
        insert.addBindValue(picture);
        insert.addBindValue(RecordText(Edit8->text(), kDescrLimit));
        if (!insert.exec())
            Fail(insert.lastError());
        insert.finish();

        if (!db.commit())
            Fail(db.lastError());
    } catch (...) {
        db.rollback();
        // A connection that no longer answers is closed, so that the next store or selection
        // connects again instead of failing on a dead link.
        QSqlQuery probe(db);
        if (!probe.exec(QStringLiteral("SELECT 1 FROM RDB$DATABASE"))) {
            probe = QSqlQuery();
            SQLQuery2->Close();
            db.close();
        }
        throw;
    }
    // The whole table is not read back after the store: nothing shows those rows, and reading
    // them made every store slower as the table grew.
    ResetDBGrid1Columns();
}

void TForm1::StoreLocal(const QByteArray& picture)
{
    QSqlDatabase& db = SQLite3Connection1;
    // Started in network mode, the local connection has no file yet; the box may have been
    // unchecked since, and the record then belongs in the program's own database.
    if (db.databaseName().isEmpty())
        db.setDatabaseName(AppFolder + QStringLiteral("barlog.db"));
    const bool opening = !db.isOpen();
    Connect(db);
    if (opening)
        EnsureLocalSchema(db);
    if (!db.transaction())
        Fail(db.lastError());
    try {
        // The new id follows the last row in the table's plain select order, which for SQLite is
        // the highest rowid; rows this run appended come last there too. One index lookup
        // instead of reading the whole table.
        QSqlQuery last(db);
        last.setForwardOnly(true);
        if (!last.exec(QStringLiteral("SELECT fid FROM tmarka_a ORDER BY rowid DESC LIMIT 1")))
            Fail(last.lastError());
        qint64 id = 1;
        if (last.next() && !last.value(0).isNull())
            id = static_cast<qint64>(static_cast<qint32>(last.value(0).toLongLong())) + 1;
        last.finish();

        QSqlQuery insert(db);
        if (!insert.prepare(QStringLiteral("INSERT INTO tmarka_a (fid, fmarka, fshkod, fmarka_image, fdescr, fdatetime) "
                                           "VALUES (?, ?, ?, ?, ?, ?)")))
            Fail(insert.lastError());
        insert.addBindValue(id);
        insert.addBindValue(RecordText(Edit2->text(), kMarkaLimit));
        insert.addBindValue(RecordText(Edit1->text(), kShkodLimit));
        insert.addBindValue(picture);
        insert.addBindValue(RecordText(Edit8->text(), kDescrLimit));
        insert.addBindValue(JulianDay(QDateTime::currentDateTime()));
        if (!insert.exec())
            Fail(insert.lastError());
        insert.finish();

        if (!db.commit())
            Fail(db.lastError());
    } catch (...) {
        db.rollback();
        throw;
    }
}
