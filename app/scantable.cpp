/*
 * Keeps the timing and check of a scan in a side table, at most one row per record id. Ensure
 * makes the table where the database lacks it, so it has to succeed before Write can work.
 * Firebird and the other drivers part ways only in how the table is created; a failed statement
 * raises BarlogError.
 */
#include "scantable.h"

#include "barlogerror.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

[[noreturn]] void Fail(const QSqlError& error) { throw BarlogError(error.text()); }

// A missing value is bound as a typed null, so the column holds NULL and a scan without timing
// stays distinct from one of 0 ms.
QVariant OrNull(bool has, qint64 value) { return has ? QVariant(value) : QVariant(QMetaType(QMetaType::LongLong)); }

}  // namespace

bool ScanTable::IsFirebird(const QSqlDatabase& db) { return db.driverName() == QLatin1String("QIBASE"); }

void ScanTable::Ensure(QSqlDatabase& db)
{
    EnsureSideTable(db, QStringLiteral("TMARKA_SCAN"),
                    QStringLiteral("(fid INTEGER NOT NULL PRIMARY KEY, fscan_ms INTEGER, fscan_chars INTEGER, "
                                   "fcheck VARCHAR(12))"));
}

void ScanTable::EnsureSideTable(QSqlDatabase& db, const QString& name, const QString& columns)
{
    QSqlQuery q(db);
    if (!IsFirebird(db)) {
        if (!q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 %2").arg(name, columns)))
            Fail(q.lastError());
        return;
    }
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?")))
        Fail(q.lastError());
    // Firebird stores unquoted identifiers in upper case, so a lower-case name would never match
    // the catalogue.
    q.addBindValue(name.toUpper());
    if (!q.exec())
        Fail(q.lastError());
    if (q.next())
        return;
    q.finish();
    if (!db.transaction())
        Fail(db.lastError());
    QSqlQuery create(db);
    if (!create.exec(QStringLiteral("CREATE TABLE %1 %2").arg(name, columns))) {
        // Taken before the rollback, so that the CREATE's own failure is what gets reported.
        const QSqlError error = create.lastError();
        db.rollback();
        Fail(error);
    }
    if (!db.commit())
        Fail(db.lastError());
}

// Deleting first lets a second write for the same id replace the row instead of breaking the
// primary key. No transaction is begun here: the pair is atomic only inside the caller's.
void ScanTable::Write(QSqlDatabase& db, qint64 id, const ScanDetails& details)
{
    QSqlQuery remove(db);
    if (!remove.prepare(QStringLiteral("DELETE FROM tmarka_scan WHERE fid = ?")))
        Fail(remove.lastError());
    remove.addBindValue(id);
    if (!remove.exec())
        Fail(remove.lastError());
    remove.finish();

    QSqlQuery insert(db);
    if (!insert.prepare(QStringLiteral("INSERT INTO tmarka_scan (fid, fscan_ms, fscan_chars, fcheck) VALUES (?, ?, ?, ?)")))
        Fail(insert.lastError());
    insert.addBindValue(id);
    insert.addBindValue(OrNull(details.timing.has_value(), details.timing ? details.timing->ms : 0));
    insert.addBindValue(OrNull(details.timing.has_value(), details.timing ? details.timing->chars : 0));
    insert.addBindValue(details.check.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(details.check));
    if (!insert.exec())
        Fail(insert.lastError());
    insert.finish();
}
