#include "gridcolumns.h"

#include <QHeaderView>
#include <QTableView>

void FitGridColumns(QTableView* grid)
{
    grid->resizeColumnsToContents();
    QHeaderView* header = grid->horizontalHeader();
    for (int c = 0; c < header->count(); ++c)
        if (header->sectionSize(c) > kMaxGridColumnWidth) header->resizeSection(c, kMaxGridColumnWidth);
}
