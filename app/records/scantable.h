#pragma once
// The side table tmarka_scan: what Barlog learns about a capture beyond the record itself (how
// long the scan took, whether the drawn symbol reads back), keyed by the record's id. tmarka_a
// keeps its layout, which other installations and the reports read.
//
// Both back ends: tmarka_scan (fid INTEGER NOT NULL PRIMARY KEY, fscan_ms INTEGER,
//                              fscan_chars INTEGER, fcheck VARCHAR(12))
// fcheck: "reads", "other text", "unreadable"; NULL when no check ran.

#include "scan.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>

struct ScanDetails {
    std::optional<compare::ScanTiming> timing;  // none: no character was timed
    QString check;                              // the self-check's code; empty: none ran
};

class ScanTable {
public:
    // Creates the table on an open connection when it is missing, from the schema that ships (a
    // database made by the set-up tools already has it). On Firebird the table is created and
    // committed on its own: a table is usable only after its creation is committed. Another
    // client creating it at the same moment is no failure. Raises BarlogError.
    static void Ensure(QSqlDatabase& db);

    // Writes one record's details inside the caller's transaction, replacing any earlier row of
    // that id (local ids are counted by the program and may come round again). Raises BarlogError.
    static void Write(QSqlDatabase& db, qint64 id, const ScanDetails& details);

    // Creates side table `name` of the shipped schema when it is missing, as Ensure does.
    static void EnsureSideTable(QSqlDatabase& db, const QString& name);

    // Whether the connection's back end is Firebird (otherwise SQLite).
    static bool IsFirebird(const QSqlDatabase& db);

private:
    // Whether a Firebird database has the table, as its committed catalogue says.
    static bool TableExists(QSqlDatabase& db, const QString& name);
};
