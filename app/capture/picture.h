#pragma once
// The stored picture of a record: a Windows bitmap (BMP) file image.

#include <QByteArray>
#include <QImage>

namespace capture {

// The picture as a 1-bit BMP file image (black and white colour table). A symbol is black on
// white, so one bit per pixel keeps every detail: 484 x 112 takes about 7 KB instead of about
// 160 KB at 24 bits, which matters for tens of thousands of stored records. Pixels darker than
// middle grey become black. Throws std::runtime_error for a null image.
QByteArray SaveMonoBmp(const QImage& image);

// Reads a stored picture (any BMP the program or an older version wrote). A null image for bytes
// that are not a picture.
QImage LoadBmp(const QByteArray& bytes);

}  // namespace capture
