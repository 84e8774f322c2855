#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

#include "internal.h"
#include "encoder/pdf417.h"
#include "test_util.h"

namespace glyphcoder {
namespace {

using test::Bytes;
using test::DataCodewords;
using ::testing::ElementsAreArray;

TEST(ClassifyCharacter, EveryByteFallsIntoItsClass)
{
    for (int b = 0; b < 256; ++b) {
        std::int16_t expected = kModeByte;
        if (b >= '0' && b <= '9')
            expected = kModeNumeric;
        else if (b == 9 || b == 10 || b == 13 || (b >= 32 && b <= 126))
            expected = kModeText;
        EXPECT_EQ(ClassifyCharacter(static_cast<std::uint8_t>(b)), expected) << "byte " << b;
    }
}

TEST(SplitIntoSegments, MaximalRunsOfOneClass)
{
    EXPECT_TRUE(SplitIntoSegments("").empty());
    EXPECT_EQ(
        SplitIntoSegments("AB12\xC0\xC1 x9"),
        (std::vector<Segment>{{2, kModeText}, {2, kModeNumeric}, {2, kModeByte}, {2, kModeText}, {1, kModeNumeric}}));
}

TEST(MergeSegments, JoinsEveryRunOfEqualNeighbours)
{
    std::vector<Segment> s{{1, kModeByte}, {2, kModeByte}, {3, kModeText},
                           {4, kModeByte}, {5, kModeByte}, {6, kModeByte}};
    MergeSegments(s);
    EXPECT_EQ(s, (std::vector<Segment>{{3, kModeByte}, {3, kModeText}, {15, kModeByte}}));
}

struct ReclassifyCase {
    std::vector<Segment> in;
    std::vector<Segment> out;
};

// Every place of a numeric segment at the threshold and one past it.
TEST(ReclassifyNumericSegments, ThresholdsByPlace)
{
    const std::int16_t T = kModeText, B = kModeByte, N = kModeNumeric;
    const std::vector<ReclassifyCase> cases = {
        {{{7, N}, {1, T}}, {{7, T}, {1, T}}},  // first before text: < 8
        {{{8, N}, {1, T}}, {{8, N}, {1, T}}},
        {{{1, N}, {1, B}}, {{1, B}, {1, B}}},  // first before byte: only 1
        {{{2, N}, {1, B}}, {{2, N}, {1, B}}},
        {{{1, T}, {6, N}}, {{1, T}, {6, T}}},  // last after text: < 7
        {{{1, T}, {7, N}}, {{1, T}, {7, N}}},
        {{{1, B}, {1, N}}, {{1, B}, {1, B}}},  // last after byte: only 1
        {{{1, B}, {2, N}}, {{1, B}, {2, N}}},
        {{{1, B}, {3, N}, {1, B}}, {{1, B}, {3, B}, {1, B}}},  // between bytes: < 4
        {{{1, B}, {4, N}, {1, B}}, {{1, B}, {4, N}, {1, B}}},
        {{{1, T}, {4, N}, {1, B}}, {{1, T}, {4, T}, {1, B}}},  // text before, byte after: < 5
        {{{1, T}, {5, N}, {1, B}}, {{1, T}, {5, N}, {1, B}}},
        {{{1, T}, {7, N}, {1, T}}, {{1, T}, {7, T}, {1, T}}},  // between texts: < 8
        {{{1, T}, {8, N}, {1, T}}, {{1, T}, {8, N}, {1, T}}},
        {{{1, B}, {1, N}, {1, T}}, {{1, B}, {1, N}, {1, T}}},  // byte before, text after
        {{{1, N}}, {{1, N}}},                                  // the only segment
    };
    for (const auto& c : cases) {
        std::vector<Segment> s = c.in;
        ReclassifyNumericSegments(s);
        EXPECT_EQ(s, c.out) << "case with " << c.in.size() << " segments, numeric length "
                            << (c.in[0].Mode == N ? c.in[0].Length : c.in[1].Length);
    }
}

TEST(ReclassifyTextSegments, ThresholdsByPlace)
{
    const std::int16_t T = kModeText, B = kModeByte, N = kModeNumeric;
    const std::vector<ReclassifyCase> cases = {
        {{{1, T}, {1, B}}, {{1, T}, {1, B}}},  // a first text segment is never re-marked
        {{{1, B}, {1, T}}, {{1, B}, {1, B}}},  // last after byte: only 1
        {{{1, B}, {2, T}}, {{1, B}, {2, T}}},
        {{{1, N}, {1, T}}, {{1, N}, {1, T}}},                  // last after numeric: never
        {{{1, B}, {4, T}, {1, B}}, {{1, B}, {4, B}, {1, B}}},  // between bytes: < 5
        {{{1, B}, {5, T}, {1, B}}, {{1, B}, {5, T}, {1, B}}},
        {{{1, B}, {2, T}, {1, N}}, {{1, B}, {2, B}, {1, N}}},  // one byte neighbour: < 3
        {{{1, N}, {3, T}, {1, B}}, {{1, N}, {3, T}, {1, B}}},
        {{{1, N}, {1, T}, {1, N}}, {{1, N}, {1, T}, {1, N}}},  // no byte neighbour: never
    };
    for (const auto& c : cases) {
        std::vector<Segment> s = c.in;
        ReclassifyTextSegments(s);
        EXPECT_EQ(s, c.out);
    }
}

struct DataCase {
    std::string bytes;
    std::vector<std::uint16_t> codewords;
};

TEST(AssembleDataCodewords, ListsOfTheSegmentWalk)
{
    const std::vector<DataCase> cases = {
        {"PDF417", {453, 178, 121, 239}},
        {"AB123456", {1, 841, 63, 125, 209}},
        {"AB1234567", {1, 902, 13, 782, 767}},
        {"1234567AB", {841, 63, 125, 187, 840, 59}},
        {"12345678AB", {902, 138, 628, 478, 900, 1}},
        {"000213298174000", {902, 1, 624, 434, 632, 282, 200}},
        {Bytes({65, 66, 192, 67, 68}), {1, 913, 192, 900, 63}},
        {Bytes({65, 192}), {29, 913, 192}},
        {Bytes({192, 65, 66, 193}), {901, 192, 65, 66, 193}},
        {Bytes({192, 65, 66, 67, 68, 193}), {924, 322, 167, 708, 702, 201}},
        {Bytes({192, 65}), {901, 192, 65}},
        {Bytes({49, 192}), {901, 49, 192}},
        // one byte after digits: the reader is in numeric compaction there, where no shift
        // exists, so the byte latch carries it
        {Bytes({192, 193, 49, 50, 51, 52, 194}), {901, 192, 193, 902, 12, 434, 901, 194}},
        {Bytes({192, 193, 49, 65, 66}), {901, 192, 193, 902, 11, 900, 1}},
        {Bytes({192, 193, 65, 66, 49}), {901, 192, 193, 900, 1, 841}},
        {Bytes({192}), {913, 192}},
        {Bytes({192, 49, 65, 193}), {913, 192, 902, 11, 901, 65, 193}},
        {Bytes({207, 240, 232, 226, 229, 242, 32, 236, 232, 240}), {901, 348, 426, 311, 416, 386, 32, 236, 232, 240}},
        // every text segment restarts in Alpha after its latch
        {"ab" + Bytes({192}) + "ab", {810, 59, 913, 192, 900, 810, 59}},
        {Bytes({49, 50, 51, 52, 53, 54, 55, 56, 192}), {902, 138, 628, 478, 901, 192}},
        {Bytes({65, 66, 49, 50, 51, 52, 53, 192, 67, 68, 69}), {1, 902, 124, 745, 901, 192, 900, 63, 149}},
        // after text the shift stays: the reader is in text compaction
        {Bytes({65, 66, 49, 50, 51, 52, 192, 67, 68, 69}), {1, 841, 63, 149, 913, 192, 900, 63, 149}},
    };
    for (const auto& c : cases) {
        EXPECT_THAT(DataCodewords(c.bytes), ElementsAreArray(c.codewords))
            << "input of " << c.bytes.size() << " bytes starting with "
            << static_cast<int>(static_cast<std::uint8_t>(c.bytes[0]));
    }
}

TEST(SplitIntoSegments, TextOfMaxLengthAndOneMore)
{
    EXPECT_EQ(SplitIntoSegments(std::string(32766, '1')).size(), 1u);
    EXPECT_THROW(SplitIntoSegments(std::string(32767, '1')), Pdf417Overflow);
}

// The one-walk segmentation that EncodeSymbol uses against the stages in their order, on texts
// of short runs of every class at every offset of the sixteen-byte blocks it reads at a time
// (each class's edge bytes included: '0' and '9', HT, LF, CR, space and '~', DEL and 0xFF).
TEST(StandardSegments, SameAsTheStagesInOrder)
{
    static const std::string kClasses[] = {"09", "Az~ \t\n\r;", Bytes({0, 8, 11, 31, 127, 128, 0xC0, 0xFF})};
    std::mt19937 gen(7);
    std::vector<Segment> room;
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const std::size_t length = 1 + gen() % (round % 10 == 0 ? 400 : 70);
        while (text.size() < length) {
            const std::string& chars = kClasses[gen() % 3];
            const std::size_t run = gen() % 4 == 0 ? 1 + gen() % 12 : 1 + gen() % 3;
            for (std::size_t i = 0; i < run && text.size() < length; ++i) text += chars[gen() % chars.size()];
        }
        std::vector<Segment> expected = SplitIntoSegments(text);
        ReclassifyNumericSegments(expected);
        MergeSegments(expected);
        ReclassifyTextSegments(expected);
        MergeSegments(expected);
        room.assign(text.size(), Segment{});
        room.resize(detail::StandardSegments(text, room.data()));
        ASSERT_EQ(room, expected) << "round " << round;
    }
    Segment none[1];
    EXPECT_EQ(detail::StandardSegments("", none), 0u);
    EXPECT_THROW(detail::StandardSegments(std::string(32767, '1'), none), Pdf417Overflow);
}

}  // namespace
}  // namespace glyphcoder
