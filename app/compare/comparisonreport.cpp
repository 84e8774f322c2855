/*
 * Puts a comparison and a text difference into a form for display: coloured HTML for the pieces of
 * a difference, rows of values for a report, and a line of figures per scanner. The verdicts come
 * ready from the comparison; here they are only selected, worded and formatted.
 */
#include "comparisonreport.h"

#include "visibletext.h"

#include <QLocale>

namespace compare {

namespace {

// Escaping comes last, so that "<" or "&" in a scanned text shows as a character instead of acting
// as markup.
QString Escaped(const QString& text) { return VisibleText(text).toHtmlEscaped(); }

}  // namespace

QString DiffHtml(const std::vector<DiffPiece>& pieces)
{
    QString html;
    for (const DiffPiece& p : pieces) {
        switch (p.op) {
        case DiffOp::Same: html += Escaped(p.text); break;
        case DiffOp::Lost:
            html += QStringLiteral("<span style=\"background:#f4b4b4;text-decoration:line-through\">") +
                    Escaped(p.text) + QStringLiteral("</span>");
            break;
        case DiffOp::Extra:
            html += QStringLiteral("<span style=\"background:#b4e6b4;text-decoration:underline\">") + Escaped(p.text) +
                    QStringLiteral("</span>");
            break;
        }
    }
    return html;
}

QString FormatMs(const std::optional<double>& ms)
{
    // The dash keeps a missing measurement apart from a time that rounds to 0.
    if (!ms) return QStringLiteral("—");
    return QLocale(QLocale::Russian).toString(*ms, 'f', 0) + QStringLiteral(" мс");
}

QString FormatRate(const std::optional<double>& charsPerSecond)
{
    if (!charsPerSecond) return QStringLiteral("—");
    return QLocale(QLocale::Russian).toString(*charsPerSecond, 'f', 1) + QStringLiteral(" симв./с");
}

QStringList ReportFields()
{
    // ReportRows fills its values in this same order, so a field added or moved here has to change
    // there too.
    return {QStringLiteral("SAMPLE"), QStringLiteral("REFERENCE"), QStringLiteral("SOURCE"), QStringLiteral("RESULTS")};
}

std::vector<std::vector<QVariant>> ReportRows(const Comparison& comparison)
{
    std::vector<std::vector<QVariant>> rows;
    for (const SampleRow& row : comparison.rows) {
        QStringList results;
        // The index i names both the cell and its scanner. Scanners that never scanned the sample
        // are left out, so results may have fewer lines than there are scanners.
        for (size_t i = 0; i < row.cells.size(); ++i)
            if (row.cells[i].Scanned())
                results << comparison.scanners[static_cast<qsizetype>(i)] + QStringLiteral(": ") +
                               CellText(row.cells[i]);
        rows.push_back({row.sample, VisibleText(row.reference.text), ReferenceSourceName(row.reference.source),
                        results.join(u'\n')});
    }
    return rows;
}

QString StatsText(const Comparison& comparison)
{
    QStringList lines;
    for (const ScannerStats& s : comparison.stats) {
        QString line = QStringLiteral("%1: сканов %2, совпало %3").arg(s.scanner).arg(s.scans).arg(s.matches);
        if (s.undecided > 0) line += QStringLiteral(", не решено %1").arg(s.undecided);
        QStringList kinds;
        // Kinds that did not occur are left out, and with none at all the brackets go too: 5 scans
        // with 5 matches read "сканов 5, совпало 5", followed directly by the median and the rate.
        for (Kind k : kAllKinds)
            if (const int n = s.KindCount(k); n > 0) kinds << QStringLiteral("%1 — %2").arg(KindName(k)).arg(n);
        if (!kinds.isEmpty()) line += QStringLiteral(" (") + kinds.join(QStringLiteral("; ")) + u')';
        line += QStringLiteral("; медиана %1; %2").arg(FormatMs(s.medianMs), FormatRate(s.charsPerSecond));
        lines << line;
    }
    return lines.join(u'\n');
}

}  // namespace compare
