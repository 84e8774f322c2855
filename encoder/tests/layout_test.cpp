/*
 * Pins down the layout half of the encoder: picking a column count, padding the data region,
 * writing rows as font characters and expanding those characters into modules. The smaller steps
 * are checked with hand-worked numbers first, then the encode entry points run the whole path from
 * text or bytes to code string. Those entry points take level, columns and code by reference and
 * write the values they settled on back into them, so a test that calls again must reset the level
 * or use fresh variables. Failures arrive in two ways, as a numeric code with an empty string or
 * as an exception.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "encoder/modules.h"
#include "encoder/pdf417.h"
#include "test_util.h"

namespace glyphcoder {
namespace {

using test::Lines;
using test::U16;
using ::testing::ElementsAreArray;

TEST(ChooseColumnCount, AutomaticRangesAndClamping)
{
    // (first T, last T, columns) of the automatic formula
    const std::vector<std::tuple<int, int, int>> ranges = {
        {4, 34, 1}, {35, 65, 2}, {66, 102, 3}, {103, 147, 4}, {148, 198, 5}};
    // T counts the length descriptor, the data and the error correction together. The ranges join
    // without gaps from 4 to 198, so a step that moves by one is caught; zero and negative
    // requests both mean automatic.
    for (const auto& [first, last, columns] : ranges)
        for (int t = first; t <= last; ++t) {
            EXPECT_EQ(ChooseColumnCount(0, static_cast<std::int16_t>(t)), columns) << t;
            EXPECT_EQ(ChooseColumnCount(-7, static_cast<std::int16_t>(t)), columns) << t;
        }
    EXPECT_EQ(ChooseColumnCount(0, 928), 14);
    EXPECT_EQ(ChooseColumnCount(0, 3658), 30);
    EXPECT_EQ(ChooseColumnCount(0, 3659), 30);
    EXPECT_EQ(ChooseColumnCount(0, 32767), 30);
    // A count from 1 to 30 is kept whatever T is: 900 codewords in 5 columns would need 180 rows,
    // and the limit of 90 is not enforced here. Larger requests become 30.
    EXPECT_EQ(ChooseColumnCount(5, 900), 5);
    EXPECT_EQ(ChooseColumnCount(30, 12), 30);
    EXPECT_EQ(ChooseColumnCount(31, 12), 30);
    EXPECT_EQ(ChooseColumnCount(32767, 12), 30);
}

// The descriptor counts itself, the data and the pads but not the error correction. With one data
// codeword at level 2, T = 1 + 1 + 8 = 10 would fill two rows of 5; the minimum of three rows
// gives 15 places, hence 5 pads and a descriptor of 15 - 8 = 7.
TEST(CompleteDataRegion, PadsToWholeRowsAndAtLeastThree)
{
    // one data codeword, level 2, 5 columns: T = 10, five pads, descriptor 7
    EXPECT_THAT(CompleteDataRegion({42}, 2, 5), ElementsAreArray({7, 42, 900, 900, 900, 900, 900}));
    EXPECT_THAT(CompleteDataRegion({1, 2, 3}, 2, 5), ElementsAreArray({7, 1, 2, 3, 900, 900, 900}));
    // T = 20 is four whole rows of 5: no pads
    const Codewords eleven(11, 5);
    EXPECT_EQ(CompleteDataRegion(eleven, 2, 5).size(), 12u);
    EXPECT_EQ(CompleteDataRegion(eleven, 2, 5)[0], 12);
    // T = 21: four pads fill the fifth row
    const Codewords twelve(12, 5);
    EXPECT_EQ(CompleteDataRegion(twelve, 2, 5)[0], 17);
}

// A row is "+*", then three-character groups joined by "*", then "*-". The seven groups are the
// left row indicator, five codewords and the right row indicator. Line ends are left out, so the
// tests add or check them separately.
const char* const kWorkedExample[] = {
    "+*urA*uls*xfs*ypy*unk*Blm*xdw*-",
    "+*xcc*jus*jus*yrj*thA*dzb*ypk*-",
    "+*uny*Dvg*tpy*gBb*bpA*biy*eDs*-",
};

TEST(BuildCodeString, WorkedThreeRowExample)
{
    // Seven data-region codewords and the eight of level 2 make 15, exactly three rows of 5.
    Codewords seq{7, 1, 2, 3, 900, 900, 900};
    const Codewords ec = ComputeErrorCorrection(seq, 2);
    seq.insert(seq.end(), ec.begin(), ec.end());
    const std::u16string s = BuildCodeString(seq, 2, 5);
    std::u16string expected;
    for (const char* line : kWorkedExample) expected += U16(line) + u"\r\n";
    EXPECT_EQ(s, expected);
}

TEST(EncodePdf417, WorkedThreeRowExampleFromText)
{
    // "ABACAD" compacts to the data codewords 1, 2, 3
    std::int16_t level = -1, columns = 5, code = 99;
    // Text values pair up as 30 * first + second with A = 0, so AB, AC and AD give 1, 2 and 3. The
    // starting code of 99 shows that success really writes 0.
    const std::u16string s = EncodePdf417(u"ABACAD", level, columns, code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(level, 2);
    EXPECT_EQ(columns, 5);
    EXPECT_THAT(Lines(s), ElementsAreArray({U16(kWorkedExample[0]), U16(kWorkedExample[1]), U16(kWorkedExample[2])}));
    EXPECT_EQ(s.substr(s.size() - 2), u"\r\n");
}

// Every argument that BuildCodeString cannot turn into a symbol is refused before anything is
// written; a codeword above 928 is found wherever it sits in the sequence.
TEST(BuildCodeString, RefusesWhatIsNoSymbol)
{
    // 928 is the highest codeword value, and 15 of them make three whole rows. Only values and
    // shape matter here; the sequence need not carry a true descriptor or error correction.
    const Codewords fine(15, 928);
    EXPECT_NO_THROW(BuildCodeString(fine, 2, 5));
    for (std::size_t place : {std::size_t{0}, std::size_t{7}, std::size_t{14}}) {
        Codewords bad = fine;
        bad[place] = 929;
        EXPECT_THROW(BuildCodeString(bad, 2, 5), std::invalid_argument) << "at " << place;
        bad[place] = 0xFFFF;  // also above every signed 16-bit value
        EXPECT_THROW(BuildCodeString(bad, 2, 5), std::invalid_argument) << "at " << place;
    }
    EXPECT_THROW(BuildCodeString(fine, 2, 0), std::invalid_argument);
    // ChooseColumnCount would turn 31 into 30, but at this stage the count is final and is
    // refused.
    EXPECT_THROW(BuildCodeString(Codewords(31, 0), 2, 31), std::invalid_argument);
    EXPECT_THROW(BuildCodeString(fine, 9, 5), std::out_of_range);
    EXPECT_THROW(BuildCodeString(Codewords(14, 0), 2, 5), std::invalid_argument);  // a part row
    EXPECT_THROW(BuildCodeString(Codewords{}, 2, 5), std::invalid_argument);
    EXPECT_THROW(BuildCodeString(Codewords(91, 0), 2, 1), std::invalid_argument);  // 91 rows
}

// The left and right row indicator of each line, as codewords.
std::pair<int, int> RowIndicators(const std::u16string& line, int row)
{
    // Finds a codeword by trying all 929 glyph groups of the row's cluster. The cluster repeats
    // every three rows, so the same characters searched under the wrong row number would not give
    // the right value; -1 means no match.
    auto decode = [row](std::u16string_view group) {
        for (int w = 0; w <= 928; ++w) {
            const std::string_view g = GlyphGroup(row % 3, w);
            if (std::equal(g.begin(), g.end(), group.begin())) return w;
        }
        return -1;
    };
    const std::u16string_view v(line);
    return {decode(v.substr(2, 3)), decode(v.substr(v.size() - 5, 3))};
}

TEST(BuildCodeString, RowIndicatorsOfNineRows)
{
    // 33 data codewords at level 2 and 5 columns: T = 42, 45 places, 9 rows
    std::int16_t level = -1, columns = 5, code = 0;
    const auto lines = Lines(EncodePdf417(U16(std::string(66, 'A')), level, columns, code));
    ASSERT_EQ(lines.size(), 9u);
    // Each indicator is 30 * (row / 3) plus one of three values: (9 - 1) / 3 = 2 for the row
    // count, 3 * 2 + (9 - 1) % 3 = 8 for level and row remainder, and 5 - 1 = 4 for the columns.
    // Row 8 therefore has 60 + 4 on the left and 60 + 8 on the right.
    const std::vector<std::pair<int, int>> expected = {{2, 4},   {8, 2},   {4, 8},   {32, 34}, {38, 32},
                                                       {34, 38}, {62, 64}, {68, 62}, {64, 68}};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(RowIndicators(lines[i], i), expected[i]) << "row " << i;
}

// The plain level and columns are what is asked for; the Out fields are what the references must
// hold after the call, on failure too.
struct EncodeCase {
    std::string name;
    std::string bytes;
    int level, columns;
    int code, levelOut, columnsOut, rows;  // rows 0: no code string
};

TEST(EncodePdf417Bytes, LimitsAndErrorCodes)
{
    // Code 2 means more than 928 places, 3 more than 90 rows, 10 a lowered level. For example, 770
    // letters give 385 codewords, and 385 + 1 + 64 = 450 fills 90 rows of 5; one codeword more
    // needs a 91st row. Where a lowered level still leaves too many rows, 3 replaces 10.
    const std::vector<EncodeCase> cases = {
        {"one codeword pads to 3 rows", "A", -1, 5, 0, 2, 5, 3},
        {"columns 31 works as 30", "ABACAD", -1, 31, 0, 2, 30, 3},
        {"columns 0 with T = 12", "ABACAD", -1, 0, 0, 2, 1, 12},
        {"one column: 73 codewords make 90 rows", std::string(146, 'A'), -1, 1, 0, 3, 1, 90},
        {"one column: 74 codewords make 91 rows", std::string(148, 'A'), -1, 1, 3, 3, 1, 0},
        {"385 codewords at 5 columns: 90 rows", std::string(770, 'A'), -1, 5, 0, 5, 5, 90},
        {"386 codewords at 5 columns: 91 rows", std::string(772, 'A'), -1, 5, 3, 5, 5, 0},
        {"level 9 lowered to 8", std::string(20, 'A'), 9, 30, 10, 8, 30, 18},
        {"level 9 lowered, then too many rows", std::string(20, 'A'), 9, 5, 3, 8, 5, 0},
        {"level 1 lowered to 0 does not fit", std::string(1848, 'A'), 1, 29, 2, 0, 29, 0},
        {"level 0 fits 928 places", std::string(1848, 'A'), 0, 29, 0, 0, 29, 32},
        {"level 0 at 28 columns needs 952", std::string(1848, 'A'), 0, 28, 2, 0, 28, 0},
        {"long digit text: too many codewords", std::string(32766, '7'), -1, 5, 2, 0, 5, 0},
    };
    for (const auto& c : cases) {
        std::int16_t level = static_cast<std::int16_t>(c.level);
        std::int16_t columns = static_cast<std::int16_t>(c.columns);
        std::int16_t code = 77;
        const std::u16string s = EncodePdf417Bytes(c.bytes, level, columns, code);
        EXPECT_EQ(code, c.code) << c.name;
        EXPECT_EQ(level, c.levelOut) << c.name;
        EXPECT_EQ(columns, c.columnsOut) << c.name;
        if (c.rows == 0) {
            EXPECT_TRUE(s.empty()) << c.name;
        } else {
            const auto lines = Lines(s);
            EXPECT_EQ(lines.size(), static_cast<std::size_t>(c.rows)) << c.name;
            // A line has 2 characters of "+*", 4 for each of the columns + 2 groups with its "*",
            // then "-", CR and LF: 4c + 13, or 33 for 5 columns.
            EXPECT_EQ(s.size(), static_cast<std::size_t>(c.rows * (4 * c.columnsOut + 13))) << c.name;
        }
    }
}

TEST(EncodePdf417, EmptyTextChangesNothingElse)
{
    // 77 columns would come back as 30 if encoding went any further, so the unchanged value proves
    // the early return.
    std::int16_t level = 4, columns = 77, code = 5;
    EXPECT_TRUE(EncodePdf417(u"", level, columns, code).empty());
    EXPECT_EQ(code, 1);
    EXPECT_EQ(level, 4);
    EXPECT_EQ(columns, 77);
}

TEST(EncodePdf417, OverflowFailsTheCallAndLeavesTheCodeAtZero)
{
    struct Case {
        std::u16string text;
        std::int16_t level;
    };
    // The limits are sharp: 32,767 digits overflow, while 32,766 in the byte entry test above
    // still return code 2.
    const std::vector<Case> cases = {
        {std::u16string(32767, u'1'), -1},  // position counter
        {std::u16string(40000, u'x'), -1},
        {[] {  // 32,769 UTF-16 units that fold into 21,846 bytes of the code page
             std::u16string t;
             for (int i = 0; i < 10923; ++i) t += u"\U0001F600\u0416";
             return t;
         }(),
         -1},
        {u"PDF417", 14},  // 2^15 error-correction codewords
        {u"PDF417", 255},
        {std::u16string(16383, u'A'), -1},  // text value sequence of 16,384
    };
    for (const auto& c : cases) {
        std::int16_t level = c.level, columns = 5, code = 42;
        EXPECT_THROW(EncodePdf417(c.text, level, columns, code), Pdf417Overflow)
            << c.text.size() << " level " << c.level;
        // The code is reset before the overflow, so 0 alone does not mean success; the exception
        // is the only sign of this failure.
        EXPECT_EQ(code, 0);
    }
}

TEST(EncodePdf417, TheCallersReadingGetsTheCheckedTextAndGivesTheBytes)
{
    // The caller's reading stands in for a table: its bytes are what is encoded.
    int calls = 0;
    const TextToBytes reading = [&](std::u16string_view text) {
        ++calls;
        return ToCodePageBytes(text, 866);
    };
    std::int16_t level = -1, columns = 5, code = 42;
    const std::u16string byReading = EncodePdf417(u"Привет 866", level, columns, code, reading);
    std::int16_t level2 = -1, columns2 = 5, code2 = 0;
    // Separate variables are needed because the first call has already replaced its -1 with the
    // chosen level.
    EXPECT_EQ(byReading, EncodePdf417(u"Привет 866", level2, columns2, code2, 866));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(calls, 1);

    // The text is checked before the reading sees it: an empty one is error 1, a too long one
    // overflows, and neither reaches the reading.
    level = 4, columns = 77, code = 5;
    EXPECT_TRUE(EncodePdf417(u"", level, columns, code, reading).empty());
    EXPECT_EQ(code, 1);
    EXPECT_EQ(level, 4);
    EXPECT_THROW(EncodePdf417(std::u16string(40000, u'x'), level, columns, code, reading), Pdf417Overflow);
    EXPECT_EQ(calls, 1);
}

TEST(EncodePdf417, ReadsTheTextInTheChosenCodePage)
{
    // Cyrillic of Windows-1251 as bytes 192..255; the same words in code page 866 differ
    const std::u16string text = u"Привет мир";
    std::int16_t level = -1, columns = 5, code = 0;
    const std::u16string s1251 = EncodePdf417(text, level, columns, code);
    EXPECT_EQ(code, 0);
    // Back to automatic, since the call above stored its chosen level here.
    level = -1;
    const std::u16string bytes1251 = EncodePdf417Bytes(ToCodePageBytes(text, 1251), level, columns, code);
    EXPECT_EQ(s1251, bytes1251);
    level = -1;
    EXPECT_NE(EncodePdf417(text, level, columns, code, 866), s1251);
    // 65001 is the UTF-8 code page, which is not accepted as a symbol's byte encoding.
    EXPECT_THROW(EncodePdf417(text, level, columns, code, 65001), std::invalid_argument);
}

TEST(EncodeSymbol, SequenceIsRowsTimesColumns)
{
    std::int16_t level = -1, columns = 5;
    Symbol symbol;
    ASSERT_EQ(EncodeSymbol("PDF417", level, columns, symbol), 0);
    EXPECT_EQ(symbol.rows, 3);
    EXPECT_EQ(symbol.columns, 5);
    EXPECT_EQ(symbol.level, 2);
    // P and D give 15 * 30 + 3 = 453; F and the latch to Mixed give 5 * 30 + 28 = 178; 4 and 1
    // give 121; 7 and a filler value of 29 give 239. The eight codewords after these seven are
    // error correction.
    EXPECT_THAT(std::vector<std::uint16_t>(symbol.sequence.begin(), symbol.sequence.begin() + 7),
                ElementsAreArray({7, 453, 178, 121, 239, 900, 900}));
    EXPECT_EQ(symbol.sequence.size(), 15u);
}

TEST(CodeStringToModules, EveryLineDraws17cPlus69Modules)
{
    for (const int columns : {1, 5, 30}) {
        std::int16_t level = -1, c = static_cast<std::int16_t>(columns), code = 0;
        const std::u16string s = EncodePdf417(u"Some text 12345 for modules", level, c, code);
        const auto rows = CodeStringToModules(s);
        ASSERT_EQ(rows.size(), Lines(s).size());
        // the full start pattern 8,1,1,1,1,1,1,3 and stop pattern 7,1,1,3,1,1,1,2,1
        const ModuleRow start{1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0, 1, 0, 1, 0, 0, 0};
        const ModuleRow stop{1, 1, 1, 1, 1, 1, 1, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 1};
        for (const auto& row : rows) {
            // 17 modules of start, 17 for each indicator and codeword, and 18 of stop: 17(c + 2) +
            // 35 = 17c + 69.
            ASSERT_EQ(row.size(), static_cast<std::size_t>(17 * columns + 69));
            EXPECT_TRUE(std::equal(start.begin(), start.end(), row.begin()));
            EXPECT_TRUE(std::equal(stop.begin(), stop.end(), row.end() - 18));
        }
    }
}

TEST(CodeStringToModules, LineEndsAndAlphabet)
{
    // CR LF counts as one line end, a lone LF or CR also ends a line, and the last line needs
    // none.
    EXPECT_EQ(CodeStringToModules(u"+*urA*-\r\n+*urA*-\n+*urA*-\r+*urA*-").size(), 4u);
    EXPECT_TRUE(CodeStringToModules(u"").empty());
    EXPECT_THROW(CodeStringToModules(u"+*G*-"), std::invalid_argument);
    EXPECT_THROW(CodeStringToModules(u"+* *-"), std::invalid_argument);
    // Letters are five-bit numbers, highest bit first: A to F are 0 to 5 and a to z are 6 to 31,
    // so u is 26, or 11010. G lies outside this alphabet.
    EXPECT_EQ(GlyphModules(u'u'), (ModuleRow{1, 1, 0, 1, 0}));
    EXPECT_EQ(GlyphModules(u'A'), (ModuleRow{0, 0, 0, 0, 0}));
    EXPECT_EQ(GlyphModules(u'F'), (ModuleRow{0, 0, 1, 0, 1}));
    EXPECT_EQ(GlyphModules(u'z'), (ModuleRow{1, 1, 1, 1, 1}));
    // The star's 0 is the closing space of the pattern before it and its 1 the opening bar of the
    // next. That is why a 17-module codeword needs only 15 from its letters, and why "+" and "-"
    // are one module short of the full start and stop patterns.
    EXPECT_EQ(GlyphModules(u'*'), (ModuleRow{0, 1}));
    EXPECT_EQ(GlyphModules(u'+')->size(), 16u);
    EXPECT_EQ(GlyphModules(u'-')->size(), 17u);
    EXPECT_FALSE(GlyphModules(u'\r').has_value());
    EXPECT_FALSE(GlyphModules(u'G').has_value());
}

}  // namespace
}  // namespace glyphcoder
