#include "elidedlabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent)
{
    // The parent's width decides where the text is cut: a narrower window moves the "…".
    if (parent) parent->installEventFilter(this);
}

int ElidedLabel::TextWidth() const
{
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    int width = area.width();
    if (const QWidget* parent = parentWidget()) width = std::min(width, parent->width() - x() - area.left());
    return std::max(width, 0);
}

QString ElidedLabel::ShownText() const { return fontMetrics().elidedText(text(), Qt::ElideRight, TextWidth()); }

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

bool ElidedLabel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) update();
    return QLabel::eventFilter(watched, event);
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    drawFrame(&p);
    QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    area.setWidth(TextWidth());
    style()->drawItemText(&p, area, int(alignment()) | Qt::TextSingleLine, palette(), isEnabled(), ShownText(),
                          foregroundRole());
}
