/*
 * Limits how many rows are measured before fitting the columns, since the fit reads that limit,
 * then narrows oversized ones.
 */
#include "gridcolumns.h"

#include <QHeaderView>
#include <QTableView>

void FitGridColumns(QTableView* grid)
{
    QHeaderView* header = grid->horizontalHeader();
    header->setResizeContentsPrecision(kFittedRows);
    grid->resizeColumnsToContents();
    for (int c = 0; c < header->count(); ++c)
        if (header->sectionSize(c) > kMaxGridColumnWidth) header->resizeSection(c, kMaxGridColumnWidth);
}
