// glyphcoder_image: pictures of a PDF417 symbol drawn straight from its module rows, no font.
//
// Every module is a whole number of pixels (PNG) or of user units (SVG), so a picture is exact
// at any scale a reader may meet: a module is module_px wide and row_height * module_px tall,
// and the quiet zone is light on all four sides.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "encoder/modules.h"

namespace glyphcoder {

struct ImageOptions {
    int module_px = 2;     // width (and height unit) of one module in pixels, 1..100
    int row_height = 3;    // height of a symbol row in modules, 1..100; 3 is the usual minimum
    int quiet_zone = 2;    // light margin on every side, in modules, 0..100
    double module_mm = 0;  // SVG only: printed size of a module in mm (0.05..10); 0 = pixel size
};

// An 8-bit grey picture, row after row without padding: 0 = bar (dark), 255 = space (light).
struct Raster {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    std::uint8_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Throws std::invalid_argument when the rows are empty, differ in length or hold a value other
// than 0 and 1, or an option is out of its range.
Raster RasterizeModules(const std::vector<ModuleRow>& rows, const ImageOptions& options = {});

// PNG file bytes: a two-colour palette image, one bit per pixel (deflated with zlib).
std::vector<std::uint8_t> EncodePng(const std::vector<ModuleRow>& rows, const ImageOptions& options = {});
// SVG document text. The view box counts modules, so every bar lies on whole units; width and
// height are in mm when module_mm is set, else in pixels (module_px per module).
std::string EncodeSvg(const std::vector<ModuleRow>& rows, const ImageOptions& options = {});

// Write the file; throw std::runtime_error naming the path when it cannot be written.
void WritePng(const std::string& path, const std::vector<ModuleRow>& rows, const ImageOptions& options = {});
void WriteSvg(const std::string& path, const std::vector<ModuleRow>& rows, const ImageOptions& options = {});

}  // namespace glyphcoder
