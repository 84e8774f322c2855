#pragma once
// Test oracle: what a code-string line must look like once drawn, written from the characters'
// module meaning independently of the font generator, plus the decoder the tests read pictures
// with.

#include <QImage>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <initializer_list>
// text() as UTF-8 rather than the older wide string.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>
#include <string>
#include <vector>

namespace reftest {

// Modules (1 = bar) from alternating bar and space widths, starting with a bar.
inline std::vector<int> Widths(std::initializer_list<int> w)
{
    std::vector<int> m;
    int bar = 1;
    for (int n : w) {
        m.insert(m.end(), n, bar);
        bar ^= 1;
    }
    return m;
}

// 1 = bar module. "+" start pattern less its last module, "*" space + bar, letters their five
// bits, "-" stop pattern less its first module.
inline std::vector<int> CharModules(QChar c)
{
    const char16_t u = c.unicode();
    if (u == u'+') return Widths({8, 1, 1, 1, 1, 1, 1, 2});
    if (u == u'-') return Widths({6, 1, 1, 3, 1, 1, 1, 2, 1});
    if (u == u'*') return {0, 1};
    int v = -1;
    if (u >= u'A' && u <= u'F')
        v = u - u'A';
    else if (u >= u'a' && u <= u'z')
        v = u - u'a' + 6;
    if (v < 0) return {};
    std::vector<int> m;
    for (int bit = 4; bit >= 0; --bit) m.push_back((v >> bit) & 1);
    return m;
}

// The modules of one drawn line. A line starting with "++" gets the font's ligature: 16 quiet
// modules, then one start pattern.
inline std::vector<int> LineModules(const QString& drawn)
{
    std::vector<int> m;
    qsizetype i = 0;
    if (drawn.startsWith(QLatin1String("++"))) {
        m.assign(16, 0);
        const auto start = CharModules(u'+');
        m.insert(m.end(), start.begin(), start.end());
        i = 2;
    }
    for (; i < drawn.size(); ++i) {
        const auto cm = CharModules(drawn.at(i));
        m.insert(m.end(), cm.begin(), cm.end());
    }
    return m;
}

// The picture RenderCodeImage must give at 96 dpi and 18 pt: module 2 px, cell 24 px, step 6 px.
// Each line paints its whole cell (bars black, the rest of its width white) over what the lines
// before it left. drawnLines are the lines as written (with the "+" in front).
inline QImage ExpectedPicture(const QStringList& drawnLines, int height, int width)
{
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(Qt::white);
    for (int i = 0; i < drawnLines.size(); ++i) {
        const auto modules = LineModules(drawnLines[i]);
        const int top = 6 * i;
        const int right = std::min(width, 2 * static_cast<int>(modules.size()));
        for (int y = top; y < top + 24 && y < height; ++y)
            for (int x = 0; x < right; ++x) img.setPixel(x, y, modules[x / 2] ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }
    return img;
}

// Number of pixels that differ between two pictures of the same size (black/white compare).
inline int DifferingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size()) return -1;
    int diff = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if ((qGray(a.pixel(x, y)) < 128) != (qGray(b.pixel(x, y)) < 128)) ++diff;
    return diff;
}

struct ReaderSetting {
    const char* name;
    ZXing::Binarizer binarizer;
    bool tryHarder;
    bool isPure;
};

// Nine ways a reader may be set up: each binarizer with and without trying harder, and the pure
// (synthetic picture) mode.
inline std::vector<ReaderSetting> ReaderSettings()
{
    using B = ZXing::Binarizer;
    return {
        {"local average", B::LocalAverage, false, false},
        {"local average, harder", B::LocalAverage, true, false},
        {"global histogram", B::GlobalHistogram, false, false},
        {"global histogram, harder", B::GlobalHistogram, true, false},
        {"fixed threshold", B::FixedThreshold, false, false},
        {"fixed threshold, harder", B::FixedThreshold, true, false},
        {"bool cast", B::BoolCast, false, false},
        {"bool cast, harder", B::BoolCast, true, false},
        {"pure", B::LocalAverage, false, true},
    };
}

// Reads a PDF417 symbol: the text as UTF-8, and through ok whether a symbol was read.
inline std::string DecodePdf417(const QImage& picture, const ReaderSetting& setting, bool* ok)
{
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                          static_cast<int>(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::PDF417)
        .setBinarizer(setting.binarizer)
        .setTryHarder(setting.tryHarder)
        .setIsPure(setting.isPure)
        .setTryRotate(false)
        // The encoder writes bytes of Windows-1251 without an ECI; tell the reader instead of letting
        // it guess.
        .setCharacterSet("windows-1251");
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    *ok = result.isValid();
    return result.isValid() ? result.text() : std::string();
}

inline std::string DecodePdf417(const QImage& picture, bool* ok)
{
    return DecodePdf417(picture, ReaderSettings().front(), ok);
}

}  // namespace reftest
