/*
 * Reads the scans of a time range and keeps one reference text per sample in tmarka_ref. Firebird
 * holds a scan's date and time in two columns, the other back end a single Julian day number, so
 * the condition, its parameters and the column positions all branch on the same flag.
 * RangeCondition and RangeParams are a pair: the values bind by position, and a change to one
 * needs the same change in the other.
 */
#include "comparisonstore.h"

#include "databasefailure.h"
#include "valueformat.h"
#include "recordtext.h"
#include "scantable.h"
#include "sqltransaction.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

[[noreturn]] void Fail(const QSqlError& error) { throw DatabaseFailure(error); }

// Firebird pads CHAR columns with blanks; a stored text never has blanks at its ends, while a
// control character there is the scanner's.
QString Unpadded(const QVariant& value) { return TrimBlanks(value.toString()); }

void Exec(QSqlQuery& q)
{
    if (!q.exec()) Fail(q.lastError());
}

}  // namespace

void ComparisonStore::EnsureMarks(QSqlDatabase& db) { ScanTable::EnsureSideTable(db, QStringLiteral("TMARKA_REF")); }

QString ComparisonStore::RangeCondition(bool firebird)
{
    // The range includes from and excludes until, so adjoining ranges share no scan. With separate
    // columns the time counts only on the boundary dates: for 10 March 22:00 to 11 March 06:00, a
    // scan on the 10th at 23:00 passes the first half by its time and the second by its date,
    // while one on the 11th at 06:00 fails.
    if (firebird)
        return QStringLiteral("(a.FDATE > ? OR (a.FDATE = ? AND a.FTIME >= ?)) AND "
                              "(a.FDATE < ? OR (a.FDATE = ? AND a.FTIME < ?))");
    // datetime() yields text, so this compares strings, which works because year-first text sorts
    // in time order.
    return QStringLiteral("datetime(a.fdatetime) >= ? AND datetime(a.fdatetime) < ?");
}

QVariantList ComparisonStore::RangeParams(bool firebird, const QDateTime& from, const QDateTime& until)
{
    // Each date is bound twice, once for the strict comparison and once for the equality, which
    // makes six values for six placeholders.
    if (firebird) return {from.date(), from.date(), from.time(), until.date(), until.date(), until.time()};
    // datetime() drops the fraction of a second, so a scan late in the last second before
    // `until` still falls before it.
    return {FormatSqlDateTime(from), FormatSqlDateTime(until)};
}

// Counts under the same condition ReadScans uses, so both cover the same range of tmarka_a.
int ComparisonStore::CountScans(QSqlDatabase& db, const QDateTime& from, const QDateTime& until)
{
    const bool firebird = ScanTable::IsFirebird(db);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("SELECT count(*) FROM tmarka_a a WHERE ") + RangeCondition(firebird)))
        Fail(q.lastError());
    for (const QVariant& v : RangeParams(firebird, from, until)) q.addBindValue(v);
    Exec(q);
    return q.next() ? q.value(0).toInt() : 0;
}

std::vector<compare::Scan> ComparisonStore::ReadScans(QSqlDatabase& db, const QDateTime& from, const QDateTime& until,
                                                      const std::function<bool(int read)>& read)
{
    ScanTable::Ensure(db);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const bool firebird = ScanTable::IsFirebird(db);
    const QString columns =
        firebird ? QStringLiteral("a.FID, a.FSHKOD, a.FDESCR, a.FMARKA, a.FDATE, a.FTIME, s.FSCAN_MS, s.FSCAN_CHARS")
                 : QStringLiteral("a.fid, a.fshkod, a.fdescr, a.fmarka, a.fdatetime, s.fscan_ms, s.fscan_chars");
    // The left join keeps scans that have no row in tmarka_scan; their timing columns come back
    // NULL. There is no ORDER BY, so the order of the scans is not defined.
    if (!q.prepare(QStringLiteral("SELECT %1 FROM tmarka_a a LEFT JOIN tmarka_scan s ON s.fid = a.fid WHERE %2")
                       .arg(columns, RangeCondition(firebird))))
        Fail(q.lastError());
    for (const QVariant& v : RangeParams(firebird, from, until)) q.addBindValue(v);
    Exec(q);
    std::vector<compare::Scan> scans;
    while (q.next()) {
        compare::Scan s;
        s.id = q.value(0).toLongLong();
        s.sample = Unpadded(q.value(1));
        s.scanner = Unpadded(q.value(2));
        s.text = Unpadded(q.value(3));
        // Position of the first timing column: Firebird's extra time column puts the pair at 6 and
        // 7, otherwise it is at 5 and 6.
        int next = 4;
        if (firebird) {
            s.when = QDateTime(q.value(4).toDate(), q.value(5).toTime());
            next = 6;
        } else {
            s.when = FromJulianDay(q.value(4).toDouble());
            next = 5;
        }
        // The timing is set only when both halves are present; otherwise it stays unset rather
        // than becoming zero.
        if (!q.value(next).isNull() && !q.value(next + 1).isNull())
            s.timing = compare::ScanTiming{q.value(next).toLongLong(), q.value(next + 1).toInt()};
        scans.push_back(std::move(s));
        // The callback runs after every 500 scans, so 1,234 scans report 500 and 1,000 but no
        // final total, and fewer than 500 report nothing. When it returns false the scans read so
        // far are returned like a full result, so the caller has to remember that it stopped the
        // read.
        if (read && scans.size() % 500 == 0 && !read(static_cast<int>(scans.size()))) break;
    }
    return scans;
}

QHash<QString, QString> ComparisonStore::ReadMarks(QSqlDatabase& db)
{
    EnsureMarks(db);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT fshkod, fmarka FROM tmarka_ref"))) Fail(q.lastError());
    QHash<QString, QString> marks;
    while (q.next()) marks.insert(q.value(0).toString(), q.value(1).toString());
    return marks;
}

void ComparisonStore::SaveMark(QSqlDatabase& db, const QString& sample, const QString& text)
{
    EnsureMarks(db);
    // Deleting first lets one path serve both a new sample and one that already has a reference.
    // Both statements share the transaction so that a failed insert does not cost the former text.
    InTransaction(db, [&] {
        DeleteMark(db, sample);
        QSqlQuery insert(db);
        if (!insert.prepare(QStringLiteral("INSERT INTO tmarka_ref (fshkod, fmarka) VALUES (?, ?)")))
            Fail(insert.lastError());
        insert.addBindValue(sample);
        insert.addBindValue(text);
        Exec(insert);
    });
}

void ComparisonStore::ClearMark(QSqlDatabase& db, const QString& sample)
{
    EnsureMarks(db);
    InTransaction(db, [&] { DeleteMark(db, sample); });
}

// Opens no transaction of its own, so that SaveMark and ClearMark can run it inside theirs. A
// sample without a reference matches no row, which is not an error.
void ComparisonStore::DeleteMark(QSqlDatabase& db, const QString& sample)
{
    QSqlQuery remove(db);
    if (!remove.prepare(QStringLiteral("DELETE FROM tmarka_ref WHERE fshkod = ?"))) Fail(remove.lastError());
    remove.addBindValue(sample);
    Exec(remove);
}
