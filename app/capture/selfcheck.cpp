/*
 * Decodes a drawn PDF417 symbol with ZXing and judges the reading against the text it was drawn
 * from. The reading travels as a QString whose null state means that nothing was decoded, so null
 * and empty must stay distinct between ReadPicture and CheckReading. For a reading that differs,
 * MissingCharacters finds the characters lost to the code page, and SelfCheckText names them to
 * the operator.
 */
#include "selfcheck.h"

// Must stand before the include: it makes text() return UTF-8 in a std::string, which ReadPicture
// decodes.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

namespace capture {

namespace {

QString TrimBlanks(const QString& text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text[b] == u' ') ++b;
    while (e > b && text[e - 1] == u' ') --e;
    return text.mid(b, e - b);
}

}  // namespace

QString ReadPicture(const QImage& picture)
{
    if (picture.isNull()) return {};
    // One byte per pixel, as Lum expects. The view only points into these pixels, so grey must
    // outlive the read; rows may be padded, hence the explicit stride.
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                static_cast<int>(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    // The picture is drawn, not photographed: upright, black on white, one symbol. The encoder
    // writes Windows-1251 bytes without saying so in the symbol.
    hints.setFormats(ZXing::BarcodeFormat::PDF417).setTryRotate(false).setCharacterSet("windows-1251");
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid()) return {};
    const std::string text = result.text();
    QString decoded = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // A symbol that decodes to no text must not look like a failed read, which CheckReading
    // recognises by null.
    if (decoded.isNull()) decoded = QStringLiteral("");
    return decoded;
}

SelfCheck CheckPicture(const QImage& picture, const QString& expected)
{
    return CheckReading(ReadPicture(picture), expected);
}

SelfCheck CheckReading(const QString& read, const QString& expected)
{
    if (read.isNull()) return SelfCheck::Unreadable;
    return read == TrimBlanks(expected) ? SelfCheck::Reads : SelfCheck::ReadsOtherText;
}

QString SelfCheckCode(SelfCheck check)
{
    switch (check) {
    case SelfCheck::Reads: return QStringLiteral("reads");
    case SelfCheck::ReadsOtherText: return QStringLiteral("other text");
    case SelfCheck::Unreadable: break;
    }
    // Also reached by a value outside the enumeration.
    return QStringLiteral("unreadable");
}

QString MissingCharacters(const QString& expected, const QString& read)
{
    // The code page is single-byte: every character it lacks became one "?", whatever its length
    // in UTF-16.
    const QList<uint> sent = TrimBlanks(expected).toUcs4();
    const QList<uint> back = read.toUcs4();
    if (sent.size() != back.size()) return {};
    QList<uint> missing;
    // Sent "AαB" and read "A?B" give "α"; a "?" that was really sent is not counted.
    for (qsizetype i = 0; i < sent.size(); ++i)
        if (back[i] == u'?' && sent[i] != u'?' && !missing.contains(sent[i])) missing << sent[i];
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(missing.constData()), missing.size());
}

QString SelfCheckText(SelfCheck check, const QString& missing)
{
    switch (check) {
    case SelfCheck::Reads: return QStringLiteral("Проверка: символ читается, текст совпадает");
    case SelfCheck::ReadsOtherText:
        if (!missing.isEmpty()) {
            QStringList named;
            // Code points are padded to four digits: 0x3B1 is shown as U+03B1.
            for (const uint c : missing.toUcs4())
                named << QStringLiteral("«%1» (U+%2)")
                             .arg(QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1),
                                  QString::number(c, 16).toUpper().rightJustified(4, u'0'));
            return QStringLiteral("Проверка: символ читается как другой текст: кодовая страница не содержит ") +
                   named.join(QStringLiteral(", "));
        }
        return QStringLiteral("Проверка: символ читается как другой текст");
    case SelfCheck::Unreadable: break;
    }
    return QStringLiteral("Проверка: символ не читается");
}

}  // namespace capture
