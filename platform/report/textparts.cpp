/*
 * Splits a text into literal runs and bracketed names in one pass from left to right; "No [PAGE]!"
 * becomes Literal "No ", Page, Literal "!".
 */
#include "textparts.h"

#include <utility>

namespace report {

namespace {

TextPart NamePart(const QString& name)
{
    static const std::pair<const char16_t*, TextPart::Kind> builtIns[] = {
        {u"PAGE", TextPart::Kind::Page}, {u"PAGES", TextPart::Kind::Pages}, {u"DATE", TextPart::Kind::Date},
        {u"TIME", TextPart::Kind::Time}, {u"LINE", TextPart::Kind::Line},
    };
    // Built-ins are tried first, so a field named "date" is hidden by the built-in.
    for (const auto& [builtIn, kind] : builtIns)
        if (name.compare(QStringView(builtIn), Qt::CaseInsensitive) == 0) return {kind, {}};
    return {TextPart::Kind::Name, name};
}

}  // namespace

std::vector<TextPart> ParseTextParts(const QString& text)
{
    std::vector<TextPart> parts;
    QString literal;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype open = text.indexOf(u'[', pos);
        if (open < 0) break;
        const qsizetype close = text.indexOf(u']', open + 1);
        if (close < 0) break;
        literal += QStringView(text).mid(pos, open - pos);
        if (!literal.isEmpty()) parts.push_back({TextPart::Kind::Literal, std::exchange(literal, {})});
        // The name runs to the first "]", so "[a[b]" gives the name "a[b", and "[]" gives an empty
        // name.
        parts.push_back(NamePart(text.mid(open + 1, close - open - 1).trimmed()));
        pos = close + 1;
    }
    // The whole text when it has no names: shared, not copied.
    if (pos == 0 && !text.isEmpty())
        literal = text;
    else
        literal += QStringView(text).mid(pos);
    // Covers the tail after the last name, including an unclosed "[".
    if (!literal.isEmpty()) parts.push_back({TextPart::Kind::Literal, literal});
    return parts;
}

}  // namespace report
