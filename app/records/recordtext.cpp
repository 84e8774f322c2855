/*
 * Prepares text for storage in a fixed order: trim first, then cut, so that blanks at the ends
 * don't use up the byte limit.
 */
#include "recordtext.h"

#include <QByteArray>

QString TrimControls(const QString& text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].unicode() <= 32) ++b;
    while (e > b && text[e - 1].unicode() <= 32) --e;
    return text.mid(b, e - b);
}

QString TrimBlanks(const QString& text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text[b] == u' ') ++b;
    while (e > b && text[e - 1] == u' ') --e;
    return text.mid(b, e - b);
}

QString CutUtf8(const QString& text, int limit)
{
    const QByteArray bytes = text.toUtf8();
    if (bytes.size() <= limit) return text;
    // bytes[cut] is the first byte left out; while it is a continuation byte, the cut would split
    // a character. For "ЖЖ" (4 bytes) and limit 3, cut steps back to 2 and one letter stays.
    qsizetype cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) --cut;
    return QString::fromUtf8(bytes.constData(), cut);
}

namespace {

QString NotNull(QString value)
{
    if (value.isNull()) value = QStringLiteral("");
    return value;
}

}  // namespace

QString RecordText(const QString& text, int limit) { return NotNull(CutUtf8(TrimControls(text), limit)); }

QString CodeText(const QString& text, int limit) { return NotNull(CutUtf8(TrimBlanks(text), limit)); }
