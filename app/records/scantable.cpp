/*
 * Creates side tables on demand and stores one row of scan details per record. EnsureSideTable
 * takes a single CREATE statement from the schema of the connected back end; Firebird runs it in a
 * transaction of its own, so the call belongs before the caller's transaction. Write needs the
 * table to exist and leaves commit and rollback to its caller.
 */
#include "scantable.h"

#include "databasefailure.h"
#include "firebird_schema.h"
#include "sqlscript.h"
#include "sqlite_schema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

[[noreturn]] void Fail(const QSqlError& error) { throw DatabaseFailure(error); }

// The null still carries its type, so the column is bound as a 64-bit integer either way.
QVariant OrNull(bool has, qint64 value) { return has ? QVariant(value) : QVariant(QMetaType(QMetaType::LongLong)); }

}  // namespace

bool ScanTable::IsFirebird(const QSqlDatabase& db) { return db.driverName() == QLatin1String("QIBASE"); }

void ScanTable::Ensure(QSqlDatabase& db) { EnsureSideTable(db, QStringLiteral("TMARKA_SCAN")); }

bool ScanTable::TableExists(QSqlDatabase& db, const QString& name)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?"))) Fail(q.lastError());
    // Firebird stores unquoted names in upper case and this comparison is exact, so tmarka_scan
    // would not be found as written.
    q.addBindValue(name.toUpper());
    if (!q.exec()) Fail(q.lastError());
    return q.next();
}

void ScanTable::EnsureSideTable(QSqlDatabase& db, const QString& name)
{
    const bool firebird = IsFirebird(db);
    const QString create = CreateTableStatement(QString::fromUtf8(firebird ? kFirebirdSchema : kSqliteSchema), name);
    if (create.isEmpty()) throw BarlogError(QStringLiteral("The schema has no table %1").arg(name));
    QSqlQuery q(db);
    if (!firebird) {
        // "IF NOT EXISTS" under SQLite's write lock: a second creator waits, then finds the table.
        if (!q.exec(create)) Fail(q.lastError());
        return;
    }
    if (TableExists(db, name)) return;
    if (!db.transaction()) Fail(db.lastError());
    if (q.exec(create) && db.commit()) return;
    // Either the CREATE or the commit may have failed; the query's error is tried first. It is
    // copied before the rollback, which could replace it.
    const QSqlError error = q.lastError().isValid() ? q.lastError() : db.lastError();
    q.finish();
    db.rollback();
    // Another workstation created it at the same moment (the server answers "already exists" or a
    // unique-key violation on RDB$RELATIONS, after waiting for that creator's commit): the table
    // is there, which is all this step wants.
    if (TableExists(db, name)) return;
    Fail(error);
}

void ScanTable::Write(QSqlDatabase& db, qint64 id, const ScanDetails& details)
{
    // Deleting first keeps the insert from breaking the primary key when an id comes round again;
    // with no earlier row it removes nothing.
    QSqlQuery remove(db);
    if (!remove.prepare(QStringLiteral("DELETE FROM tmarka_scan WHERE fid = ?"))) Fail(remove.lastError());
    remove.addBindValue(id);
    if (!remove.exec()) Fail(remove.lastError());
    remove.finish();

    QSqlQuery insert(db);
    if (!insert.prepare(
            QStringLiteral("INSERT INTO tmarka_scan (fid, fscan_ms, fscan_chars, fcheck) VALUES (?, ?, ?, ?)")))
        Fail(insert.lastError());
    insert.addBindValue(id);
    // Both arguments are evaluated before OrNull tests the flag, so the inner check keeps an empty
    // optional from being dereferenced. The 0 is then dropped and NULL is stored.
    insert.addBindValue(OrNull(details.timing.has_value(), details.timing ? details.timing->ms : 0));
    insert.addBindValue(OrNull(details.timing.has_value(), details.timing ? details.timing->chars : 0));
    insert.addBindValue(details.check.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(details.check));
    if (!insert.exec()) Fail(insert.lastError());
    insert.finish();
}
