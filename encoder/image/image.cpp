#include "encoder/image/image.h"

// A build without libpng (the Windows cross build) writes SVG pictures only.
#ifndef GLYPHCODER_NO_PNG
#include <png.h>
#endif

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <system_error>

namespace glyphcoder {
namespace {

constexpr int kMaxModulePx = 100;
constexpr int kMaxRowHeight = 100;
constexpr int kMaxQuietZone = 100;
constexpr double kMinModuleMm = 0.05;
constexpr double kMaxModuleMm = 10.0;

void CheckOptions(const ImageOptions& o) {
    if (o.module_px < 1 || o.module_px > kMaxModulePx)
        throw std::invalid_argument("module width must be 1 to 100 pixels");
    if (o.row_height < 1 || o.row_height > kMaxRowHeight)
        throw std::invalid_argument("row height must be 1 to 100 modules");
    if (o.quiet_zone < 0 || o.quiet_zone > kMaxQuietZone)
        throw std::invalid_argument("quiet zone must be 0 to 100 modules");
    // Written so that NaN fails too.
    if (!(o.module_mm == 0 || (o.module_mm >= kMinModuleMm && o.module_mm <= kMaxModuleMm)))
        throw std::invalid_argument("module size must be 0.05 to 10 mm");
}

// The symbol's size in modules, quiet zone included; also checks the rows themselves.
struct Extent {
    int width;
    int height;
};

Extent CheckRows(const std::vector<ModuleRow>& rows, const ImageOptions& o) {
    CheckOptions(o);
    if (rows.empty() || rows.front().empty()) throw std::invalid_argument("no modules to draw");
    // A code string has at most 90 rows of 579 modules; anything far beyond that is not a
    // symbol, and the bound keeps every size below in int range.
    constexpr std::size_t kMaxModules = 4096;
    if (rows.size() > kMaxModules || rows.front().size() > kMaxModules)
        throw std::invalid_argument("too many modules to draw");
    for (const ModuleRow& row : rows) {
        if (row.size() != rows.front().size())
            throw std::invalid_argument("module rows differ in length");
        for (std::uint8_t m : row)
            if (m > 1) throw std::invalid_argument("a module is neither bar (1) nor space (0)");
    }
    return {static_cast<int>(rows.front().size()) + 2 * o.quiet_zone,
            static_cast<int>(rows.size()) * o.row_height + 2 * o.quiet_zone};
}

std::string FormatNumber(double v) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 4);
    if (ec != std::errc{}) throw std::runtime_error("number does not format");
    std::string s(buf, end);
    // 0.3300 -> 0.33, 12.0000 -> 12
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

void WriteFile(const std::string& path, const char* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out.write(data, static_cast<std::streamsize>(size));
    if (out) out.close();
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

Raster RasterizeModules(const std::vector<ModuleRow>& rows, const ImageOptions& options) {
    const Extent e = CheckRows(rows, options);
    const int px = options.module_px;
    Raster r;
    r.width = e.width * px;
    r.height = e.height * px;
    r.pixels.assign(static_cast<std::size_t>(r.width) * r.height, 255);

    const int rowPx = options.row_height * px;
    const int left = options.quiet_zone * px;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int top = (options.quiet_zone + static_cast<int>(i) * options.row_height) * px;
        // Draw the first pixel line of the row, then copy it down: every line of a row is equal.
        std::uint8_t* first = &r.pixels[static_cast<std::size_t>(top) * r.width];
        for (std::size_t m = 0; m < rows[i].size(); ++m)
            if (rows[i][m])
                std::fill_n(first + left + static_cast<int>(m) * px, px, std::uint8_t{0});
        for (int y = 1; y < rowPx; ++y)
            std::copy_n(first, r.width, first + static_cast<std::size_t>(y) * r.width);
    }
    return r;
}

std::vector<std::uint8_t> EncodePng(const std::vector<ModuleRow>& rows, const ImageOptions& options) {
    const Raster r = RasterizeModules(rows, options);
#ifdef GLYPHCODER_NO_PNG
    throw std::runtime_error("this build writes no PNG pictures (" + std::to_string(r.width) + "x" +
                             std::to_string(r.height) + "); use --svg");
#else

    // libpng's simplified interface: no setjmp, and a two-entry colour map makes it write a
    // one-bit palette image, the smallest exact form of a two-colour picture.
    std::vector<std::uint8_t> indices(r.pixels.size());
    for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = r.pixels[i] == 0 ? 1 : 0;
    const std::uint8_t colormap[] = {255, 255, 255, 0, 0, 0};  // 0 light, 1 dark

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(r.width);
    image.height = static_cast<png_uint_32>(r.height);
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = 2;

    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, indices.data(), r.width, colormap))
        throw std::runtime_error(std::string("PNG encoding failed: ") + image.message);
    std::vector<std::uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, indices.data(), r.width, colormap))
        throw std::runtime_error(std::string("PNG encoding failed: ") + image.message);
    out.resize(size);
    png_image_free(&image);
    return out;
#endif
}

std::string EncodeSvg(const std::vector<ModuleRow>& rows, const ImageOptions& options) {
    const Extent e = CheckRows(rows, options);
    std::string w, h;
    if (options.module_mm > 0) {
        w = FormatNumber(e.width * options.module_mm) + "mm";
        h = FormatNumber(e.height * options.module_mm) + "mm";
    } else {
        w = std::to_string(e.width * options.module_px);
        h = std::to_string(e.height * options.module_px);
    }
    const std::string vw = std::to_string(e.width), vh = std::to_string(e.height);

    std::string svg;
    svg.reserve(rows.size() * rows.front().size() * 8 + 512);
    svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + w +
           "\" height=\"" + h + "\" viewBox=\"0 0 " + vw + " " + vh +
           "\" shape-rendering=\"crispEdges\">\n";
    svg += "<rect x=\"0\" y=\"0\" width=\"" + vw + "\" height=\"" + vh + "\" fill=\"#fff\"/>\n";
    svg += "<path fill=\"#000\" d=\"";
    // One closed rectangle per run of bar modules: "M x,y h w v rh h -w z".
    const std::string rh = std::to_string(options.row_height);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int y = options.quiet_zone + static_cast<int>(i) * options.row_height;
        const ModuleRow& row = rows[i];
        std::size_t m = 0;
        while (m < row.size()) {
            if (!row[m]) {
                ++m;
                continue;
            }
            std::size_t end = m;
            while (end < row.size() && row[end]) ++end;
            const std::string run = std::to_string(end - m);
            svg += 'M';
            svg += std::to_string(options.quiet_zone + static_cast<int>(m));
            svg += ',';
            svg += std::to_string(y);
            svg += 'h' + run + 'v' + rh + "h-" + run + 'z';
            m = end;
        }
        svg += '\n';
    }
    svg += "\"/>\n</svg>\n";
    return svg;
}

void WritePng(const std::string& path, const std::vector<ModuleRow>& rows,
              const ImageOptions& options) {
    const std::vector<std::uint8_t> png = EncodePng(rows, options);
    WriteFile(path, reinterpret_cast<const char*>(png.data()), png.size());
}

void WriteSvg(const std::string& path, const std::vector<ModuleRow>& rows,
              const ImageOptions& options) {
    const std::string svg = EncodeSvg(rows, options);
    WriteFile(path, svg.data(), svg.size());
}

}  // namespace glyphcoder
