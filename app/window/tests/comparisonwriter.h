#pragma once
// Writes comparison scans into a database as Barlog would have stored them: the record in
// tmarka_a and its timing in tmarka_scan. For the comparison tests and the page screenshots.

#include "valueformat.h"
#include "scan.h"
#include "scantable.h"

#include <QSqlError>
#include <QSqlQuery>

#include <vector>

// Returns an empty text on success, else the database's message.
inline QString StoreComparisonScans(QSqlDatabase db, const std::vector<compare::Scan>& scans)
{
    try {
        ScanTable::Ensure(db);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    const bool firebird = ScanTable::IsFirebird(db);
    if (!db.transaction()) return db.lastError().text();
    for (const compare::Scan& s : scans) {
        QSqlQuery q(db);
        QVariantList values;
        if (firebird) {
            q.prepare(QStringLiteral("INSERT INTO tmarka_a (FID, FMARKA, FDATE, FTIME, FSHKOD, FMARKA_IMAGE, FDESCR) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?)"));
            values = {s.id, s.text, s.when.date(), s.when.time(), s.sample, QByteArray("BM"), s.scanner};
        } else {
            q.prepare(QStringLiteral("INSERT INTO tmarka_a (fid, fmarka, fshkod, fmarka_image, fdescr, fdatetime) "
                                     "VALUES (?, ?, ?, ?, ?, ?)"));
            values = {s.id, s.text, s.sample, QByteArray("BM"), s.scanner, JulianDay(s.when)};
        }
        for (const QVariant& v : values) q.addBindValue(v);
        if (!q.exec()) {
            const QString error = q.lastError().text();
            db.rollback();
            return error;
        }
        try {
            ScanTable::Write(db, s.id, ScanDetails{s.timing, QStringLiteral("reads")});
        } catch (const std::exception& e) {
            db.rollback();
            return QString::fromUtf8(e.what());
        }
    }
    return db.commit() ? QString() : db.lastError().text();
}
