// Reading pictures back for tests: PNG through libpng, our SVG through a strict little
// rasteriser of the subset that EncodeSvg writes, and the symbol through zxing-cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "encoder/image/image.h"

namespace glyphcoder::testing {

// The PNG as 8-bit grey, or throws std::runtime_error.
Raster ReadPng(const std::vector<std::uint8_t>& png);
Raster ReadPngFile(const std::string& path);

// Draws the SVG's view box at scale pixels per unit. Accepts only a background <rect> and one
// <path> of M/h/v/z commands: anything else throws, so a change of shape is noticed.
struct SvgInfo {
    std::string width, height;  // the attributes as written
    int view_width = 0, view_height = 0;
};
Raster RasterizeSvg(const std::string& svg, int scale, SvgInfo* info = nullptr);
std::string ReadTextFile(const std::string& path);

// The bytes zxing-cpp reads from a PDF417 symbol in the picture; nullopt when it finds none.
std::optional<std::string> DecodePdf417(const Raster& picture);

}  // namespace glyphcoder::testing
