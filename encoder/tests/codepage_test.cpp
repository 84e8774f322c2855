#include <gtest/gtest.h>

#include "encoder/pdf417.h"

namespace glyphcoder {
namespace {

TEST(CodePages, KnownCharacters) {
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

TEST(CodePages, EveryByteRoundTrips) {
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

TEST(CodePages, UnsupportedPageIsRejected) {
    EXPECT_FALSE(IsSupportedCodePage(65001));
    EXPECT_FALSE(IsSupportedCodePage(0));
    EXPECT_THROW(ToCodePageBytes(u"x", 932), std::invalid_argument);
    EXPECT_THROW(FromCodePageBytes("x", 437), std::invalid_argument);
}

}  // namespace
}  // namespace glyphcoder
