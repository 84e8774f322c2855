#include <gtest/gtest.h>

#include <random>

#include "encoder/pdf417.h"

namespace glyphcoder {
namespace {

TEST(CodePages, KnownCharacters)
{
    struct Case {
        int page;
        std::u16string text;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {1251, u"AЁёАЯаяЀ€№", "A\xA8\xB8\xC0\xDF\xE0\xFF?\x88\xB9"},
        {1252, u"Aé€ÿАŸ", "A\xE9\x80\xFF?\x9F"},
        {866, u"АЯаяЁ─€", "\x80\x9F\xA0\xEF\xF0\xC4?"},
        // characters outside the basic plane are one character: one '?' each
        {1251, u"a\U0001F600b\U0001F600\U0001F600", "a?b??"},
        // a broken (lone) surrogate is also one '?'
        {1251, std::u16string(u"x") + char16_t(0xD800) + u"y" + char16_t(0xDC00), "x?y?"},
        {1251, std::u16string(u"\0\x7F", 2), std::string("\0\x7F", 2)},
    };
    for (const auto& c : cases) EXPECT_EQ(ToCodePageBytes(c.text, c.page), c.bytes) << c.page;
}

TEST(CodePages, EveryByteRoundTrips)
{
    for (const int page : SupportedCodePages()) {
        ASSERT_TRUE(IsSupportedCodePage(page));
        std::string all;
        for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
        const std::u16string text = FromCodePageBytes(all, page);
        ASSERT_EQ(text.size(), 256u);
        EXPECT_EQ(ToCodePageBytes(text, page), all) << page;
    }
    EXPECT_EQ(FromCodePageBytes("\xC0\xFF", 1251), u"Ая");
}

// ASCII runs of every length between other characters, so that each kind of character falls
// at every place of the blocks that plain ASCII is copied in, and a surrogate pair across the
// end of a block.
TEST(CodePages, MixedTextAtEveryOffset)
{
    struct Piece {
        std::u16string text;
        std::string bytes;
    };
    const Piece kPieces[] = {
        {u"\u042F", "\xDF"},                         // Cyrillic, on the page
        {u"\u0400", "?"},                            // not on the page
        {u"\U0001F600", "?"},                        // outside the basic plane: two units, one '?'
        {std::u16string(1, char16_t{0xDC00}), "?"},  // a lone low surrogate
        {u"\u007F", "\x7F"},                         // the last ASCII character
        {u"\u0080", "?"},                            // the first that is not
    };
    std::mt19937 gen(1251);
    for (int round = 0; round < 2000; ++round) {
        std::u16string text;
        std::string expected;
        while (text.size() < 60) {
            const std::size_t ascii = gen() % 20;
            for (std::size_t i = 0; i < ascii; ++i) {
                const char c = static_cast<char>('!' + gen() % 90);
                text.push_back(static_cast<char16_t>(c));
                expected.push_back(c);
            }
            const Piece& piece = kPieces[gen() % std::size(kPieces)];
            text += piece.text;
            expected += piece.bytes;
        }
        ASSERT_EQ(ToCodePageBytes(text, 1251), expected) << "round " << round;
    }
}

TEST(CodePages, UnsupportedPageIsRejected)
{
    EXPECT_FALSE(IsSupportedCodePage(65001));
    EXPECT_FALSE(IsSupportedCodePage(0));
    EXPECT_THROW(ToCodePageBytes(u"x", 932), std::invalid_argument);
    EXPECT_THROW(FromCodePageBytes("x", 437), std::invalid_argument);
}

}  // namespace
}  // namespace glyphcoder
