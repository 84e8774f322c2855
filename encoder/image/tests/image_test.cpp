// Geometry of the pictures: every module lands on whole pixels, in PNG and SVG alike.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <random>

#include <unistd.h>

#include "encoder/image/image.h"
#include "picture_reader.h"

namespace glyphcoder {
namespace {

using testing::RasterizeSvg;
using testing::ReadPng;

// A ragged little pattern with bars at both edges and runs of every length up to 4.
std::vector<ModuleRow> SamplePattern()
{
    // The first row has runs of 1, 1, 2, 2, 3, 3 and 4 modules; the last two rows are one unbroken
    // bar and no bar at all. The size of 16 by 4 modules is built into the numbers the Svg tests
    // expect, so change them together.
    return {
        {1, 0, 1, 1, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1},
        {0, 1, 0, 0, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1},
        {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
}

// The fixed salt makes the pattern repeatable. Rows all get the same width, which the drawing
// functions require.
std::vector<ModuleRow> RandomPattern(int rows, int width, unsigned salt)
{
    std::mt19937 gen(salt);
    std::vector<ModuleRow> out(rows, ModuleRow(width));
    for (auto& row : out)
        for (auto& m : row) m = gen() & 1;
    return out;
}

// What the picture must look like, pixel by pixel, worked out independently of the drawing.
void ExpectExact(const Raster& r, const std::vector<ModuleRow>& rows, const ImageOptions& o, int px)
{
    // Needs at least one row, since the width is taken from rows[0]. For SamplePattern and default
    // options the picture is (16 + 4) * 2 = 40 by (4 * 3 + 4) * 2 = 32 pixels.
    const int w = static_cast<int>(rows[0].size());
    ASSERT_EQ(r.width, (w + 2 * o.quiet_zone) * px);
    ASSERT_EQ(r.height, (static_cast<int>(rows.size()) * o.row_height + 2 * o.quiet_zone) * px);
    for (int y = 0; y < r.height; ++y) {
        for (int x = 0; x < r.width; ++x) {
            // Pixel to module, counted from the first module inside the quiet zone. With px 2 and
            // a quiet zone of 2, x = 3 gives 1 - 2 = -1, still margin, and x = 4 gives 0, the
            // first module. Dividing before subtracting matters: integer division rounds toward
            // zero, so a negative offset divided afterwards could land on module 0.
            const int mx = x / px - o.quiet_zone;
            const int my = y / px - o.quiet_zone;
            const bool inside = mx >= 0 && mx < w && my >= 0 && my < static_cast<int>(rows.size()) * o.row_height;
            // inside is tested first, which keeps margin pixels from indexing rows. my counts
            // module heights, so with row_height 3 the values 0 to 2 belong to row 0 and 3 to 5 to
            // row 1.
            const bool bar = inside && rows[my / o.row_height][mx] == 1;
            // ASSERT leaves at the first wrong pixel, so a shifted picture gives one message and
            // not thousands.
            ASSERT_EQ(r.At(x, y), bar ? 0 : 255) << "pixel " << x << "," << y;
        }
    }
}

// The drawing options that shape the pixels, without module_mm, which changes only the printed
// size of an SVG.
struct Geometry {
    int module_px, row_height, quiet_zone;
};

class PictureGeometry : public ::testing::TestWithParam<Geometry> {};

TEST_P(PictureGeometry, RasterPngAndSvgDrawEveryModuleOnWholePixels)
{
    const Geometry g = GetParam();
    ImageOptions o;
    o.module_px = g.module_px;
    o.row_height = g.row_height;
    o.quiet_zone = g.quiet_zone;
    // 103 modules is the width 17c + 69 of a symbol with c = 2. It is not a multiple of 8, so at
    // one pixel per module and no margin a PNG row ends in a partly filled byte.
    for (const auto& rows : {SamplePattern(), RandomPattern(7, 103, 7)}) {
        SCOPED_TRACE(rows[0].size());
        // A failed ASSERT inside ExpectExact returns from that helper only, so the other two
        // formats are still checked. The trace tells the patterns apart by their width.
        ExpectExact(RasterizeModules(rows, o), rows, o, g.module_px);
        ExpectExact(ReadPng(EncodePng(rows, o)), rows, o, g.module_px);
        // The SVG's view box counts modules; drawn at module_px per unit it is the same picture.
        ExpectExact(RasterizeSvg(EncodeSvg(rows, o), g.module_px), rows, o, g.module_px);
    }
}

INSTANTIATE_TEST_SUITE_P(Options, PictureGeometry,
                         ::testing::Values(Geometry{2, 3, 2},  // the defaults
                                           Geometry{1, 1, 0}, Geometry{1, 3, 2}, Geometry{3, 4, 1}, Geometry{5, 2, 7}),
                         [](const auto& info) {
                             const Geometry& g = info.param;
                             // Gives names such as px2_rows3_quiet2. They must stay distinct, so
                             // two entries with the same three values would clash.
                             return "px" + std::to_string(g.module_px) + "_rows" + std::to_string(g.row_height) +
                                    "_quiet" + std::to_string(g.quiet_zone);
                         });

TEST(Png, IsAOneBitPaletteImage)
{
    const std::vector<std::uint8_t> png = EncodePng(SamplePattern());
    // 33 bytes are the signature (8) and the whole IHDR chunk: length 4, type 4, data 13 and CRC
    // 4. It is an ASSERT because the lines below index up to byte 25.
    ASSERT_GT(png.size(), 33u);
    const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    EXPECT_TRUE(std::equal(std::begin(signature), std::end(signature), png.begin()));
    // IHDR follows the signature: length, "IHDR", width, height, bit depth, colour type.
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    // Signature, length, type, width and height take 8 + 4 + 4 + 4 + 4 = 24 bytes, so the bit
    // depth is at index 24.
    EXPECT_EQ(png[24], 1) << "bit depth";
    EXPECT_EQ(png[25], 3) << "colour type (palette)";
}

TEST(Svg, SizeIsInPixelsOrInMillimetres)
{
    ImageOptions o;  // 16 + 4 modules wide, 4 * 3 + 4 high
    testing::SvgInfo info;
    // Only the attributes matter here, so scale 1 keeps the raster small. With 2 pixels per
    // module, 20 by 16 units give 40 by 32.
    RasterizeSvg(EncodeSvg(SamplePattern(), o), 1, &info);
    EXPECT_EQ(info.view_width, 20);
    EXPECT_EQ(info.view_height, 16);
    EXPECT_EQ(info.width, "40");
    EXPECT_EQ(info.height, "32");

    // 20 * 0.33 = 6.6 and 16 * 0.33 = 5.28. The attributes are compared as text, so binary
    // rounding digits or trailing zeros would fail.
    o.module_mm = 0.33;
    RasterizeSvg(EncodeSvg(SamplePattern(), o), 1, &info);
    EXPECT_EQ(info.width, "6.6mm");
    EXPECT_EQ(info.height, "5.28mm");
    EXPECT_EQ(info.view_width, 20) << "the view box does not depend on the printed size";
}

TEST(Svg, NumbersDoNotFollowTheLocale)
{
    // A program that switched LC_NUMERIC to a decimal comma must still write "0.5mm".
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the string that the pointer refers to.
    const std::string saved = previous ? previous : "C";
    // The second locale is tried only when the first does not load; whichever loads stays active
    // for the encoding below.
    if (!std::setlocale(LC_NUMERIC, "ru_RU.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        // The build generates such a locale for its own run of this case, which must not skip.
        if (std::getenv("IMAGE_TEST_REQUIRE_COMMA_LOCALE")) FAIL() << "the generated locale did not load";
        GTEST_SKIP() << "no locale with a decimal comma installed";
    }
    ImageOptions o;
    o.module_mm = 0.25;
    const std::string svg = EncodeSvg(SamplePattern(), o);
    // The locale belongs to the whole process, so it is put back before the checks and later tests
    // do not inherit it.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_NE(svg.find("width=\"5mm\""), std::string::npos) << svg.substr(0, 200);
    EXPECT_NE(svg.find("height=\"4mm\""), std::string::npos);
}

TEST(Picture, RejectsWhatIsNotASymbolOrAnOptionOutOfRange)
{
    const auto good = SamplePattern();
    auto ragged = good;
    ragged[2].pop_back();
    auto notBinary = good;
    notBinary[1][3] = 2;
    // Each case breaks one thing and leaves the rest valid, so the exception can be tied to it.
    // Empty braces for the options mean the defaults; otherwise the order is module_px,
    // row_height, quiet_zone, module_mm. The NaN case matters because comparisons with NaN are
    // false, so a check of the form "below minimum or above maximum" would let it through.
    const struct {
        const char* what;
        std::vector<ModuleRow> rows;
        ImageOptions options;
    } cases[] = {
        {"no rows", {}, {}},
        {"empty row", {ModuleRow{}}, {}},
        {"ragged rows", ragged, {}},
        {"module value 2", notBinary, {}},
        {"too many modules", {ModuleRow(5000, 1)}, {}},
        {"module_px 0", good, {0, 3, 2, 0}},
        {"module_px 101", good, {101, 3, 2, 0}},
        {"row_height 0", good, {2, 0, 2, 0}},
        {"quiet_zone -1", good, {2, 3, -1, 0}},
        {"quiet_zone 101", good, {2, 3, 101, 0}},
        {"module_mm 0.01", good, {2, 3, 2, 0.01}},
        {"module_mm negative", good, {2, 3, 2, -0.3}},
        {"module_mm NaN", good, {2, 3, 2, std::numeric_limits<double>::quiet_NaN()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All three functions must refuse the same input, so a bad module_mm is an error even for
        // the raster and the PNG, which do not use it.
        EXPECT_THROW(RasterizeModules(c.rows, c.options), std::invalid_argument);
        EXPECT_THROW(EncodePng(c.rows, c.options), std::invalid_argument);
        EXPECT_THROW(EncodeSvg(c.rows, c.options), std::invalid_argument);
    }
}

TEST(Picture, WritesFilesAndNamesAPathItCannotWrite)
{
    // The process id keeps test processes running at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("glyphcoder_image_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string png = (dir / "a.png").string(), svg = (dir / "a.svg").string();
    WritePng(png, SamplePattern());
    WriteSvg(svg, SamplePattern());
    // The options are the defaults, so the pixel size passed here has to equal the default
    // module_px of 2.
    ExpectExact(testing::ReadPngFile(png), SamplePattern(), {}, 2);
    EXPECT_EQ(testing::ReadTextFile(svg), EncodeSvg(SamplePattern()));

    // The directory "missing" is not created, so the file cannot be opened.
    const std::string bad = (dir / "missing" / "b.png").string();
    // Caught by hand, as EXPECT_THROW would check the type but not that the message holds the
    // path.
    try {
        WritePng(bad, SamplePattern());
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << e.what();
    }
    EXPECT_THROW(WriteSvg(bad, SamplePattern()), std::runtime_error);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace glyphcoder
