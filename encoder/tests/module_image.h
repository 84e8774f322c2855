// Draws a code string as the font would: a luminance image (0 black, 255 white) of its modules,
// for handing to a real barcode reader. Header-only so other test suites can use it too.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "encoder/modules.h"

namespace glyphcoder::test {

struct LumImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // row-major, width * height
};

// modulePx: pixels per module across; rowModules: a row's height in module widths; quiet: the
// white margin on every side, in modules (a reader wants at least two).
inline LumImage DrawCodeString(std::u16string_view codeString, int modulePx = 2, int rowModules = 3, int quiet = 4)
{
    const std::vector<ModuleRow> rows = CodeStringToModules(codeString);
    std::size_t widest = 0;
    for (const auto& r : rows) widest = std::max(widest, r.size());
    LumImage img;
    const int rowPx = modulePx * rowModules;
    const int margin = modulePx * quiet;
    img.width = static_cast<int>(widest) * modulePx + 2 * margin;
    img.height = static_cast<int>(rows.size()) * rowPx + 2 * margin;
    img.pixels.assign(static_cast<std::size_t>(img.width) * static_cast<std::size_t>(img.height), 255);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (int y = 0; y < rowPx; ++y) {
            std::uint8_t* line =
                img.pixels.data() + static_cast<std::size_t>(margin + static_cast<int>(r) * rowPx + y) *
                                        static_cast<std::size_t>(img.width);
            for (std::size_t m = 0; m < rows[r].size(); ++m)
                if (rows[r][m]) std::fill_n(line + margin + static_cast<int>(m) * modulePx, modulePx, std::uint8_t{0});
        }
    }
    return img;
}

}  // namespace glyphcoder::test
