/*
 * Converts a Qt picture to 8-bit grey and passes it to the reader, returning either distinct
 * decoded texts or one raw reading.
 */
#include "imagereadback.h"

#include "encoder/pdf417.h"

namespace {

// The view borrows the pixels, so gray must outlive it. QImage pads rows to four bytes: width 50
// gives stride 52.
readback::GrayView View(const QImage& gray)
{
    return {gray.constBits(), gray.width(), gray.height(), static_cast<int>(gray.bytesPerLine())};
}

}  // namespace

QStringList ReadPdf417Texts(const QImage& picture, int codePage, const readback::ReadOptions& options)
{
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    QStringList texts;
    for (const std::string& bytes : readback::ReadAll(View(gray), options)) {
        const QString text = QString::fromStdU16String(glyphcoder::FromCodePageBytes(bytes, codePage));
        // ReadAll drops repeated bytes; this drops texts that are equal after decoding.
        if (!texts.contains(text)) texts << text;
    }
    return texts;
}

readback::Reading ReadPdf417(const QImage& picture, const readback::ReadOptions& options)
{
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    return readback::ReadOne(View(gray), options);
}
