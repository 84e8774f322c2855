#include "pictureview.h"

#include <QPainter>

QRect PictureView::FitRect(const QSize& picture, const QRect& box)
{
    if (picture.width() <= box.width() && picture.height() <= box.height()) return QRect(box.topLeft(), picture);
    return QRect(box.topLeft(), picture.scaled(box.size(), Qt::KeepAspectRatio));
}

void PictureView::paintEvent(QPaintEvent* event)
{
    const QPixmap picture = pixmap();
    const QRect box = contentsRect();
    if (picture.isNull() || (picture.width() <= box.width() && picture.height() <= box.height())) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    // Smooth: at a fraction of its size a symbol of 2-pixel modules reads better grey than with
    // whole modules dropped.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(FitRect(picture.size(), box), picture);
}
