#pragma once
// The number of selected records under a grid, "Записей: N", following every run of the grid's
// query (selection, refresh, a report opening it); empty while the query is closed.

#include <QLabel>

class QTableView;
class QueryModel;

class RowCountLabel : public QLabel {
    Q_OBJECT
public:
    // Placed in the strip between the grid and what lies below it, right-aligned with the grid.
    RowCountLabel(QTableView* grid, const QueryModel* query);

    static QString Text(const QueryModel& query);
};
