#include "symbol_readback.h"

#include <unordered_map>

#include "encoder/pdf417.h"

namespace peers {
namespace {

// 17-module pattern -> (cluster table, codeword), built from the encoder's glyph groups:
// a leading bar, three letters of five modules, a trailing space.
struct PatternIndex {
    std::unordered_map<std::uint32_t, std::pair<int, int>> map;
    PatternIndex()
    {
        for (int table = 0; table < 3; ++table)
            for (int w = 0; w <= 928; ++w) {
                std::uint32_t bits = 1;
                for (char letter : glyphcoder::GlyphGroup(table, w)) {
                    const int v = letter <= 'F' ? letter - 'A' : letter - 'a' + 6;
                    bits = (bits << 5) | static_cast<std::uint32_t>(v);
                }
                map[bits << 1] = {table, w};
            }
    }
};

const PatternIndex& Patterns()
{
    static const PatternIndex index;
    return index;
}

}  // namespace

SymbolShape ReadSymbol(int width, int rows, const std::function<bool(int, int)>& module)
{
    SymbolShape s;
    if ((width - 69) % 17 != 0 || width < 86) {
        s.error = "width " + std::to_string(width) + " is not 17c + 69 modules";
        return s;
    }
    s.rows = rows;
    s.columns = (width - 69) / 17;
    for (int y = 0; y < rows; ++y) {
        // Start pattern (17 modules), left row indicator, c codewords, right row indicator.
        for (int j = 0; j < s.columns + 2; ++j) {
            std::uint32_t bits = 0;
            for (int m = 0; m < 17; ++m) bits = (bits << 1) | (module(17 + 17 * j + m, y) ? 1 : 0);
            const auto it = Patterns().map.find(bits);
            if (it == Patterns().map.end() || it->second.first != y % 3) {
                s.error =
                    "row " + std::to_string(y) + " column " + std::to_string(j) + " is no codeword of its cluster";
                return s;
            }
            if (j > 0 && j <= s.columns) s.sequence.push_back(it->second.second);
        }
    }
    const int m = s.sequence.at(0);  // the length descriptor
    const int k = s.Places() - m;
    if (m < 1 || k < 2 || (k & (k - 1)) != 0) {
        s.error = "length descriptor " + std::to_string(m) + " leaves no valid error correction";
        return s;
    }
    for (s.level = -1; (2 << (s.level + 1)) <= k; ++s.level) {
    }
    // Pads are the 900s at the end of the data region. A data stream that itself ended in a
    // text latch would be miscounted by one; no encoder here ends its data that way.
    for (int i = m - 1; i >= 1 && s.sequence[i] == 900; --i) ++s.pads;
    s.data_codewords = m - 1 - s.pads;
    return s;
}

}  // namespace peers
