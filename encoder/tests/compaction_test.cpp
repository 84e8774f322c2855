/*
 * Checks text, numeric and byte compaction one segment at a time, and the decimal to base 900
 * conversion, against tables of worked codewords. The segment functions take a text, a 1-based
 * start and a 16-bit length. The expected lists hold only the segment's own codewords, since
 * AppendDataCodewords puts the mode codewords in front. Matching is by order and count as well as
 * value, so a stray pad or a dropped leading zero fails.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "encoder/pdf417.h"
#include "test_util.h"

namespace glyphcoder {
namespace {

using test::Bytes;
using ::testing::ElementsAreArray;

struct TextCase {
    std::string text;
    // Sub-mode values 0..29 before pairing, with latches, shifts and the final pad included.
    std::vector<std::uint8_t> values;
    // Two values make one codeword, 30 * first + second: "PDF417" starts 15, 3, which gives 453.
    std::vector<std::uint16_t> codewords;
};

TEST(CompactTextSegment, ValueSequencesAndCodewords)
{
    // The value 29 has several roles here: a pad after an odd count, a shift to Punctuation for
    // one character, and the latch from Punctuation back to Alpha. In "A;<B" the first 29 is that
    // latch and the last is the pad; in "ab;cd" the first is a shift, after which Lower continues.
    const std::vector<TextCase> cases = {
        {"PDF417", {15, 3, 5, 28, 4, 1, 7, 29}, {453, 178, 121, 239}},
        {"a", {27, 0}, {810}},
        {"Ab", {0, 27, 1, 29}, {27, 59}},
        {"aB", {27, 0, 27, 1}, {810, 811}},
        {"aAb", {27, 0, 27, 0, 1, 29}, {810, 810, 59}},
        {"ab;cd", {27, 0, 1, 29, 0, 2, 3, 29}, {810, 59, 2, 119}},
        {"ab,cd", {27, 0, 1, 29, 13, 2, 3, 29}, {810, 59, 392, 119}},
        {"A\tB", {0, 29, 12, 1}, {29, 361}},
        {"A;<", {0, 28, 25, 0, 1, 29}, {28, 750, 59}},
        {"A;<B", {0, 28, 25, 0, 1, 29, 1, 29}, {28, 750, 59, 59}},
        {"a;<b", {27, 0, 28, 25, 0, 1, 29, 27, 1, 29}, {810, 865, 1, 897, 59}},
        {"a1b", {27, 0, 28, 1, 27, 1}, {810, 841, 811}},
        {"12\r\n", {28, 1, 2, 11, 29, 15}, {841, 71, 885}},
        // Mixed to Alpha and Lower to Alpha latches, and a shift that keeps Lower current
        {"1A", {28, 1, 28, 0}, {841, 840}},
        {"abCD", {27, 0, 1, 28, 28, 2, 3, 29}, {810, 58, 842, 119}},
        // a character that fits the current sub-mode never changes it (space in Lower)
        {"a b", {27, 0, 26, 1}, {810, 781}},
        // '#' is Mixed only: from Lower a lone one latches and stays there
        {"a#", {27, 0, 28, 15}, {810, 855}},
    };
    for (const auto& c : cases) {
        const auto len = static_cast<std::int16_t>(c.text.size());
        // Checking the values before the codewords tells a wrong sub-mode choice from a wrong
        // pairing.
        EXPECT_THAT(TextValueSequence(c.text, 1, len), ElementsAreArray(c.values)) << c.text;
        EXPECT_THAT(CompactTextSegment(c.text, 1, len), ElementsAreArray(c.codewords)) << c.text;
    }
}

TEST(CompactTextSegment, WorksOnItsSliceOfTheText)
{
    // start is 1-based: "ab" inside the longer text compacts like "ab" alone
    EXPECT_THAT(CompactTextSegment("XXab;cdYY", 3, 5), ElementsAreArray({810, 59, 2, 119}));
    // Three characters from position 2 would need a fourth character.
    EXPECT_THROW(CompactTextSegment("abc", 2, 3), std::out_of_range);
    // Byte 192 has no entry in the text compaction table, so the segment is rejected.
    EXPECT_THROW(CompactTextSegment(Bytes({65, 192}), 1, 2), std::invalid_argument);
}

TEST(CompactTextSegment, ValueSequenceLimit)
{
    // 16,382 capitals fit; one more needs a pad too, and 16,384 values overflow the count
    const std::string fits(16382, 'A');
    // An even count needs no pad, so the codewords are exactly half the values.
    EXPECT_EQ(CompactTextSegment(fits, 1, 16382).size(), 8191u);
    const std::string over(16383, 'A');
    EXPECT_THROW(CompactTextSegment(over, 1, 16383), Pdf417Overflow);
    EXPECT_THROW(TextValueSequence(over, 1, 16383), Pdf417Overflow);
}

struct NumericCase {
    std::string digits;
    std::vector<std::uint16_t> codewords;
};

TEST(CompactNumericSegment, GroupsOf44Digits)
{
    // A 1 is put before each group's digits, which keeps leading zeros: "0000" becomes 10000 = 11
    // * 900 + 100. With 45 nines the last digit forms its own group, 19.
    const std::vector<NumericCase> cases = {
        {"000213298174000", {1, 624, 434, 632, 282, 200}},
        {std::string(44, '9'), {874, 223, 532, 264, 888, 236, 358, 185, 93, 795, 72, 289, 146, 822, 199}},
        {std::string(45, '9'), {874, 223, 532, 264, 888, 236, 358, 185, 93, 795, 72, 289, 146, 822, 199, 19}},
        {"0000", {11, 100}},
        {"1", {11}},
        {"1234", {12, 434}},
    };
    for (const auto& c : cases) {
        EXPECT_THAT(CompactNumericSegment(c.digits, 1, static_cast<std::int16_t>(c.digits.size())),
                    ElementsAreArray(c.codewords))
            << c.digits;
    }
    // a group of g digits gives g / 3 + 1 codewords
    for (int g = 1; g <= 44; ++g)
        EXPECT_EQ(CompactNumericSegment(std::string(static_cast<std::size_t>(g), '0'), 1, static_cast<std::int16_t>(g))
                      .size(),
                  static_cast<std::size_t>(g / 3 + 1))
            << g;
}

struct ByteCase {
    std::string bytes;
    std::vector<std::uint16_t> codewords;
};

TEST(CompactByteSegment, FullGroupsAndTail)
{
    // Six bytes are read as one base 256 number and written as exactly five base 900 digits, zeros
    // in front included; bytes left over after the last full six become one codeword each.
    const std::vector<ByteCase> cases = {
        {Bytes({97, 108, 99, 111, 111, 108}), {163, 238, 432, 766, 244}},
        {std::string(6, '\xFF'), {429, 11, 71, 222, 855}},
        {std::string(6, '\xC0'), {323, 18, 837, 157, 252}},
        {std::string(7, '\xC0'), {323, 18, 837, 157, 252, 192}},
        {Bytes({0, 0, 0, 0, 0, 5}), {0, 0, 0, 0, 5}},
        {std::string(6, '\0'), {0, 0, 0, 0, 0}},
        {Bytes({192, 193}), {192, 193}},
        {std::string(12, '\xFF') + Bytes({0, 1, 2}), {429, 11, 71, 222, 855, 429, 11, 71, 222, 855, 0, 1, 2}},
    };
    for (const auto& c : cases)
        EXPECT_THAT(CompactByteSegment(c.bytes, 1, static_cast<std::int16_t>(c.bytes.size())),
                    ElementsAreArray(c.codewords));
}

TEST(DecimalToBase900, LongDivision)
{
    // Unlike the byte groups, the result has no leading zeros, and zero itself is a single 0. The
    // 15-digit case is 2^48 - 1, the same number as six 0xFF bytes above.
    const std::vector<std::pair<std::string, std::vector<std::uint16_t>>> cases = {
        {"0", {0}},
        {"000", {0}},
        {"899", {899}},
        {"900", {1, 0}},
        {"19", {19}},
        {"10000", {11, 100}},
        {"281474976710655", {429, 11, 71, 222, 855}},
        {"1" + std::string(44, '9'), {874, 223, 532, 264, 888, 236, 358, 185, 93, 795, 72, 289, 146, 822, 199}},
        {"729000000", {1, 0, 0, 0}},
    };
    for (const auto& [decimal, digits] : cases)
        EXPECT_THAT(DecimalToBase900(decimal), ElementsAreArray(digits)) << decimal;
    // Valid digits in front do not help: one non-digit rejects the whole string.
    EXPECT_THROW(DecimalToBase900("12a"), std::invalid_argument);
}

}  // namespace
}  // namespace glyphcoder
