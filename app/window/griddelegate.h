#pragma once
// How the record grids paint a cell: with the text a given function says (the window's GridText:
// dates in the program's formats, CHAR padding dropped, "(BLOB)" for pictures) instead of the
// model's raw value. A capped column shows the start of a long text; its tool tip shows the whole.

#include <QStyledItemDelegate>

class GridDelegate : public QStyledItemDelegate {
public:
    using CellText = QString (*)(const QModelIndex& index);

    GridDelegate(CellText text, QObject* parent);

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    CellText text_;
};
