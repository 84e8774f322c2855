// Symbols drawn by the image library are read back by a real decoder (zxing-cpp) to the very
// bytes that were encoded.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

#include "encoder/image/image.h"
#include "encoder/modules.h"
#include "encoder/pdf417.h"
#include "picture_reader.h"

namespace glyphcoder {
namespace {

// Takes ints because values such as 192 do not fit a signed char and would be narrowing errors in
// a braced list of char. The cast keeps the low eight bits, so 192 becomes the byte 0xC0, and a 0
// is appended like any other byte.
std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

std::string ReadBenchInput(const char* name)
{
    // Binary mode keeps line ends and the cp1251 bytes as they are on disk.
    std::ifstream in(std::string(BARLOG_BENCH_DATA) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::string RandomBytes(std::size_t n, unsigned salt)
{
    // The output of mt19937 is fixed by the C++ standard, so one salt gives the same bytes on each
    // platform and a failure can be repeated.
    std::mt19937 gen(salt);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(gen() & 0xff);
    return s;
}

// A row that gives just a name and bytes runs with level -1 and 5 columns.
struct Case {
    std::string name;
    std::string bytes;
    std::int16_t level = -1;
    std::int16_t columns = 5;
};

// Texts that go through every compaction mode and its switches, plus the benchmark inputs and
// the size limits of the application's settings.
std::vector<Case> Cases()
{
    // Test names come from the position in this list, so a row added in the middle renumbers those
    // after it. In the last row, 1124 digits are 25 groups of 44 and 24 left over: 25 * 15 + 9 =
    // 384 codewords in numeric compaction. The length codeword and the numeric latch make 386 of
    // the 90 * 5 = 450 places, which leaves 64 for error correction.
    return {
        {"text and trailing digits", "PDF417"},
        {"text of 8", "AB123456"},
        {"digits stay numeric after text", "AB1234567"},
        {"leading digits become text", "1234567AB"},
        {"leading digits stay numeric", "12345678AB"},
        {"numeric only", "000213298174000"},
        {"one byte between texts", Bytes({65, 66, 192, 67, 68})},
        {"byte after one letter", Bytes({65, 192})},
        {"short text between bytes", Bytes({192, 65, 66, 193})},
        {"six bytes", Bytes({192, 65, 66, 67, 68, 193})},
        {"byte, digits, byte", Bytes({192, 193, 49, 50, 51, 52, 194})},
        {"byte, digit, text", Bytes({192, 193, 49, 65, 66})},
        {"byte alone", Bytes({192})},
        {"two Cyrillic words", Bytes({207, 240, 232, 226, 229, 242, 32, 236, 232, 240})},
        {"text sub-modes", "aAb;cd,ef A;<B a;<b a1b\t12\r\nxyz"},
        {"44 nines and one", std::string(45, '9')},
        {"control bytes", Bytes({0, 1, 2, 127, 128, 255, 10, 13, 9})},
        {"marking code (benchmark input b)", ReadBenchInput("input_b.txt")},
        {"Cyrillic with numbers (benchmark input c)", ReadBenchInput("input_c_cp1251.bin")},
        {"600 random bytes, automatic columns", RandomBytes(600, 1), -1, 0},
        {"level 0, one column", "Hello, world", 0, 1},
        {"level 8, 30 columns", "PDF417 at the highest level", 8, 30},
        {"largest symbol at 5 columns (90 rows)", std::string(1124, '7')},
    };
}

class DecodeDrawnSymbol : public ::testing::TestWithParam<Case> {};

TEST_P(DecodeDrawnSymbol, PngAndSvgReadBackToTheEncodedBytes)
{
    const Case& c = GetParam();
    std::int16_t level = c.level, columns = c.columns, error = -1;
    const std::u16string code = EncodePdf417Bytes(c.bytes, level, columns, error);
    // A lowered correction level still counts as success, because the symbol must decode to the
    // same bytes. Any other code ends the case before something is drawn.
    ASSERT_TRUE(error == kPdf417Ok || error == kPdf417LevelLowered) << "error " << error;
    const std::vector<ModuleRow> rows = CodeStringToModules(code);

    ImageOptions o;  // defaults: 2 px modules, rows 3 modules high, quiet zone 2
    // DecodePdf417 returns an optional, and nullopt is unequal to any string, so a symbol that is
    // not found fails here too, even for short inputs.
    EXPECT_EQ(testing::DecodePdf417(testing::ReadPng(EncodePng(rows, o))), c.bytes) << "PNG";
    EXPECT_EQ(testing::DecodePdf417(testing::RasterizeSvg(EncodeSvg(rows, o), o.module_px)), c.bytes) << "SVG";
}

// A gtest parameter name may hold only letters, digits and underscores. The names in Cases() have
// spaces and commas, so the index is used instead.
INSTANTIATE_TEST_SUITE_P(Texts, DecodeDrawnSymbol, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(DecodeDrawnSymbol, ReadsAtOnePixelPerModuleAndAtLargeScales)
{
    std::int16_t level = -1, columns = 5, error = 0;
    const std::string text = "0104601234567890215Ab7!kR%2x9Lq";
    const auto rows = CodeStringToModules(EncodePdf417Bytes(text, level, columns, error));
    // The values are module_px, row_height, quiet_zone and module_mm, in that order. The raster
    // goes to the decoder directly, without a PNG or SVG step between.
    for (const ImageOptions o :
         {ImageOptions{1, 3, 2, 0}, ImageOptions{1, 4, 4, 0}, ImageOptions{4, 3, 2, 0}, ImageOptions{7, 5, 3, 0}}) {
        SCOPED_TRACE(o.module_px);
        EXPECT_EQ(testing::DecodePdf417(RasterizeModules(rows, o)), text);
    }
}

}  // namespace
}  // namespace glyphcoder
