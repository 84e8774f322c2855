/*
 * Lays the given charts out in a grid, left to right and row by row, and renders them as a raster
 * image, PNG bytes or an SVG document. Image() and Svg() each open a surface of Size() and hand
 * its painter to the shared Paint(); Png() encodes what Image() returns. The methods are const,
 * yet painting resizes the charts themselves.
 */
#include "chartpicture.h"

#include <QBuffer>
#include <QChart>
#include <QGraphicsScene>
#include <QPainter>
#include <QSvgGenerator>

#include <algorithm>

// At least one column is kept, because Paint() divides by columns_.
ChartPicture::ChartPicture(std::vector<QChart*> charts, QSize cell, int columns, double scale)
    : charts_(std::move(charts)), cell_(cell), columns_(std::max(columns, 1)), scale_(scale)
{}

QSize ChartPicture::Size() const
{
    const int count = static_cast<int>(charts_.size());
    // Fewer charts than columns narrow the picture: 2 charts with columns_ 3 give a width of 2
    // cells.
    const int columns = std::min(columns_, std::max(count, 1));
    // Rounds up, so a partly filled last row counts: 5 charts in 2 columns give (5 + 1) / 2 = 3
    // rows.
    const int rows = (count + columns - 1) / columns;
    return QSize(qRound(columns * cell_.width() * scale_), qRound(rows * cell_.height() * scale_));
}

void ChartPicture::Paint(QPainter& painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (size_t i = 0; i < charts_.size(); ++i) {
        QChart* chart = charts_[i];
        const int row = static_cast<int>(i) / columns_;
        const int column = static_cast<int>(i) % columns_;
        const QRectF target(column * cell_.width() * scale_, row * cell_.height() * scale_, cell_.width() * scale_,
                            cell_.height() * scale_);
        // A chart draws only inside a scene; this one is lent for the drawing and taken back, so
        // that the scene does not delete the chart with itself.
        QGraphicsScene scene;
        scene.addItem(chart);
        chart->resize(cell_);
        scene.render(&painter, target, QRectF(QPointF(0, 0), QSizeF(cell_)));
        scene.removeItem(chart);
    }
}

QImage ChartPicture::Image() const
{
    QImage image(Size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels.
    image.fill(Qt::white);
    QPainter painter(&image);
    Paint(painter);
    painter.end();
    return image;
}

QByteArray ChartPicture::Png() const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    Image().save(&buffer, "PNG");
    return bytes;
}

QByteArray ChartPicture::Svg(const QString& title) const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(Size());
    svg.setViewBox(QRect(QPoint(0, 0), Size()));
    svg.setTitle(title);
    svg.setResolution(96);
    QPainter painter(&svg);
    Paint(painter);
    // Ending the painter completes the SVG, so it must come before bytes is returned.
    painter.end();
    return bytes;
}
