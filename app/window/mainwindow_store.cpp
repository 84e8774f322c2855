// The store step: one captured record into the table of the current mode's back end, with what the
// capture learnt about its scan beside it in the same transaction.

#include "mainwindow.h"

#include "controlpictures.h"

#include <QLineEdit>
#include <QScopeGuard>

RecordStore& TForm1::CurrentStore()
{
    // The mode is the check box as it is now, not the mode the program started in.
    if (NetworkMode()) return *networkStore_;
    return *localStore_;
}

void TForm1::add_to_db()
{
    // The picture and the scan's details belong to this capture only, whatever happens to the store.
    auto release = qScopeGuard([this] {
        PictureStream.reset();
        PendingScan.reset();
    });
    if (!PictureStream) throw BarlogError(QStringLiteral("No picture to store"));
    // The code fields show control characters as pictures; the record keeps the real ones.
    const CapturedRecord record{capture::RealText(Edit2->text()), capture::RealText(Edit1->text()), Edit8->text(),
                                PictureStream->data(), QDateTime::currentDateTime()};
    const bool network = NetworkMode();
    RecordStore& store = CurrentStore();
    RecordStore::SameTransaction details;
    if (PendingScan) {
        // The side table must exist before the record's transaction: a table created inside it
        // is not usable there on Firebird.
        store.Connect();
        QSqlDatabase db = store.Database();
        ScanTable::Ensure(db);
        details = [scan = *PendingScan](QSqlDatabase& db, qint64 id) { ScanTable::Write(db, id, scan); };
    }
    store.Insert(record, details);
    // The whole table is not read back after a network store: nothing shows those rows, and
    // reading them made every store slower as the table grew.
    if (network) ResetDBGrid1Columns();
}
