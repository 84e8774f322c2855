// libFuzzer target over the comparison's CSV export: scans as stored (any text a scanner or an
// operator can put into the database) grouped by Compare and written by ComparisonCsv.
//
// Input: scans, one per line, "sample TAB scanner TAB text" in UTF-8 (missing fields are empty;
// the text may hold any byte but the line end). Beside the sanitizers, a run checks what a
// spreadsheet relies on: a byte order mark, then two tables apart by an empty line (the samples,
// then the figures per scanner), each of records of quoted fields separated by commas and ended by
// CRLF, no control character inside a field, one record per sample or scanner after its header,
// every record as wide as its header, every field reading back to the visible form of its value,
// and no field that a spreadsheet would run as a formula.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "comparison.h"
#include "comparisoncsv.h"
#include "visibletext.h"

namespace {

[[noreturn]] void Finding(const char* what, const QByteArray& input)
{
    std::fprintf(stderr, "FINDING: %s (%lld bytes: %s)\n", what, static_cast<long long>(input.size()),
                 input.left(512).toHex(' ').constData());
    std::abort();
}

// A strict reader of what the writer promises; false for anything else.
bool ReadCsv(const QString& text, std::vector<QStringList>& records)
{
    qsizetype i = 0;
    while (i < text.size()) {
        QStringList record;
        for (;;) {
            if (i >= text.size() || text[i] != u'"') return false;
            QString field;
            for (++i;; ++i) {
                if (i >= text.size()) return false;
                if (text[i] == u'"') {
                    if (i + 1 < text.size() && text[i + 1] == u'"') {
                        field += u'"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                if (compare::IsControl(text[i])) return false;
                field += text[i];
            }
            record << field;
            if (i < text.size() && text[i] == u',') {
                ++i;
                continue;
            }
            if (text.mid(i, 2) != QStringLiteral("\r\n")) return false;
            i += 2;
            break;
        }
        records.push_back(record);
    }
    return true;
}

// What a field must read back as: the visible form, guarded against formulas.
QString Expected(const QString& value) { return compare::WithoutFormula(compare::VisibleText(value)); }

bool StartsFormula(const QString& field)
{
    return !field.isEmpty() && QStringLiteral("=+-@\t\r").contains(field.front());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    std::vector<compare::Scan> scans;
    qint64 id = 0;
    for (const QByteArray& line : input.split('\n')) {
        const QList<QByteArray> parts = line.split('\t');
        compare::Scan s;
        s.id = ++id;
        s.sample = QString::fromUtf8(parts.value(0));
        s.scanner = QString::fromUtf8(parts.value(1));
        s.text = QString::fromUtf8(parts.mid(2).join('\t'));
        scans.push_back(s);
    }
    const compare::Comparison comparison = compare::Compare(scans);
    const QByteArray csv = compare::ComparisonCsv(comparison);
    if (!csv.startsWith("\xEF\xBB\xBF")) Finding("no byte order mark", input);
    // Fields never hold a line end, so the first empty line is the one between the two tables.
    const QString text = QString::fromUtf8(csv.mid(3));
    const qsizetype gap = text.indexOf(QStringLiteral("\r\n\r\n"));
    if (gap < 0) Finding("no empty line before the figures per scanner", input);
    std::vector<QStringList> records, figures;
    if (!ReadCsv(text.left(gap + 2), records) || !ReadCsv(text.mid(gap + 4), figures))
        Finding("not a CSV of quoted fields", input);
    if (records.size() != comparison.rows.size() + 1) Finding("not one record per sample", input);
    if (figures.size() != comparison.stats.size() + 1) Finding("not one record of figures per scanner", input);
    const qsizetype width = 3 + comparison.scanners.size();
    for (const QStringList& r : records)
        if (r.size() != width) Finding("a record not as wide as the header", input);
    for (const QStringList& r : figures)
        if (r.size() != figures[0].size()) Finding("a record of figures not as wide as its header", input);
    for (const auto* table : {&records, &figures})
        for (const QStringList& r : *table)
            for (const QString& field : r)
                if (StartsFormula(field)) Finding("a field a spreadsheet would run as a formula", input);
    for (qsizetype s = 0; s < comparison.scanners.size(); ++s)
        if (records[0][3 + s] != Expected(comparison.scanners[s])) Finding("a scanner's name", input);
    for (std::size_t r = 0; r < comparison.rows.size(); ++r) {
        const compare::SampleRow& row = comparison.rows[r];
        if (records[r + 1][0] != Expected(row.sample) || records[r + 1][1] != Expected(row.reference.text))
            Finding("a sample or its reference does not read back", input);
    }
    for (std::size_t r = 0; r < comparison.stats.size(); ++r)
        if (figures[r + 1][0] != Expected(comparison.stats[r].scanner)) Finding("a scanner's figures", input);
    return 0;
}
