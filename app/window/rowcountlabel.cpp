/*
 * Keeps a 12-pixel label under a grid, written once in the constructor and again at each
 * modelReset of the query.
 */
#include "rowcountlabel.h"

#include "querymodel.h"

#include <QTableView>

RowCountLabel::RowCountLabel(QTableView* grid, const QueryModel* query) : QLabel(grid->parentWidget())
{
    setObjectName(QStringLiteral("RowCount"));
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const QRect g = grid->geometry();
    // QRect::bottom() is y + height - 1, so the added 1 starts the label directly below the grid.
    setGeometry(g.x(), g.bottom() + 1, g.width(), 12);
    auto update = [this, query] { setText(Text(*query)); };
    connect(query, &QAbstractItemModel::modelReset, this, update);
    update();
}

QString RowCountLabel::Text(const QueryModel& query)
{
    return query.Active() ? QStringLiteral("Записей: %1").arg(query.rowCount()) : QString();
}
