#pragma once
// What the comparison page reads and remembers: the scans of a time range with their timing, and
// the reference texts the operator marked, in side table tmarka_ref of the same database (so every
// operator of a network database sees the same marks).
//
// Both back ends: tmarka_ref (fshkod VARCHAR(112) NOT NULL PRIMARY KEY, fmarka VARCHAR(1200))

#include "scan.h"

#include <QDateTime>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <functional>
#include <vector>

class ComparisonStore {
public:
    // Every record from `from` (included) until `until` (not included), as one continuous range in
    // both back ends, fractions of a second included, with the timing from tmarka_scan where it has
    // some. Creates the side tables when missing. Raises BarlogError with the database's message.
    // read: called every few hundred scans with the number read so far; false stops the reading
    // (the scans read until then are returned).
    static std::vector<compare::Scan> ReadScans(QSqlDatabase& db, const QDateTime& from, const QDateTime& until,
                                                const std::function<bool(int read)>& read = {});
    // How many records ReadScans would read.
    static int CountScans(QSqlDatabase& db, const QDateTime& from, const QDateTime& until);

    // The marked reference text of every sample that has one.
    static QHash<QString, QString> ReadMarks(QSqlDatabase& db);
    // Remembers text as the reference of sample, replacing an earlier mark; committed at once.
    static void SaveMark(QSqlDatabase& db, const QString& sample, const QString& text);
    // Forgets the sample's mark: its reference is the majority again.
    static void ClearMark(QSqlDatabase& db, const QString& sample);

private:
    // The range condition of both reads over tmarka_a as "a", with its values.
    static QString RangeCondition(bool firebird);
    static QVariantList RangeParams(bool firebird, const QDateTime& from, const QDateTime& until);
    static void EnsureMarks(QSqlDatabase& db);
    static void DeleteMark(QSqlDatabase& db, const QString& sample);
};
