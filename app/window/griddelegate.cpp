/*
 * Feeds a cell's painted text and its tool tip from the same text function, which must not be
 * null.
 */
#include "griddelegate.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

GridDelegate::GridDelegate(CellText text, QObject* parent) : QStyledItemDelegate(parent), text_(text) {}

bool GridDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                             const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // Escaping comes before the line breaks are replaced, or the inserted tags would show as text.
    const QString text = text_(index);
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPos(), text.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")), view,
                           view->visualRect(index));
    return true;
}

void GridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    // The base class fills in the model's own text, so ours must be set after it.
    QStyledItemDelegate::initStyleOption(option, index);
    option->text = text_(index);
}
