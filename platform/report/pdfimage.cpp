#include "pdfimage.h"

#include "pdfoutput.h"

#include <QByteArray>
#include <QImage>

namespace report {

namespace {

// Image dictionary entries besides the colour space and depth.
QByteArray Head(const QImage& image)
{
    return "/Type /XObject /Subtype /Image /Width " + QByteArray::number(image.width()) + " /Height " +
           QByteArray::number(image.height());
}

// Rows of a QImage without the padding that aligns each of them to four bytes.
QByteArray Rows(const QImage& image, qsizetype rowBytes)
{
    QByteArray out;
    out.reserve(rowBytes * image.height());
    for (int y = 0; y < image.height(); ++y)
        out.append(reinterpret_cast<const char*>(image.constScanLine(y)), rowBytes);
    return out;
}

bool IsBlack(QRgb c) { return (c & 0xFFFFFF) == 0; }
bool IsBlackOrWhite(QRgb c) { return qAlpha(c) == 255 && (IsBlack(c) || (c & 0xFFFFFF) == 0xFFFFFF); }

}  // namespace

int WritePdfImage(PdfOutput& out, const QImage& source)
{
    const int id = out.Reserve();
    // Two colours, black and white: one bit a pixel, as the bits lie in the image.
    if ((source.format() == QImage::Format_Mono || source.format() == QImage::Format_MonoLSB) &&
        source.colorCount() == 2 && source.color(0) != source.color(1) && IsBlackOrWhite(source.color(0)) &&
        IsBlackOrWhite(source.color(1))) {
        const QImage mono = source.convertToFormat(QImage::Format_Mono);
        // In the PDF a 0 bit is black; the image says which of its two colours is.
        const QByteArray decode = IsBlack(mono.color(0)) ? "" : " /Decode [1 0]";
        out.WriteStream(id, Head(mono) + " /ColorSpace /DeviceGray /BitsPerComponent 1" + decode,
                        Rows(mono, (mono.width() + 7) / 8));
        return id;
    }
    QByteArray mask;
    if (source.hasAlphaChannel()) {
        const QImage argb = source.convertToFormat(QImage::Format_ARGB32);
        bool opaque = true;
        mask.reserve(qsizetype(argb.width()) * argb.height());
        for (int y = 0; y < argb.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
            for (int x = 0; x < argb.width(); ++x) {
                mask += char(qAlpha(line[x]));
                opaque = opaque && qAlpha(line[x]) == 255;
            }
        }
        if (opaque) mask.clear();
    }
    QByteArray entries;
    QByteArray samples;
    if (source.allGray()) {
        const QImage gray = source.convertToFormat(QImage::Format_Grayscale8);
        entries = Head(gray) + " /ColorSpace /DeviceGray /BitsPerComponent 8";
        samples = Rows(gray, gray.width());
    } else {
        const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
        entries = Head(rgb) + " /ColorSpace /DeviceRGB /BitsPerComponent 8";
        samples = Rows(rgb, qsizetype(rgb.width()) * 3);
    }
    entries += " /Interpolate true";
    if (!mask.isEmpty()) {
        const int maskId = out.Reserve();
        out.WriteStream(maskId, Head(source) + " /ColorSpace /DeviceGray /BitsPerComponent 8", mask);
        entries += " /SMask " + QByteArray::number(maskId) + " 0 R";
    }
    out.WriteStream(id, entries, samples);
    return id;
}

}  // namespace report
