/*
 * Moves characters between the control range and its pictures by adding or subtracting one fixed
 * offset, so 0x1D becomes U+241D and back; NUL, blank and DEL pass through unchanged.
 */
#include "controlpictures.h"

namespace capture {

namespace {

constexpr char16_t kPictures = 0x2400;

}  // namespace

QString ShownText(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c.unicode() >= 0x01 && c.unicode() <= 0x1F) c = QChar(static_cast<char16_t>(kPictures + c.unicode()));
    return out;
}

QString RealText(const QString& shown)
{
    QString out = shown;
    for (QChar& c : out)
        if (c.unicode() >= kPictures + 0x01 && c.unicode() <= kPictures + 0x1F)
            c = QChar(static_cast<char16_t>(c.unicode() - kPictures));
    return out;
}

}  // namespace capture
