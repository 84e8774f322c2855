// The content of a text object split into literal runs and [NAME] parts, once per preparation
// rather than once per record.
#pragma once

#include <QString>

#include <vector>

namespace report {

struct TextPart {
    // The built-ins by their names in any letter case; Name is a field or a program variable.
    enum class Kind { Literal, Page, Pages, Date, Time, Line, Name };
    Kind kind = Kind::Literal;
    QString text;  // Literal: the text; Name: the name, trimmed

    bool operator==(const TextPart&) const = default;
};

// "[" opens a name up to the next "]"; a "[" without a "]" after it is literal, and so is the rest
// of the text from it. Adjacent literal runs are one part; an empty text has no parts.
std::vector<TextPart> ParseTextParts(const QString& text);

}  // namespace report
