#include "encoder/image/image.h"

// A build without zlib (the Windows cross build) writes SVG pictures only.
#ifndef GLYPHCODER_NO_PNG
#include <zlib.h>
#endif

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <charconv>
#include <cstdio>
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
#ifndef GLYPHCODER_NO_PNG
// The filtered lines are mostly zeros: zlib's setting for filtered data (short matches left to
// Huffman coding) made the smallest files of those tried, and level 6 costs little more than
// level 1 on a symbol's few kilobytes.
constexpr int kPngDeflateLevel = 6;
constexpr int kPngDeflateStrategy = Z_FILTERED;
// An 8 KiB window and small hash tables: a symbol's lines repeat within a few kilobytes, and
// zlib's default tables (a quarter of a megabyte to clear) cost a short-lived process more page
// faults than the whole picture.
constexpr int kPngWindowBits = 13;
constexpr int kPngMemLevel = 6;
#endif

void CheckOptions(const ImageOptions& o)
{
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

Extent CheckRows(const std::vector<ModuleRow>& rows, const ImageOptions& o)
{
    CheckOptions(o);
    if (rows.empty() || rows.front().empty()) throw std::invalid_argument("no modules to draw");
    // A code string has at most 90 rows of 579 modules; anything far beyond that is not a
    // symbol, and the bound keeps every size below in int range.
    constexpr std::size_t kMaxModules = 4096;
    if (rows.size() > kMaxModules || rows.front().size() > kMaxModules)
        throw std::invalid_argument("too many modules to draw");
    for (const ModuleRow& row : rows) {
        if (row.size() != rows.front().size()) throw std::invalid_argument("module rows differ in length");
        for (std::uint8_t m : row)
            if (m > 1) throw std::invalid_argument("a module is neither bar (1) nor space (0)");
    }
    return {static_cast<int>(rows.front().size()) + 2 * o.quiet_zone,
            static_cast<int>(rows.size()) * o.row_height + 2 * o.quiet_zone};
}

std::string FormatNumber(double v)
{
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 4);
    if (ec != std::errc{}) throw std::runtime_error("number does not format");
    std::string s(buf, end);
    // 0.3300 -> 0.33, 12.0000 -> 12
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

#ifdef _WIN32
std::wstring Wide(const std::string& utf8)
{
    if (utf8.empty()) return {};
    const int n =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (n <= 0) return {};
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
    return w;
}

// The path is UTF-8, as the tool's arguments are: opened by its wide name, so that a name outside
// the ANSI code page is the name written.
bool WriteWhole(const std::string& path, const char* data, std::size_t size)
{
    const std::wstring target = Wide(path);
    if (target.empty()) return false;
    const std::wstring temp = target + L".tmp" + std::to_wstring(GetCurrentProcessId());
    HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    for (std::size_t done = 0; ok && done < size;) {
        DWORD wrote = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
        ok = ::WriteFile(h, data + done, chunk, &wrote, nullptr) && wrote > 0;
        done += wrote;
    }
    ok = CloseHandle(h) && ok;
    ok = ok && MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok) DeleteFileW(temp.c_str());
    return ok;
}
#else
bool WriteWhole(const std::string& path, const char* data, std::size_t size)
{
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    // mkstemp makes the file for its owner alone; a picture gets the mode any new file would.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    bool ok = ::fchmod(fd, 0666 & ~mask) == 0;
    for (std::size_t done = 0; ok && done < size;) {
        const ssize_t wrote = ::write(fd, data + done, size - done);
        if (wrote < 0 && errno == EINTR) continue;
        ok = wrote > 0;
        if (ok) done += static_cast<std::size_t>(wrote);
    }
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}
#endif

// Through a temporary file beside the target, renamed over it once whole: a failed or interrupted
// write leaves the old picture in place, never half a new one.
void WriteFile(const std::string& path, const char* data, std::size_t size)
{
    if (!WriteWhole(path, data, size)) throw std::runtime_error("cannot write " + path);
}

}  // namespace

Raster RasterizeModules(const std::vector<ModuleRow>& rows, const ImageOptions& options)
{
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
            if (rows[i][m]) std::fill_n(first + left + static_cast<int>(m) * px, px, std::uint8_t{0});
        for (int y = 1; y < rowPx; ++y) std::copy_n(first, r.width, first + static_cast<std::size_t>(y) * r.width);
    }
    return r;
}

#ifndef GLYPHCODER_NO_PNG
namespace {

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Length, type, data and the CRC of type and data.
void AppendChunk(std::vector<std::uint8_t>& out, const char (&type)[5], const std::uint8_t* data, std::size_t size)
{
    Put32(out, static_cast<std::uint32_t>(size));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    Put32(out, static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

}  // namespace
#endif

std::vector<std::uint8_t> EncodePng(const std::vector<ModuleRow>& rows, const ImageOptions& options)
{
    const Extent e = CheckRows(rows, options);
#ifdef GLYPHCODER_NO_PNG
    throw std::runtime_error("this build writes no PNG pictures (" + std::to_string(e.width * options.module_px) + "x" +
                             std::to_string(e.height * options.module_px) + "); use --svg");
#else
    // A two-colour palette image of one bit per pixel (index 0 light, 1 dark), the smallest
    // exact form of the picture, written directly: the scan lines come straight from the
    // modules, and every pixel line but the first of a symbol row is filtered "Up", which makes
    // it zeros that deflate finds at once.
    const int px = options.module_px;
    const std::uint32_t width = static_cast<std::uint32_t>(e.width * px);
    const std::uint32_t height = static_cast<std::uint32_t>(e.height * px);
    const std::size_t stride = 1 + (width + 7) / 8;  // the filter byte, then the pixels
    // One deflate call takes at most 4 GiB; no real symbol comes near.
    if (static_cast<double>(stride) * height >= 0x40000000) throw std::invalid_argument("picture too large for PNG");
    std::vector<std::uint8_t> lines(stride * height, 0);  // light lines, no filter
    const int rowPx = options.row_height * px;
    const std::size_t left = static_cast<std::size_t>(options.quiet_zone) * static_cast<std::size_t>(px);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::size_t top =
            (static_cast<std::size_t>(options.quiet_zone) + i * static_cast<std::size_t>(options.row_height)) *
            static_cast<std::size_t>(px);
        std::uint8_t* line = &lines[top * stride];
        std::uint8_t* bits = line + 1;
        for (std::size_t m = 0; m < rows[i].size(); ++m) {
            if (!rows[i][m]) continue;
            for (std::size_t x = left + m * static_cast<std::size_t>(px), end = x + static_cast<std::size_t>(px);
                 x < end; ++x)
                bits[x >> 3] |= static_cast<std::uint8_t>(0x80u >> (x & 7));
        }
        for (int y = 1; y < rowPx; ++y) line[static_cast<std::size_t>(y) * stride] = 2;  // Up
    }

    z_stream z{};
    if (deflateInit2(&z, kPngDeflateLevel, Z_DEFLATED, kPngWindowBits, kPngMemLevel, kPngDeflateStrategy) != Z_OK)
        throw std::runtime_error("PNG encoding failed: no deflate stream");
    std::vector<std::uint8_t> idat(deflateBound(&z, static_cast<uLong>(lines.size())));
    z.next_in = lines.data();
    z.avail_in = static_cast<uInt>(lines.size());
    z.next_out = idat.data();
    z.avail_out = static_cast<uInt>(idat.size());
    const int rc = deflate(&z, Z_FINISH);
    idat.resize(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) throw std::runtime_error("PNG encoding failed: deflate");

    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    out.reserve(out.size() + 25 + 18 + 12 + idat.size() + 12);
    std::vector<std::uint8_t> header;
    Put32(header, width);
    Put32(header, height);
    header.insert(header.end(), {1, 3, 0, 0, 0});  // 1 bit, palette, deflate, no filter set, no interlace
    AppendChunk(out, "IHDR", header.data(), header.size());
    const std::uint8_t palette[] = {255, 255, 255, 0, 0, 0};
    AppendChunk(out, "PLTE", palette, sizeof palette);
    AppendChunk(out, "IDAT", idat.data(), idat.size());
    AppendChunk(out, "IEND", nullptr, 0);
    return out;
#endif
}

std::string EncodeSvg(const std::vector<ModuleRow>& rows, const ImageOptions& options)
{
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
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + w + "\" height=\"" + h +
           "\" viewBox=\"0 0 " + vw + " " + vh + "\" shape-rendering=\"crispEdges\">\n";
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

void WritePng(const std::string& path, const std::vector<ModuleRow>& rows, const ImageOptions& options)
{
    const std::vector<std::uint8_t> png = EncodePng(rows, options);
    WriteFile(path, reinterpret_cast<const char*>(png.data()), png.size());
}

void WriteSvg(const std::string& path, const std::vector<ModuleRow>& rows, const ImageOptions& options)
{
    const std::string svg = EncodeSvg(rows, options);
    WriteFile(path, svg.data(), svg.size());
}

}  // namespace glyphcoder
