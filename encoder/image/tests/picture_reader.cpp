/*
 * Turns encoded pictures back into a Raster or into the symbol's bytes, so that tests can compare
 * them with what was drawn. PNG bytes are expanded by libpng, while SVG text is checked and
 * painted by a small parser that throws on shapes it does not expect. Both give the same tightly
 * packed grey layout, so one pixel check or one decoder call serves either format. Bad pictures
 * are reported by exceptions, but a picture without a readable symbol gives an empty optional.
 */
#include "picture_reader.h"

#include <png.h>

#include "pdf417readback.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace glyphcoder::testing {

Raster ReadPng(const std::vector<std::uint8_t>& png)
{
    // libpng's simplified API needs the structure zeroed and the version set before the first
    // call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
        throw std::runtime_error(std::string("not a PNG: ") + image.message);
    // Set between the two read calls: it asks libpng to turn the palette into one grey byte per
    // pixel. PNG_IMAGE_SIZE depends on it, so the buffer can only be sized afterwards.
    image.format = PNG_FORMAT_GRAY;
    Raster r;
    r.width = static_cast<int>(image.width);
    r.height = static_cast<int>(image.height);
    r.pixels.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows without padding, which is the layout Raster::At relies on.
    if (!png_image_finish_read(&image, nullptr, r.pixels.data(), 0, nullptr))
        throw std::runtime_error(std::string("PNG read failed: ") + image.message);
    return r;
}

Raster ReadPngFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    return ReadPng(bytes);
}

std::string ReadTextFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

namespace {

// Plain string search: std::regex recurses per character and overflows the stack on the
// long path data of a large symbol.
std::string Attribute(const std::string& element, const std::string& name)
{
    // The leading space makes the whole name match: without it, a search for d would also stop at
    // the end of id.
    const std::string key = " " + name + "=\"";
    const std::size_t at = element.find(key);
    if (at == std::string::npos) throw std::runtime_error("no attribute " + name);
    const std::size_t from = at + key.size(), to = element.find('"', from);
    if (to == std::string::npos) throw std::runtime_error("unterminated attribute " + name);
    return element.substr(from, to - from);
}

// Returns the opening tag from "<" to ">" and insists that it occurs once, so a second path cannot
// go unread.
std::string OnlyElement(const std::string& svg, const std::string& tag)
{
    const std::string open = "<" + tag + " ";
    const std::size_t at = svg.find(open);
    if (at == std::string::npos) throw std::runtime_error("no <" + tag + ">");
    if (svg.find(open, at + 1) != std::string::npos) throw std::runtime_error("more than one <" + tag + ">");
    const std::size_t end = svg.find('>', at);
    if (end == std::string::npos) throw std::runtime_error("unterminated <" + tag + ">");
    return svg.substr(at, end - at + 1);
}

// Reads a number at pos and moves pos past it: on "12h3" it returns 12 and advances by 2. stoi
// accepts leading spaces and a minus sign, and throws when there is no number.
int ParseInt(const std::string& s, std::size_t& pos)
{
    std::size_t used = 0;
    const int v = std::stoi(s.substr(pos), &used);
    pos += used;
    return v;
}

}  // namespace

Raster RasterizeSvg(const std::string& svg, int scale, SvgInfo* info)
{
    const std::string root = OnlyElement(svg, "svg");
    const std::string rect = OnlyElement(svg, "rect");
    const std::string path = OnlyElement(svg, "path");
    // Only these three elements may draw anything.
    for (std::size_t at = svg.find('<'); at != std::string::npos; at = svg.find('<', at + 1)) {
        // A group, a comment or a closing tag such as </path> is refused, so rect and path have to
        // close themselves.
        bool known = false;
        for (const char* tag : {"<?xml ", "<svg ", "<rect ", "<path ", "</svg>"})
            known = known || svg.compare(at, std::strlen(tag), tag) == 0;
        if (!known) throw std::runtime_error("unexpected element at " + std::to_string(at));
    }

    std::istringstream vb(Attribute(root, "viewBox"));
    int x0, y0, vw, vh;
    if (!(vb >> x0 >> y0 >> vw >> vh) || x0 != 0 || y0 != 0 || vw <= 0 || vh <= 0)
        throw std::runtime_error("unexpected viewBox");
    // Compared as text, so the size must be written as a plain integer: "20.0" is refused for a
    // width of 20.
    if (Attribute(rect, "width") != std::to_string(vw) || Attribute(rect, "height") != std::to_string(vh) ||
        Attribute(rect, "fill") != "#fff")
        throw std::runtime_error("background does not cover the view box");
    if (Attribute(path, "fill") != "#000") throw std::runtime_error("bars are not black");
    if (info) *info = {Attribute(root, "width"), Attribute(root, "height"), vw, vh};

    Raster r;
    r.width = vw * scale;
    r.height = vh * scale;
    // The picture starts light and the path only adds dark pixels. The cast comes before the
    // multiplication so that the product is computed in size_t, not int.
    r.pixels.assign(static_cast<std::size_t>(r.width) * r.height, 255);

    // Each subpath must be an axis-aligned rectangle: M x,y h w v h h -w z.
    const std::string d = Attribute(path, "d");
    std::size_t pos = 0;
    auto skipSpace = [&] {
        while (pos < d.size() && std::isspace(static_cast<unsigned char>(d[pos]))) ++pos;
    };
    // Consumes one command letter or comma, with optional space before it, and throws on anything
    // else.
    auto expect = [&](char c) {
        skipSpace();
        if (pos >= d.size() || d[pos] != c) throw std::runtime_error(std::string("expected ") + c);
        ++pos;
    };
    // Space is skipped before each end test, so trailing blanks end the loop and do not start
    // another subpath. At scale 2, "M2,2h1v3h-1z" darkens x 4 to 5 and y 4 to 9.
    for (skipSpace(); pos < d.size(); skipSpace()) {
        expect('M');
        const int x = ParseInt(d, pos);
        expect(',');
        const int y = ParseInt(d, pos);
        expect('h');
        const int w = ParseInt(d, pos);
        expect('v');
        const int h = ParseInt(d, pos);
        expect('h');
        // The way back must be as long as the way out, or z would close the shape with a slanted
        // edge.
        if (ParseInt(d, pos) != -w) throw std::runtime_error("subpath is not a rectangle");
        expect('z');
        // This also keeps the loops below inside the pixel buffer, which they index without a
        // check of their own.
        if (w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > vw || y + h > vh)
            throw std::runtime_error("rectangle outside the view box");
        for (int py = y * scale; py < (y + h) * scale; ++py)
            for (int px = x * scale; px < (x + w) * scale; ++px)
                r.pixels[static_cast<std::size_t>(py) * r.width + px] = 0;
    }
    return r;
}

// The reader gets a pointer to the picture's pixels, not a copy. No symbol gives nullopt, which
// stays distinct from a symbol that holds no bytes.
std::optional<std::string> DecodePdf417(const Raster& picture)
{
    const readback::Reading r = readback::ReadOne({picture.pixels.data(), picture.width, picture.height, 0});
    if (!r.ok) return std::nullopt;
    return r.bytes;
}

}  // namespace glyphcoder::testing
