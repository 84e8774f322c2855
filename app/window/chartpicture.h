#pragma once
// Charts drawn as one picture: each in a cell of a grid, row by row, as PNG (the page's export
// and the printed report) or SVG (an export that stays sharp at any size), off screen as well as
// on it. The charts must be in no scene (not shown in a view): build them anew for a picture.

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <vector>

class QChart;
class QPainter;

class ChartPicture {
public:
    // cell: one chart's size in the units its fonts are laid out in (pixels of a screen at
    // 96 dpi); scale: the picture's pixels per such unit.
    ChartPicture(std::vector<QChart*> charts, QSize cell, int columns, double scale = 1.0);

    QSize Size() const;  // in pixels of the picture
    QImage Image() const;
    QByteArray Png() const;
    QByteArray Svg(const QString& title) const;

private:
    void Paint(QPainter& painter) const;

    std::vector<QChart*> charts_;
    QSize cell_;
    int columns_;
    double scale_;
};
