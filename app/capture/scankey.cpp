#include "scankey.h"

#include <qnamespace.h>

namespace capture {

namespace {

std::optional<QChar> ControlCharacter(char32_t c)
{
    char32_t control = 0x80;  // none
    if ((c >= U'@' && c < 0x7F) || c == U' ')
        control = c & 0x1F;
    else if (c == U'2')
        control = 0;
    else if (c >= U'3' && c <= U'7')
        control = c - U'3' + 0x1B;
    else if (c == U'/')
        control = 0x1F;
    if (control >= 0x01 && control <= 0x1F) return QChar(static_cast<char16_t>(control));
    return std::nullopt;
}

}  // namespace

std::optional<QChar> TypedCharacter(const KeyPress& key)
{
    if (key.altOrMeta) return std::nullopt;
    // Tab keeps moving the focus and Enter ends the field; both are keys, not data.
    if (key.qtKey == Qt::Key_Tab || key.qtKey == Qt::Key_Backtab || key.qtKey == Qt::Key_Return ||
        key.qtKey == Qt::Key_Enter)
        return std::nullopt;
    char32_t base = key.usCharacter;
    if (base == 0) {
        // Without the US layout's answer only Control+key needs help: the field drops the control
        // character that the active layout typed. Qt names such keys by their ASCII code.
        if (!key.control || key.qtKey < 0x20 || key.qtKey > 0x7E) return std::nullopt;
        base = static_cast<char32_t>(key.qtKey);
    }
    if (key.control) return ControlCharacter(base);
    if (base < 0x20 || base > 0x7E) return std::nullopt;
    return QChar(static_cast<char16_t>(base));
}

}  // namespace capture
