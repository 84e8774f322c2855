#include "selfcheck.h"

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

namespace capture {

namespace {

QString TrimBlanks(const QString& text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text[b] == u' ')
        ++b;
    while (e > b && text[e - 1] == u' ')
        --e;
    return text.mid(b, e - b);
}

}  // namespace

QString ReadPicture(const QImage& picture)
{
    if (picture.isNull())
        return {};
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                static_cast<int>(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    // The picture is drawn, not photographed: upright, black on white, one symbol. The encoder
    // writes Windows-1251 bytes without saying so in the symbol.
    hints.setFormats(ZXing::BarcodeFormat::PDF417).setTryRotate(false).setCharacterSet("windows-1251");
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid())
        return {};
    const std::string text = result.text();
    QString decoded = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (decoded.isNull())
        decoded = QStringLiteral("");
    return decoded;
}

SelfCheck CheckPicture(const QImage& picture, const QString& expected)
{
    const QString read = ReadPicture(picture);
    if (read.isNull())
        return SelfCheck::Unreadable;
    return read == TrimBlanks(expected) ? SelfCheck::Reads : SelfCheck::ReadsOtherText;
}

QString SelfCheckCode(SelfCheck check)
{
    switch (check) {
    case SelfCheck::Reads:
        return QStringLiteral("reads");
    case SelfCheck::ReadsOtherText:
        return QStringLiteral("other text");
    case SelfCheck::Unreadable:
        break;
    }
    return QStringLiteral("unreadable");
}

QString SelfCheckText(SelfCheck check)
{
    switch (check) {
    case SelfCheck::Reads:
        return QStringLiteral("Проверка: символ читается, текст совпадает");
    case SelfCheck::ReadsOtherText:
        return QStringLiteral("Проверка: символ читается как другой текст");
    case SelfCheck::Unreadable:
        break;
    }
    return QStringLiteral("Проверка: символ не читается");
}

}  // namespace capture
