#pragma once
// The comparison in the shapes the page and the printed report show: the diff of one cell as
// HTML, the report's rows (one per sample) and the per-scanner summary lines.

#include "comparison.h"
#include "textdiff.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace compare {

// The diff as HTML for a rich-text view: characters the scanner lost struck through on red,
// characters it added underlined on green, control characters as their names ("<GS>"), all
// escaped.
QString DiffHtml(const std::vector<DiffPiece>& pieces);

// "530 мс", "312,5 симв./с" style figures for the page and the report; "—" for none.
QString FormatMs(const std::optional<double>& ms);
QString FormatRate(const std::optional<double>& charsPerSecond);

// The fields of the report's rows: SAMPLE, REFERENCE (control characters visible), SOURCE (how
// the reference was chosen), RESULTS (one line "scanner: cell" per scanner that scanned it).
QStringList ReportFields();
std::vector<std::vector<QVariant>> ReportRows(const Comparison& comparison);

// One line per scanner: scans, matches, mismatches by kind, median time and characters per second.
QString StatsText(const Comparison& comparison);

}  // namespace compare
