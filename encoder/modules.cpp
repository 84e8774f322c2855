#include "encoder/modules.h"

#include <stdexcept>
#include <string>

namespace glyphcoder {
namespace {

// The start pattern (widths 8,1,1,1,1,1,1,3) without its last space module, and the stop
// pattern (7,1,1,3,1,1,1,2,1) without its first bar module: "*" supplies those two.
constexpr std::uint8_t kStart[] = {1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0, 1, 0, 1, 0, 0};
constexpr std::uint8_t kStop[] = {1, 1, 1, 1, 1, 1, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 1};
static_assert(sizeof kStart == 16 && sizeof kStop == 17);

int LetterValue(char16_t ch)
{
    if (ch >= u'A' && ch <= u'F') return ch - u'A';
    if (ch >= u'a' && ch <= u'z') return ch - u'a' + 6;
    return -1;
}

bool AppendModules(char16_t ch, ModuleRow& row)
{
    switch (ch) {
    case u'+': row.insert(row.end(), std::begin(kStart), std::end(kStart)); return true;
    case u'-': row.insert(row.end(), std::begin(kStop), std::end(kStop)); return true;
    case u'*':
        row.push_back(0);
        row.push_back(1);
        return true;
    default: break;
    }
    const int v = LetterValue(ch);
    if (v < 0) return false;
    for (int bit = 4; bit >= 0; --bit) row.push_back(static_cast<std::uint8_t>(v >> bit & 1));
    return true;
}

}  // namespace

std::optional<ModuleRow> GlyphModules(char16_t ch)
{
    ModuleRow row;
    if (!AppendModules(ch, row)) return std::nullopt;
    return row;
}

std::vector<ModuleRow> CodeStringToModules(std::u16string_view codeString)
{
    std::vector<ModuleRow> rows;
    ModuleRow current;
    bool inLine = false;
    for (const char16_t ch : codeString) {
        if (ch == u'\r' || ch == u'\n') {
            // CR, LF and CR LF all end a line; the empty "line" between CR and LF is no row.
            if (inLine) rows.push_back(std::move(current));
            current = ModuleRow();
            inLine = false;
            continue;
        }
        if (!inLine) current.reserve(17 * 32 + 69);
        inLine = true;
        if (!AppendModules(ch, current))
            throw std::invalid_argument("character " + std::to_string(static_cast<int>(ch)) +
                                        " is not part of a code string");
    }
    if (inLine) rows.push_back(std::move(current));
    return rows;
}

}  // namespace glyphcoder
