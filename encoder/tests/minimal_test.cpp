// The minimal compaction against a search built from the reader's side: every codeword value a
// reader accepts, in every state a reader can be in, with nothing of the encoder's own model
// (no sub-mode latch table, no pad rule, no byte-group or digit-group states: those follow
// from what each value means to the reader). The two must agree on the number of codewords.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <functional>
#include <queue>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "encoder/pdf417.h"
#include "test_util.h"

namespace glyphcoder {
namespace {

// What each text value means to a reader in each sub-mode: a character, or (the letters) a
// latch to Alpha, Lower, Mixed or Punctuation (A, L, M, P), a shift to Punctuation (S) or to
// Alpha for one character (U).
constexpr char kAl = 'A', kLl = 'L', kMl = 'M', kPl = 'P', kPs = 'S', kAs = 'U';
const std::array<std::string, 4> kReaderValues = {
    std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ ") + kLl + kMl + kPs,
    std::string("abcdefghijklmnopqrstuvwxyz ") + kAs + kMl + kPs,
    std::string("0123456789&\r\t,:#-.$/+%*=^") + kPl + ' ' + kLl + kAl + kPs,
    std::string(";<>@[\\]_`~!\r\t,:\n-.$/\"|*()?{}'") + kAl,
};
bool IsControl(int sub, int v)
{
    // Value 26 is the space in Alpha, Lower and Mixed; the letters there are controls.
    return (sub < 3 && v >= 27) || (sub == 2 && v == 25) || (sub == 3 && v == 29);
}
int LatchTarget(char c) { return c == kAl ? 0 : c == kLl ? 1 : c == kMl ? 2 : c == kPl ? 3 : -1; }

// Byte compaction of a run: five codewords per six bytes, one per byte left over.
int ByteRunCodewords(std::size_t n) { return static_cast<int>(n / 6 * 5 + n % 6); }
// Numeric compaction of a run: g digits per group of up to 44 make g / 3 + 1 codewords.
int DigitRunCodewords(std::size_t n)
{
    int cw = 0;
    for (std::size_t g = 0; g < n; g += 44) cw += static_cast<int>(std::min<std::size_t>(44, n - g) / 3 + 1);
    return cw;
}

// Dijkstra over (position, mode, sub-mode, pending shift, text values odd) in half codewords.
// Runs of bytes or digits are single edges of every length, opened by their latch from text
// with whole codewords or from the end of another run; 913 is taken between whole codewords,
// a pending Punctuation shift being dropped by it (the value read as a pad), as at the end.
int ReaderSideFewest(const std::string& in)
{
    const int n = static_cast<int>(in.size());
    enum Mode { kText, kAfterRun };
    enum Shift { kNone, kToPunct, kToAlpha };
    using Node = std::tuple<int, int, int, int, int>;  // pos, mode, sub, shift, odd
    auto index = [](const Node& x) {
        auto [pos, mode, sub, shift, odd] = x;
        return (((pos * 2 + mode) * 4 + sub) * 3 + shift) * 2 + odd;
    };
    std::vector<int> dist(static_cast<std::size_t>((n + 1) * 2 * 4 * 3 * 2), 1 << 30);
    using Item = std::pair<int, Node>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
    auto reach = [&](const Node& x, int d) {
        int& slot = dist[static_cast<std::size_t>(index(x))];
        if (d < slot) slot = d, queue.push({d, x});
    };
    auto runs = [&](int pos, int d) {
        for (int end = pos + 1; end <= n; ++end)
            reach({end, kAfterRun, 0, kNone, 0}, d + 2 + 2 * ByteRunCodewords(end - pos));
        for (int end = pos + 1; end <= n && in[end - 1] >= '0' && in[end - 1] <= '9'; ++end)
            reach({end, kAfterRun, 0, kNone, 0}, d + 2 + 2 * DigitRunCodewords(end - pos));
    };
    reach({0, kText, 0, kNone, 0}, 0);
    int fewest = 1 << 30;
    while (!queue.empty()) {
        const auto [d, x] = queue.top();
        queue.pop();
        if (d != dist[static_cast<std::size_t>(index(x))]) continue;
        const auto [pos, mode, sub, shift, odd] = x;
        const bool more = pos < n;
        if (mode == kAfterRun) {
            if (pos == n) fewest = std::min(fewest, d);
            reach({pos, kText, 0, kNone, 0}, d + 2);  // 900
            runs(pos, d);
            continue;
        }
        // A finished text: the last codeword filled by the pending shift or a pad value.
        if (pos == n && shift == kNone) fewest = std::min(fewest, d + odd);
        if (pos == n && shift == kToPunct && !odd) fewest = std::min(fewest, d);
        if (shift != kNone) {
            const int table = shift == kToPunct ? 3 : 0;
            for (int v = 0; v < 30; ++v)
                if (more && !IsControl(table, v) && kReaderValues[table][v] == in[pos])
                    reach({pos + 1, kText, sub, kNone, odd ^ 1}, d + 1);
            if (shift == kToPunct && !odd && more) reach({pos + 1, kText, sub, kNone, 0}, d + 4);
            if (shift == kToPunct && !odd && more) runs(pos, d);
            continue;
        }
        for (int v = 0; v < 30; ++v) {
            const char c = kReaderValues[sub][v];
            if (!IsControl(sub, v)) {
                if (more && c == in[pos]) reach({pos + 1, kText, sub, kNone, odd ^ 1}, d + 1);
            } else if (c == kPs) {
                reach({pos, kText, sub, kToPunct, odd ^ 1}, d + 1);
            } else if (c == kAs) {
                reach({pos, kText, sub, kToAlpha, odd ^ 1}, d + 1);
            } else {
                reach({pos, kText, LatchTarget(c), kNone, odd ^ 1}, d + 1);
            }
        }
        if (!odd && more) {
            reach({pos + 1, kText, sub, kNone, 0}, d + 4);  // 913 and the byte
            runs(pos, d);
        }
    }
    return fewest / 2;
}

std::string Show(const std::string& s)
{
    std::string out;
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7f) {
            out.push_back(static_cast<char>(c));
        } else {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02x", c);
            out += b;
        }
    }
    return out;
}

// Characters that each belong to a different set of sub-modes, digits and non-text bytes, so
// that nearly every position offers another choice of value, shift, latch or mode.
std::string Jumble(std::mt19937& gen, std::size_t length)
{
    static const char* const kPools[] = {"AZ", "az", "09", "&^", ";\"?", ",.:-/$", " ", "\r\n\t", "\x1d\xc0\xff"};
    std::string s;
    while (s.size() < length) {
        const char* pool = kPools[gen() % 9];
        const std::size_t runLength = gen() % 3 == 0 ? 1 + gen() % 8 : 1;
        for (std::size_t i = 0; i < runLength && s.size() < length; ++i) s.push_back(pool[gen() % std::strlen(pool)]);
    }
    return s;
}

TEST(MinimalCompaction, AgreesWithTheReaderSideSearchOnShortInputs)
{
    std::mt19937 gen(2316);
    for (int round = 0; round < 4000; ++round) {
        const std::string in = Jumble(gen, 1 + gen() % 14);
        ASSERT_EQ(static_cast<int>(MinimalDataCodewords(in).size()), ReaderSideFewest(in))
            << "input \"" << Show(in) << "\"";
    }
}

// Long runs cross the groups of six bytes and of 44 digits.
TEST(MinimalCompaction, AgreesWithTheReaderSideSearchAcrossGroups)
{
    std::mt19937 gen(44);
    for (int round = 0; round < 60; ++round) {
        std::string in = Jumble(gen, 1 + gen() % 6);
        in += std::string(40 + gen() % 56, static_cast<char>('0' + gen() % 10));
        in += Jumble(gen, 1 + gen() % 6);
        for (std::size_t k = 0, bytes = 5 + gen() % 14; k < bytes; ++k)
            in.push_back(static_cast<char>(0x80 + gen() % 0x80));
        in += Jumble(gen, gen() % 6);
        ASSERT_EQ(static_cast<int>(MinimalDataCodewords(in).size()), ReaderSideFewest(in))
            << "input \"" << Show(in) << "\"";
    }
}

}  // namespace
}  // namespace glyphcoder
