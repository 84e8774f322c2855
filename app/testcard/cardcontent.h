#pragma once
// The texts a test card's symbols hold: each kind stands for what scanners meet in the field and
// trips a different part of a reader (text compaction, long byte runs, control characters, a
// code page, a symbol of many codewords).

#include <QString>

#include <optional>
#include <vector>

namespace testcard {

enum class ContentKind {
    Ascii20,   // 20 printable ASCII characters, mixed case and punctuation
    Excise68,  // 68 upper-case letters and digits, as an excise stamp carries
    Gs1,       // GS1 element strings with GS separators, as a marking code carries
    Cyrillic,  // a Russian text, encoded in code page 1251
    Text300,   // 300 characters of Russian and Latin text
};

std::vector<ContentKind> AllContents();
// The text exactly as a scanner should send it.
QString ContentText(ContentKind kind);
// The short name the label, the store and the charts show: "ASCII 20", "акциз 68", ...
QString ContentName(ContentKind kind);
std::optional<ContentKind> ContentFromName(const QString& name);

}  // namespace testcard
