// A real reader (zxing-cpp) decodes the drawn symbols back to exactly the bytes encoded.
#include <gtest/gtest.h>

#include "pdf417readback.h"

#include <random>
#include <string>

#include "encoder/pdf417.h"
#include "module_image.h"
#include "test_util.h"

namespace glyphcoder {
namespace {

using test::Bytes;

struct Decoded {
    bool ok = false;
    std::string bytes;
    std::string error;
};

Decoded Decode(const test::LumImage& img)
{
    // The content before any character-set conversion, byte for byte what the symbol carries
    // (text compaction as ASCII, byte compaction as the bytes themselves).
    const readback::Reading r = readback::ReadOne({img.pixels.data(), img.width, img.height, 0});
    return {r.ok, r.bytes, r.error};
}

// Encodes the bytes, draws the code string and decodes it; reports the first difference.
::testing::AssertionResult RoundTrips(const std::string& bytes, std::int16_t level = -1, std::int16_t columns = 5,
                                      Compaction compaction = Compaction::Standard)
{
    std::int16_t code = 0;
    const std::int16_t askedLevel = level, askedColumns = columns;
    const std::u16string s = EncodePdf417Bytes(bytes, level, columns, code, compaction);
    if (code != kPdf417Ok && code != kPdf417LevelLowered)
        return ::testing::AssertionFailure() << "encoder error " << code << " for " << bytes.size() << " bytes, level "
                                             << askedLevel << ", columns " << askedColumns;
    const Decoded d = Decode(test::DrawCodeString(s));
    if (!d.ok)
        return ::testing::AssertionFailure() << "not decoded (" << d.error << "): " << bytes.size() << " bytes, level "
                                             << level << ", columns " << columns;
    if (d.bytes != bytes) {
        std::size_t i = 0;
        while (i < d.bytes.size() && i < bytes.size() && d.bytes[i] == bytes[i]) ++i;
        return ::testing::AssertionFailure()
               << "decoded " << d.bytes.size() << " bytes for " << bytes.size() << ", first difference at " << i
               << ", level " << level << ", columns " << columns;
    }
    return ::testing::AssertionSuccess();
}

std::string AllBytes()
{
    std::string s;
    for (int b = 0; b < 256; ++b) s.push_back(static_cast<char>(b));
    return s;
}

TEST(Decode, TextsThroughEveryModeSwitch)
{
    const std::string cyr = ToCodePageBytes(u"Съешь же ещё этих мягких французских булок", 1251);
    const std::vector<std::string> texts = {
        "PDF417",
        "A",
        "a",
        "0",
        "Hello, World! lower UPPER Mixed 12 #&+%=^ punct ;<>@[\\]_`~!\"|()?{}'",
        "aB aAb ab;cd ab,cd A;<B a;<b a1b 1A abCD a#",  // shifts and latches of every sub-mode
        "Tab\tand\r\nline\nends\r",
        // numeric runs at each threshold, first, inner and last, beside text and bytes
        "1234567AB",
        "12345678AB",
        "AB123456",
        "AB1234567",
        "AB1234567CD",
        "AB12345678CD",
        Bytes({192}) + "1234" + Bytes({193}),
        Bytes({192}) + "123" + Bytes({193}),
        "AB1234" + Bytes({192}),
        "AB12345" + Bytes({192}),
        Bytes({192}) + "1AB",
        "1" + Bytes({192}),
        Bytes({192}) + "1",
        std::string(44, '9'),
        std::string(45, '9'),
        std::string(88, '0'),
        std::string(100, '5'),
        "000213298174000",
        // one-byte shifts and byte runs of every length mod 6 (901 and 924)
        Bytes({65, 66, 192, 67, 68}),
        Bytes({65, 192}),
        Bytes({192, 65, 66, 193}),
        Bytes({192, 65, 66, 67, 68, 193}),
        Bytes({192, 49, 65, 193}),
        std::string(2, '\xC8'),
        std::string(5, '\xC8'),
        std::string(6, '\xC8'),
        std::string(7, '\xC8'),
        std::string(12, '\xC8'),
        std::string(13, '\xFF'),
        std::string(6, '\0'),
        Bytes({0, 0, 0, 0, 0, 5}),
        cyr,
        "Артикул 12345, партия 00017: цена 99,50 руб.",
        Bytes({1, 2, 3, 27, 31, 127, 128, 255}),
        AllBytes(),
        AllBytes() + AllBytes() + AllBytes() + AllBytes(),
    };
    for (const std::string& t : texts) EXPECT_TRUE(RoundTrips(t, -1, 12)) << "text of " << t.size();
    // Cyrillic through the UTF-16 entry with the default code page
    EXPECT_TRUE(RoundTrips(ToCodePageBytes(u"Привет мир", 1251)));
}

TEST(Decode, LevelsColumnsAndSizes)
{
    std::string text;
    for (int i = 0; i < 1000; ++i) text.push_back(static_cast<char>(i * 7 % 256));
    for (int level = 0; level <= 8; ++level)
        EXPECT_TRUE(RoundTrips("Level test 123456789", static_cast<std::int16_t>(level), 10));
    for (const int columns : {1, 2, 3, 7, 16, 29, 30})
        EXPECT_TRUE(RoundTrips("Columns 0123456789 " + Bytes({200, 201}), static_cast<std::int16_t>(-1),
                               static_cast<std::int16_t>(columns)));
    EXPECT_TRUE(RoundTrips(text, -1, 20));
    EXPECT_TRUE(RoundTrips(std::string(770, 'A'), -1, 5));   // 90 rows
    EXPECT_TRUE(RoundTrips(std::string(1848, 'A'), 0, 29));  // 928 codewords
    EXPECT_TRUE(RoundTrips(std::string(20, 'A'), 9, 30));    // level lowered to 8
}

// Random texts built from runs that favour each mode, so the segment rules meet every
// neighbourhood; the generator starts from a fixed state so every run checks the same texts.
// Up to maxRuns runs of capitals, small letters, digits, punctuation, Cyrillic or any bytes,
// one run in four up to longRun characters long, the others up to shortRun.
template <class Pick> std::string MixedRuns(Pick& pick, int maxRuns, int longRun, int shortRun)
{
    const std::string punct = " !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~\t\r\n";
    std::string text;
    const int runs = pick(1, maxRuns);
    for (int r = 0; r < runs; ++r) {
        const int len = pick(1, pick(0, 3) == 0 ? longRun : shortRun);
        const int kind = pick(0, 5);
        for (int i = 0; i < len; ++i) {
            switch (kind) {
            case 0: text.push_back(static_cast<char>('A' + pick(0, 25))); break;
            case 1: text.push_back(static_cast<char>('a' + pick(0, 25))); break;
            case 2: text.push_back(static_cast<char>('0' + pick(0, 9))); break;
            case 3: text.push_back(punct[static_cast<std::size_t>(pick(0, 35))]); break;
            case 4: text.push_back(static_cast<char>(pick(192, 255))); break;
            default: text.push_back(static_cast<char>(pick(0, 255))); break;
            }
        }
    }
    return text;
}

TEST(Decode, PseudoRandomTexts)
{
    std::mt19937 gen(20240417);
    auto pick = [&gen](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
    int checked = 0;
    for (int round = 0; round < 500; ++round) {
        const std::string text = MixedRuns(pick, 12, 60, 9);
        const auto level = static_cast<std::int16_t>(pick(0, 3) == 0 ? pick(0, 6) : -1);
        const auto columns = static_cast<std::int16_t>(pick(0, 2) == 0 ? pick(0, 30) : 5);
        std::int16_t l = level, c = columns, code = 0;
        Symbol symbol;
        const std::int16_t result = EncodeSymbol(text, l, c, symbol);
        if (result != kPdf417Ok && result != kPdf417LevelLowered) continue;  // too big: skip
        ASSERT_TRUE(RoundTrips(text, level, columns)) << "round " << round;
        ++checked;
        (void)code;
    }
    EXPECT_GT(checked, 400);
}

// The minimal compaction mixes modes and sub-modes in ways the standard rules never do: text
// that shifts single bytes and carries on in its sub-mode, byte runs cut at any length,
// digit runs of any length. Every such symbol must read back, and it is never larger.
TEST(Decode, MinimalCompactionMixedInputs)
{
    const std::string cyr = ToCodePageBytes(u"Накладная 13272 Цена 41061, НДС 20%", 1251);
    const std::vector<std::string> inputs = {
        "PDF417",
        "a",
        "0",
        "00",
        "000000000000000",  // a lone character in every mode
        "AB1234567CD",
        "ab1234567890123456cd",
        "aAb aB a;<b ab;cd A;<B a1b",             // shifts and latches of every sub-mode
        Bytes({65, 66, 192, 67, 68}),             // one byte in text: 913 and back to Alpha without a latch
        Bytes({97, 98, 192, 99, 100}),            // the same in Lower: Lower must still hold after it
        Bytes({97, 192, 98, 193, 99, 194, 100}),  // shifted bytes between single text values
        Bytes({192, 193, 49, 50, 51, 52, 194}),
        Bytes({49, 192}),                            // a digit, then a byte
        Bytes({49, 50, 51, 192, 65}),                // 913 is not allowed after digits
        Bytes({192, 193, 194, 195, 196, 197}),       // six bytes: 924
        Bytes({192, 193, 194, 195, 196, 197, 198}),  // seven bytes: 901
        cyr,
        cyr + "0104600439931256" + cyr,
        "Tab\tand\r\nline\nends\r",
        std::string(200, '7') + "x" + std::string(100, '8'),  // digit groups of 44 across text
        AllBytes(),
    };
    for (const std::string& in : inputs) {
        EXPECT_TRUE(RoundTrips(in, -1, 12, Compaction::Minimal)) << "input of " << in.size();
        EXPECT_LE(MinimalDataCodewords(in).size(), test::DataCodewords(in).size()) << in;
    }
}

// Inputs on which the minimal compaction once needed a codeword more than zint 2.16's minimal
// encodation (counted by the peer benchmark). Each must now take the fewest codewords (the
// reader-side search in minimal_test.cpp agrees) and read back.
TEST(Decode, MinimalCompactionWhereAnotherEncoderWasSmaller)
{
    const struct {
        std::string input;
        std::size_t fewest;
    } cases[] = {
        // "ABC", the pad value, 913 and the byte, "DE": the byte shift after an odd number of
        // text values (was 6; zint 5).
        {Bytes({65, 66, 67, 192, 68, 69}), 5},
        // In Punctuation the pad value is the latch to Alpha: "Z", latch, ";<>@", pad, 913,
        // "ZZ" in Alpha (was 8; zint 7).
        {"Z;<>@" + Bytes({192}) + "ZZ", 7},
        // Latch to Mixed before the shifted byte, where it also evens the values: "A", ml,
        // 913 GS, "9&" (was 5; zint 5).
        {Bytes({65, 29, 57, 38}), 4},
        // Latch to Mixed, then the shift to Punctuation for one character: the shift comes
        // after the latch at the same position (was 9; zint 9).
        {",;Z" + Bytes({192}) + " &&&&^", 8},
        // A marking code from the benchmark's random corpus: Lower, ml, ps '"', 913 GS, then
        // "93" still in Mixed (was 39; zint 38).
        {"21?yMpG:Fcs" + Bytes({29}) + "17626218018598825134338017395542214jqbtug\"" + Bytes({29}) + "93,GTNO1c", 38},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MinimalDataCodewords(c.input).size(), c.fewest) << c.input;
        EXPECT_TRUE(RoundTrips(c.input, -1, 5, Compaction::Minimal)) << c.input;
    }
}

TEST(Decode, MinimalCompactionPseudoRandom)
{
    std::mt19937 gen(417);
    auto pick = [&gen](int lo, int hi) { return lo + static_cast<int>(gen() % static_cast<unsigned>(hi - lo + 1)); };
    for (int round = 0; round < 300; ++round) {
        const std::string text = MixedRuns(pick, 10, 40, 7);
        ASSERT_TRUE(RoundTrips(text, -1, 0, Compaction::Minimal)) << "round " << round;
        EXPECT_LE(MinimalDataCodewords(text).size(), test::DataCodewords(text).size()) << "round " << round;
    }
}

}  // namespace
}  // namespace glyphcoder
