#pragma once
// Column widths of the record grids.

class QTableView;

// The widest a fitted column gets: a column fitted to a 1,200-character text would push every
// other column out of sight. Its cells' tool tips show the whole text.
inline constexpr int kMaxGridColumnWidth = 200;

// Fits every column to its contents, then caps it at kMaxGridColumnWidth.
void FitGridColumns(QTableView* grid);
