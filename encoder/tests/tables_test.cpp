// The constant tables checked against the rules they come from, so that a mistyped entry
// cannot hide.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "encoder/modules.h"
#include "encoder/pdf417.h"
#include "tables.h"

namespace glyphcoder {
namespace {

TEST(GlyphTables, EveryGroupIsAValidPatternOfItsCluster)
{
    // One set spans all three tables, so a group repeated in another cluster fails just like one
    // repeated within its own.
    std::set<std::string> seen;
    for (int table = 0; table < 3; ++table) {
        for (int w = 0; w <= 928; ++w) {
            const std::string_view group = GlyphGroup(table, w);
            ASSERT_EQ(group.size(), 3u);
            // leading bar + 15 modules + trailing space
            std::vector<std::uint8_t> modules{1};
            for (const char letter : group) {
                const auto m = GlyphModules(static_cast<char16_t>(letter));
                ASSERT_TRUE(m.has_value()) << "table " << table << " codeword " << w;
                modules.insert(modules.end(), m->begin(), m->end());
            }
            modules.push_back(0);
            ASSERT_EQ(modules.size(), 17u);
            // Run lengths of equal modules. The sequence starts with a bar, so even indexes are
            // bars and odd ones spaces.
            std::vector<int> widths;
            for (std::size_t i = 0; i < modules.size(); ++i) {
                if (i == 0 || modules[i] != modules[i - 1])
                    widths.push_back(1);
                else
                    ++widths.back();
            }
            // Four bars and four spaces. This has to be asserted before the cluster sum, which
            // reads up to widths[6].
            ASSERT_EQ(widths.size(), 8u) << "table " << table << " codeword " << w;
            for (const int width : widths) ASSERT_TRUE(width >= 1 && width <= 6);
            // Bar widths alone decide the cluster. Codeword 0 of table 0, "urA", has the runs 3 1
            // 1 1 1 1 3 6, so 3 - 1 + 1 - 3 gives 0. With 17 modules in eight runs of at most 6
            // the sum is never below -9, so adding 9 keeps the remainder from going negative.
            const int cluster = (widths[0] - widths[2] + widths[4] - widths[6] + 9) % 9;
            ASSERT_EQ(cluster, 3 * table) << "table " << table << " codeword " << w;
            ASSERT_TRUE(seen.insert(std::string(group)).second) << "repeated group " << group;
        }
    }
    EXPECT_THROW(GlyphGroup(3, 0), std::out_of_range);
    EXPECT_THROW(GlyphGroup(0, 929), std::out_of_range);
}

// Two swapped entries of one table would still have the right cluster and stay unique, so known
// groups at both ends of the range pin the order.
TEST(GlyphTables, TellingGroups)
{
    const std::vector<std::tuple<int, const char*, const char*, const char*>> groups = {
        {0, "urA", "ypk", "pjk"},
        {1, "xfs", "zew", "urw"},
        {900, "Blm", "jus", "lyd"},
        {928, "rvu", "bwn", "szp"},
    };
    for (const auto& [w, c0, c3, c6] : groups) {
        EXPECT_EQ(GlyphGroup(0, w), c0);
        EXPECT_EQ(GlyphGroup(1, w), c3);
        EXPECT_EQ(GlyphGroup(2, w), c6);
    }
}

// The table written as the 380-digit text: two digits of mask, two of value, per byte 32..126.
std::string TextTableDigits()
{
    std::string s;
    for (int c = 32; c <= 126; ++c) {
        const auto e = detail::kTextCharTable[static_cast<std::size_t>(c)];
        char buf[8];
        std::snprintf(buf, sizeof buf, "%02d%02d", e.mask, e.value);
        s += buf;
    }
    return s;
}

TEST(TextCharTable, TellingEntries)
{
    const std::string digits = TextTableDigits();
    ASSERT_EQ(digits.size(), 380u);
    EXPECT_EQ(digits.substr(0, 8), "07260810");
    // Four digits per character counted from space: 4 * (c - 32). A comma, 44, starts at 48.
    auto entry = [&](char c) { return digits.substr(static_cast<std::size_t>(4 * c - 128), 4); };
    for (char c = '0'; c <= '9'; ++c) EXPECT_EQ(entry(c), "04" + std::string("0") + c);
    // std::stoi drops the leading zero, so 'A' with mask 1 and value 0, written "0100", compares
    // as 100.
    for (char c = 'A'; c <= 'Z'; ++c) EXPECT_EQ(std::stoi(entry(c)), 100 + (c - 'A'));
    for (char c = 'a'; c <= 'z'; ++c) EXPECT_EQ(std::stoi(entry(c)), 200 + (c - 'a'));
    const std::string mixedAndPunct = ",:-.$/*";
    // Mask 12 is 4 + 8: one value serves both sub-modes.
    const int values[] = {13, 14, 16, 17, 18, 19, 22};
    for (std::size_t i = 0; i < mixedAndPunct.size(); ++i)
        EXPECT_EQ(std::stoi(entry(mixedAndPunct[i])), 1200 + values[i]) << mixedAndPunct[i];
    EXPECT_EQ(entry('#'), "0415");
    // Zero is a real value here, so only the mask can tell whether a character is encodable.
    EXPECT_EQ(entry(';'), "0800");
    // every printable character belongs to at least one sub-mode
    for (int c = 32; c <= 126; ++c) EXPECT_NE(detail::kTextCharTable[static_cast<std::size_t>(c)].mask, 0) << c;
    // These three lie below 32, outside the digit text, so the table is read directly.
    const auto ht = detail::kTextCharTable['\t'], lf = detail::kTextCharTable['\n'], cr = detail::kTextCharTable['\r'];
    EXPECT_EQ(ht.mask * 100 + ht.value, 1212);
    EXPECT_EQ(lf.mask * 100 + lf.value, 815);
    EXPECT_EQ(cr.mask * 100 + cr.value, 1211);
}

}  // namespace
}  // namespace glyphcoder
