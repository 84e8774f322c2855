#pragma once
// A picture box for symbol pictures: a picture that fits is shown as it is, at its top-left
// corner; a taller or wider one (a long symbol is stored whole, hundreds of pixels high) is
// scaled down to fit, keeping its proportions. pixmap() stays the picture itself, unscaled.

#include <QLabel>

class PictureView : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    // Where a picture of that size is drawn inside a box of that size.
    static QRect FitRect(const QSize& picture, const QRect& box);

protected:
    void paintEvent(QPaintEvent* event) override;
};
