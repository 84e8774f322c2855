#pragma once
// The record navigator of the network output page: first, prior, next, last and refresh, acting
// on the current row of a grid. Refresh runs the grid's query again through a callback.

#include <QWidget>
#include <functional>

class QTableView;
class QToolButton;

class DBNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last, Refresh, ButtonCount };

    explicit DBNavigator(QWidget* parent = nullptr);

    void SetView(QTableView* view) { view_ = view; }
    // Called for Refresh; the window runs it through its error guard.
    std::function<void()> OnRefresh;

    void Move(Button b);

private:
    QTableView* view_ = nullptr;
    QToolButton* buttons_[ButtonCount] = {};
};
