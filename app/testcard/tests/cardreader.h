#pragma once
// Reading a card's codes back out of a picture with zxing-cpp, as a scanner would: the PDF417
// symbol's bytes in code page 1251, the linear code's text.

#include "encoder/pdf417.h"

#include <ZXing/ReadBarcode.h>

#include <QImage>
#include <QString>

#include <algorithm>
#include <optional>

namespace cardtest {

inline std::optional<std::string> ReadBytes(const QImage& picture, ZXing::BarcodeFormat format)
{
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setFormats(format);
    hints.setTryHarder(true);
    const ZXing::Result r = ZXing::ReadBarcode(ZXing::ImageView(gray.constBits(), gray.width(), gray.height(),
                                                                ZXing::ImageFormat::Lum, int(gray.bytesPerLine())),
                                               hints);
    if (!r.isValid()) return std::nullopt;
    return std::string(r.bytes().begin(), r.bytes().end());
}

// The text of the PDF417 symbol in the picture, read as code page 1251; nullopt when unread.
inline std::optional<QString> ReadSymbol(const QImage& picture)
{
    const auto bytes = ReadBytes(picture, ZXing::BarcodeFormat::PDF417);
    if (!bytes) return std::nullopt;
    return QString::fromStdU16String(glyphcoder::FromCodePageBytes(*bytes, 1251));
}

// The picture with its outer frame dots cut away and white paper put around it instead: the
// symbol as it reads without the mark beside it.
inline QImage WithoutFrame(const QImage& picture, int frameDots)
{
    const QImage inner =
        picture.copy(frameDots, frameDots, picture.width() - 2 * frameDots, picture.height() - 2 * frameDots);
    const int pad = std::max(40, inner.width() / 10);
    QImage out(inner.width() + 2 * pad, inner.height() + 2 * pad, QImage::Format_Grayscale8);
    out.fill(255);
    const QImage gray = inner.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < gray.height(); ++y)
        std::copy_n(gray.constScanLine(y), gray.width(), out.scanLine(y + pad) + pad);
    return out;
}

inline std::optional<QString> ReadLinear(const QImage& picture)
{
    const auto bytes = ReadBytes(picture, ZXing::BarcodeFormat::Code128);
    if (!bytes) return std::nullopt;
    return QString::fromLatin1(bytes->data(), qsizetype(bytes->size()));
}

}  // namespace cardtest
