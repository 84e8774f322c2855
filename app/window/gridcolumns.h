#pragma once
// Column widths of the record grids.

class QTableView;

// The widest a fitted column gets: a column fitted to a 1,200-character text would push every
// other column out of sight. Its cells' tool tips show the whole text.
inline constexpr int kMaxGridColumnWidth = 200;

// The rows a fitted column measures, the visible ones first: fitting to every row would read the
// whole selection of a grid that reads its rows where it looks.
inline constexpr int kFittedRows = 100;

// Fits every column to its contents, then caps it at kMaxGridColumnWidth.
void FitGridColumns(QTableView* grid);
