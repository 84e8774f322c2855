#include "picture.h"

#include <QBuffer>
#include <stdexcept>

namespace capture {

QByteArray SaveMonoBmp(const QImage& image)
{
    if (image.isNull()) throw std::runtime_error("There is no picture to save");
    // Index 0 black, 1 white: the usual order of a monochrome bitmap's colour table. Qt's BMP
    // writer keeps an indexed 1-bit image at 1 bit per pixel.
    const QImage mono = image.convertToFormat(QImage::Format_Mono, QList<QRgb>{qRgb(0, 0, 0), qRgb(255, 255, 255)},
                                              Qt::ThresholdDither | Qt::AvoidDither);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (mono.isNull() || !mono.save(&buffer, "BMP")) throw std::runtime_error("Cannot save the picture as a bitmap");
    return bytes;
}

QImage LoadBmp(const QByteArray& bytes)
{
    QImage image;
    image.loadFromData(bytes, "BMP");
    return image;
}

}  // namespace capture
