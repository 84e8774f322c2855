/*
 * Draws a label's text on one line, cut with an ellipsis at the right where too wide, with the
 * whole text as its tip.
 */
#include "elidedlabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {}

QString ElidedLabel::ShownText() const
{
    // An unset indent() is -1 and counts as 0: contents 100 wide with margin 2 leave 96 for the
    // text.
    const int width = contentsRect().width() - 2 * margin() - 2 * std::max(indent(), 0);
    return fontMetrics().elidedText(text(), Qt::ElideRight, std::max(width, 0));
}

bool ElidedLabel::event(QEvent* event)
{
    // The whole text as the tip only while part of it is hidden; a tip set by the program wins.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (IsElided())
            QToolTip::showText(help->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    drawFrame(&p);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    // The text is cut anew at each paint, so it follows the current width.
    style()->drawItemText(&p, area, int(alignment()) | Qt::TextSingleLine, palette(), isEnabled(), ShownText(),
                          foregroundRole());
}
