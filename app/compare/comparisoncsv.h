#pragma once
// The comparison table as a CSV file for a spreadsheet.

#include "comparison.h"

#include <QByteArray>

namespace compare {

// UTF-8 with a byte-order mark (without it the usual spreadsheet on the operators' desks reads
// Cyrillic as another code page), a header row, every field quoted, CRLF line ends. Columns:
// sample, reference (control characters visible), how the reference was chosen, then one per
// scanner with CellText. After an empty line, the per-scanner figures with their own header row.
// Control characters never reach the file raw, and no field can start a formula: one that begins
// with "=", "+", "-", "@", Tab or CR gets a leading apostrophe, which spreadsheets hide.
QByteArray ComparisonCsv(const Comparison& comparison);

// One CSV field: quoted, inner quotes doubled.
QString CsvField(const QString& value);
// The value with a leading apostrophe when a spreadsheet would run it as a formula.
QString WithoutFormula(const QString& value);

}  // namespace compare
