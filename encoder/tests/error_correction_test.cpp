#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

#include "encoder/pdf417.h"

namespace glyphcoder {
namespace {

using ::testing::ElementsAreArray;

std::string CoefficientText(int level)
{
    std::string s;
    for (const std::uint16_t a : EcCoefficients(level)) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%03u", static_cast<unsigned>(a));
        s += buf;
    }
    return s;
}

TEST(EcCoefficients, TellingValues)
{
    EXPECT_EQ(CoefficientText(0), "027917");
    EXPECT_EQ(CoefficientText(1), "522568723809");
    EXPECT_EQ(CoefficientText(2), "237308436284646653428379");
    const auto level8 = EcCoefficients(8);
    ASSERT_EQ(level8.size(), 512u);
    EXPECT_THAT(level8.first(3), ElementsAreArray({352, 77, 373}));
    EXPECT_EQ(CoefficientText(8).size(), 1536u);
    EXPECT_THROW(EcCoefficients(9), std::out_of_range);
}

// Evaluates the polynomial with coefficients c (highest power first) at x, modulo 929.
std::uint32_t Evaluate(const std::vector<std::uint16_t>& c, std::uint32_t x)
{
    std::uint32_t v = 0;
    for (const std::uint16_t a : c) v = (v * x + a) % 929;
    return v;
}

TEST(EcCoefficients, GeneratorVanishesAtItsRoots)
{
    for (int level = 0; level <= 8; ++level) {
        const auto a = EcCoefficients(level);
        const std::size_t k = a.size();
        ASSERT_EQ(k, std::size_t{2} << level);
        std::vector<std::uint16_t> g{1};  // x^k + a_(k-1) x^(k-1) + ... + a_0
        for (std::size_t i = k; i-- > 0;) g.push_back(a[i]);
        std::uint32_t root = 1;
        for (std::size_t i = 1; i <= k; ++i) {
            root = root * 3 % 929;
            ASSERT_EQ(Evaluate(g, root), 0u) << "level " << level << " root 3^" << i;
        }
    }
}

TEST(ComputeErrorCorrection, WorkedExamples)
{
    const std::vector<std::uint16_t> d1{5, 453, 178, 121, 239};
    EXPECT_THAT(ComputeErrorCorrection(d1, 1), ElementsAreArray({452, 327, 657, 619}));
    const std::vector<std::uint16_t> d2{7, 1, 2, 3, 900, 900, 900};
    EXPECT_THAT(ComputeErrorCorrection(d2, 2), ElementsAreArray({29, 222, 120, 791, 319, 292, 655, 513}));
}

// The data region followed by its error-correction codewords is divisible by the generator, so
// it vanishes at 3, 3^2, ..., 3^k; a zero register stays 0 instead of becoming 929.
TEST(ComputeErrorCorrection, CodewordSequenceVanishesAtEveryRoot)
{
    std::mt19937 gen(417);  // fixed generator state: the same regions every run
    for (int level = 0; level <= 8; ++level) {
        // one to three codewords (the register's first steps, alone or in pairs), then any
        for (int round = 0; round < 6; ++round) {
            std::vector<std::uint16_t> region(round < 3 ? round + 1 : 1 + gen() % 300);
            for (auto& w : region) w = static_cast<std::uint16_t>(gen() % 929);
            const Codewords ec = ComputeErrorCorrection(region, static_cast<std::int16_t>(level));
            ASSERT_EQ(ec.size(), std::size_t{2} << level);
            std::vector<std::uint16_t> all = region;
            all.insert(all.end(), ec.begin(), ec.end());
            for (const auto w : all) ASSERT_LT(w, 929);
            std::uint32_t root = 1;
            for (std::size_t i = 1; i <= ec.size(); ++i) {
                root = root * 3 % 929;
                ASSERT_EQ(Evaluate(all, root), 0u) << "level " << level << " root 3^" << i;
            }
        }
    }
    // an all-zero region has all-zero error correction
    EXPECT_THAT(ComputeErrorCorrection(std::vector<std::uint16_t>(5, 0), 0), ElementsAreArray({0, 0}));
}

TEST(ChooseSecurityLevel, AutomaticByDataCount)
{
    const std::vector<std::pair<int, int>> thresholds = {{1, 2},   {40, 2},  {41, 3},  {160, 3},
                                                         {161, 4}, {320, 4}, {321, 5}, {900, 5}};
    for (const auto& [n, level] : thresholds) {
        EXPECT_EQ(ChooseSecurityLevel(-1, static_cast<std::int16_t>(n)), level) << n;
        EXPECT_EQ(ChooseSecurityLevel(-32768, static_cast<std::int16_t>(n)), level) << n;
    }
    EXPECT_EQ(ChooseSecurityLevel(0, 500), 0);
    EXPECT_EQ(ChooseSecurityLevel(11, 5), 11);  // kept; fitting lowers it later
}

struct FitCase {
    int n, level, columns;
    int expectedLevel, expectedSize, expectedCode;
};

TEST(FitSecurityLevel, LowersUntilItFits)
{
    const std::vector<FitCase> cases = {
        {10, 2, 5, 2, 20, 0},                               // fits as asked
        {10, 9, 30, 8, 540, 10},                            // level 9 can never fit
        {10, 13, 30, 8, 540, 10}, {924, 1, 29, 0, 957, 2},  // level 1 is too big, level 0 is not tried
        {924, 0, 29, 0, 928, 0},                            // asked for, level 0 fits 32 rows of 29
        {924, 0, 28, 0, 952, 2},                            // 34 rows of 28
        {900, 5, 30, 0, 930, 2},                            // lowered step by step; level 1 still needs 930
    };
    for (const auto& c : cases) {
        std::int16_t level = static_cast<std::int16_t>(c.level);
        std::int16_t code = 0;
        const std::int16_t size =
            FitSecurityLevel(static_cast<std::int16_t>(c.n), level, static_cast<std::int16_t>(c.columns), code);
        EXPECT_EQ(level, c.expectedLevel) << c.n << "/" << c.level << "/" << c.columns;
        EXPECT_EQ(size, c.expectedSize) << c.n << "/" << c.level << "/" << c.columns;
        EXPECT_EQ(code, c.expectedCode) << c.n << "/" << c.level << "/" << c.columns;
    }
}

TEST(FitSecurityLevel, SixteenBitTotalOverflows)
{
    std::int16_t code = 0;
    for (const std::int16_t level : {std::int16_t{14}, std::int16_t{255}}) {
        std::int16_t l = level;
        EXPECT_THROW(FitSecurityLevel(10, l, 5, code), Pdf417Overflow);
    }
    std::int16_t l = 13;  // 2^14 fits 16 bits, but not with 16,383 data codewords more
    EXPECT_THROW(FitSecurityLevel(16383, l, 5, code), Pdf417Overflow);
    EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace glyphcoder
