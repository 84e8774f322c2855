/*
 * Tells control characters from others and spells them out by name, so that VisibleText can show
 * them within ordinary text.
 */
#include "visibletext.h"

namespace compare {

namespace {

// Indexed by character code, so the order must not change: 0x1D is 29, which gives "GS".
const char* const kNames[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
                                "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
                                "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

}  // namespace

bool IsControl(QChar c) { return c.unicode() < 32 || c.unicode() == 0x7F; }

QString ControlName(QChar c)
{
    if (c.unicode() < 32) return QString::fromLatin1(kNames[c.unicode()]);
    if (c.unicode() == 0x7F) return QStringLiteral("DEL");
    return {};
}

QString VisibleText(const QString& text)
{
    QString out;
    // A starting size only; each name makes the result longer.
    out.reserve(text.size());
    for (const QChar c : text) {
        if (IsControl(c))
            out += u'<' + ControlName(c) + u'>';
        else
            out += c;
    }
    return out;
}

}  // namespace compare
