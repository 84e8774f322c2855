/*
 * Turns clicks on a row of tool buttons into moves of the current row in an attached table view.
 * Refresh only runs the OnRefresh callback, while the other buttons pick a target row and keep the
 * current column. Next and Last first make the model load rows it has not fetched yet.
 */
#include "dbnavigator.h"

#include <QAbstractItemModel>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QStyle>
#include <QTableView>
#include <QToolButton>

DBNavigator::DBNavigator(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const struct {
        Button button;
        QStyle::StandardPixmap icon;
        const char* name;
        const char* tip;
    } buttons[] = {
        {First, QStyle::SP_MediaSkipBackward, "First", "Первая запись"},
        {Prior, QStyle::SP_MediaSeekBackward, "Prior", "Предыдущая запись"},
        {Next, QStyle::SP_MediaSeekForward, "Next", "Следующая запись"},
        {Last, QStyle::SP_MediaSkipForward, "Last", "Последняя запись"},
        {Refresh, QStyle::SP_BrowserReload, "Refresh", "Обновить"},
    };
    for (const auto& s : buttons) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(s.name));
        b->setIcon(style()->standardIcon(s.icon));
        b->setToolTip(QString::fromUtf8(s.tip));
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        buttons_[s.button] = b;
        layout->addWidget(b);
        // Copied by value for the lambda, because the buttons array is gone once the constructor
        // returns.
        const Button which = s.button;
        connect(b, &QToolButton::clicked, this, [this, which] { Move(which); });
    }
}

void DBNavigator::Move(Button b)
{
    // Handled before the view check, so Refresh works even with no view or model set.
    if (b == Refresh) {
        if (OnRefresh) OnRefresh();
        return;
    }
    if (!view_ || !view_->model()) return;
    QAbstractItemModel* model = view_->model();
    if (b == Last) {
        while (model->canFetchMore(QModelIndex())) model->fetchMore(QModelIndex());
    }
    const QModelIndex current = view_->currentIndex();
    int row = current.isValid() ? current.row() : 0;
    if (b == Next && row + 1 >= model->rowCount() && model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());
    // Counted only after fetching, so newly loaded rows are reachable. On row 9 of 10 with nothing
    // more to fetch, Next gives min(9, 10) = 9 and stays put.
    const int rows = model->rowCount();
    if (rows == 0) return;
    const int column = current.isValid() ? current.column() : 0;
    switch (b) {
    case First: row = 0; break;
    case Prior: row = qMax(0, row - 1); break;
    case Next: row = qMin(rows - 1, row + 1); break;
    case Last: row = rows - 1; break;
    default: break;
    }
    view_->setCurrentIndex(model->index(row, column));
}
