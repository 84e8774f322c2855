// The module view of a code string: what the font "Code PDF417" draws for each character.
//
// "+" is the start pattern without its last module, "*" one space and one bar module, each of
// the 32 letters five modules (bar = 1, leftmost the most significant bit of its value), "-" the
// stop pattern without its first module. Pictures, tests and the font generator use this.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace glyphcoder {

// One symbol row, left to right; 1 = bar module, 0 = space module.
using ModuleRow = std::vector<std::uint8_t>;

// Modules of one character of the code string; empty optional for a character with no meaning
// (line ends are not drawn).
std::optional<ModuleRow> GlyphModules(char16_t ch);

// Every line of the code string (CR, LF or CR LF ends) as a row of modules: 17c + 69 per line.
// Throws std::invalid_argument on a character outside the code string's alphabet.
std::vector<ModuleRow> CodeStringToModules(std::u16string_view codeString);

}  // namespace glyphcoder
