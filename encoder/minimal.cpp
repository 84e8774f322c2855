// The fewest data codewords for a byte view: a shortest path over the positions of the text
// and the states an encoder can be in there.
//
// Costs are counted in half codewords, since a text value is half a codeword. The states:
//   text   sub-mode (Alpha, Lower, Mixed, Punctuation) x parity of the values written so far;
//   byte   bytes in the current group of six, 0 (just latched) to 6: bytes 1 to 5 of a group
//          cost a codeword each and the sixth none, as six bytes make five codewords;
//   digits digits in the current group of 44, 0 (just latched) to 44: the first digit of a
//          group and every third cost a codeword, as g digits make g / 3 + 1.
// Edges that consume a byte: a text value in the current sub-mode, a one-character shift (to
// Punctuation, or from Lower to Alpha) that leaves the sub-mode as it was, the byte shift 913
// (after the pad value when the text values are odd: the pad also ends a Punctuation latch),
// a byte, a digit. Edges at a position that consume nothing: a mode latch (a codeword and,
// from text with an odd number of values, the pad value; only one is ever taken at a
// position, as two in a row cost more than the direct one), then the sub-mode latches of
// one value each, chained as far as they pay, so that a latch may be followed by a shift.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

#include "internal.h"
#include "encoder/pdf417.h"
#include "tables.h"

namespace glyphcoder {
namespace detail {
namespace {

constexpr int kTextStates = 8;   // sub-mode * 2 + parity
constexpr int kByteFirst = 8;    // + bytes in the group, 0..6
constexpr int kDigitFirst = 15;  // + digits in the group, 0..44
// Alpha with no values, entered by the latch 900. The three states that latches enter (this
// one, bytes 0 and digits 0) are never reached by consuming a byte, so a latch never starts
// from a state that another latch at the same position improved.
constexpr int kTextEntry = kDigitFirst + 45;
constexpr int kStates = kTextEntry + 1;
constexpr std::uint32_t kUnreached = std::numeric_limits<std::uint32_t>::max();

enum Kind : std::uint8_t {
    kDirect,      // a text value in the current sub-mode
    kShiftPunct,  // 29 and the value; the sub-mode stays
    kShiftAlpha,  // 27 (from Lower) and the value; the sub-mode stays
    kByteShift,   // (the pad,) 913 and the byte
    kByte,
    kDigit,
    kModeLatch,  // 900, 901/924 or 902 at the same position
    kSubLatch,   // one sub-mode latch value at the same position
};

struct Back {
    std::uint8_t from = 0;
    Kind kind = kDirect;
};

bool IsText(int s) { return s < kTextStates || s == kTextEntry; }
bool IsByte(int s) { return s >= kByteFirst && s < kDigitFirst; }
int SubMode(int s) { return s == kTextEntry ? 0 : s >> 1; }
int Parity(int s) { return s == kTextEntry ? 0 : s & 1; }
int TextState(int sub, int parity) { return sub * 2 + parity; }

// Half codewords to leave state s for another mode: the latch codeword and a text pad.
std::uint32_t LeaveCost(int s) { return 2 + (IsText(s) ? static_cast<std::uint32_t>(Parity(s)) : 0); }

// The sub-mode latches of one value: kOneLatch[from][to], 0 where none exists. Longer latches
// (Lower to Alpha, Alpha or Lower to Punctuation, Punctuation to Lower or Mixed) are chains of
// these.
constexpr std::uint8_t kOneLatch[4][4] = {
    {0, 27, 28, 0},
    {0, 0, 28, 0},
    {28, 27, 0, 25},
    {29, 0, 0, 0},
};
constexpr std::uint8_t kPad = 29;  // ps in Alpha, Lower and Mixed; al in Punctuation

}  // namespace

void AppendMinimalDataCodewords(ByteView text, Codewords& out)
{
    if (text.size() > kMaxTextLength) throw Pdf417Overflow("text too long: the position counter overflows");
    const std::size_t n = text.size();
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    std::vector<std::array<Back, kStates>> back(n + 1);
    std::array<std::uint32_t, kStates> cost;
    cost.fill(kUnreached);
    cost[TextState(0, 0)] = 0;  // a symbol starts in text, Alpha

    std::array<std::uint32_t, kStates> next;
    for (std::size_t i = 0;; ++i) {
        // Mode latches at position i, from the states reached by consuming bytes.
        const std::array<std::uint32_t, kStates> before = cost;
        auto relax = [&](int to, int from, std::uint32_t c) {
            if (c < cost[static_cast<std::size_t>(to)]) {
                cost[static_cast<std::size_t>(to)] = c;
                back[i][static_cast<std::size_t>(to)] = {static_cast<std::uint8_t>(from), kModeLatch};
            }
        };
        if (i < n) {
            for (int s = 0; s < kStates; ++s) {
                const std::uint32_t c = before[static_cast<std::size_t>(s)];
                if (c == kUnreached) continue;
                const std::uint32_t leave = c + LeaveCost(s);
                if (!IsText(s)) relax(kTextEntry, s, leave);
                if (!IsByte(s)) relax(kByteFirst, s, leave);
                if (IsText(s) || IsByte(s)) relax(kDigitFirst, s, leave);
            }
        }
        if (i == n) break;

        // Sub-mode latches at position i, after the mode latch into text: each value flips the
        // parity, so they are relaxed to a fixed point rather than taken from a table of
        // shortest sequences.
        for (bool changed = true; changed;) {
            changed = false;
            for (int s = 0; s < kStates; ++s) {
                if (!IsText(s)) continue;
                const std::uint32_t c = cost[static_cast<std::size_t>(s)];
                if (c == kUnreached) continue;
                const int sub = SubMode(s), parity = Parity(s);
                for (int t = 0; t < 4; ++t) {
                    if (kOneLatch[sub][t] == 0) continue;
                    const int to = TextState(t, parity ^ 1);
                    if (c + 1 < cost[static_cast<std::size_t>(to)]) {
                        cost[static_cast<std::size_t>(to)] = c + 1;
                        back[i][static_cast<std::size_t>(to)] = {static_cast<std::uint8_t>(s), kSubLatch};
                        changed = true;
                    }
                }
            }
        }

        next.fill(kUnreached);
        auto step = [&](int to, int from, std::uint32_t c, Kind kind) {
            if (c < next[static_cast<std::size_t>(to)]) {
                next[static_cast<std::size_t>(to)] = c;
                back[i + 1][static_cast<std::size_t>(to)] = {static_cast<std::uint8_t>(from), kind};
            }
        };
        const std::uint8_t b = p[i];
        const TextChar tc = kTextCharTable[b];
        const bool digit = b >= '0' && b <= '9';
        for (int s = 0; s < kStates; ++s) {
            const std::uint32_t c = cost[static_cast<std::size_t>(s)];
            if (c == kUnreached) continue;
            if (IsText(s)) {
                const int sub = SubMode(s), parity = Parity(s);
                const int self = s == kTextEntry ? TextState(0, 0) : s;  // a shift keeps the state
                if (tc.mask & (1 << sub)) step(TextState(sub, parity ^ 1), s, c + 1, kDirect);
                if ((tc.mask & kPunct) && sub != 3) step(self, s, c + 2, kShiftPunct);
                if ((tc.mask & kAlpha) && sub == 1) step(self, s, c + 2, kShiftAlpha);
                if (parity == 0)
                    step(self, s, c + 4, kByteShift);
                else
                    step(TextState(sub == 3 ? 0 : sub, 0), s, c + 5, kByteShift);
            } else if (IsByte(s)) {
                const int inGroup = s - kByteFirst;
                const int after = inGroup == 6 ? 1 : inGroup + 1;
                step(kByteFirst + after, s, c + (after == 6 ? 0 : 2), kByte);
            } else if (digit) {
                const int inGroup = s - kDigitFirst;
                const int after = inGroup == 44 ? 1 : inGroup + 1;
                step(kDigitFirst + after, s, c + (after == 1 || after % 3 == 0 ? 2 : 0), kDigit);
            }
        }
        cost = next;
    }

    // The cheapest end, a text pad included.
    int best = -1;
    std::uint32_t bestCost = kUnreached;
    for (int s = 0; s < kStates; ++s) {
        if (cost[static_cast<std::size_t>(s)] == kUnreached || s == kByteFirst || s == kDigitFirst || s == kTextEntry)
            continue;
        const std::uint32_t c =
            cost[static_cast<std::size_t>(s)] + (IsText(s) ? static_cast<std::uint32_t>(Parity(s)) : 0);
        if (c < bestCost) bestCost = c, best = s;
    }
    if (best < 0) return;  // an empty text

    // Walk back to the start, then replay the steps forwards.
    struct Step {
        Kind kind;
        int state;  // after the step
        int from;
    };
    std::vector<Step> steps;
    steps.reserve(n + 16);
    // The start, Alpha at position 0, is the one state reached by no edge.
    for (std::size_t i = n; !(i == 0 && best == TextState(0, 0));) {
        const Back bk = back[i][static_cast<std::size_t>(best)];
        steps.push_back({bk.kind, best, bk.from});
        if (bk.kind != kModeLatch && bk.kind != kSubLatch) --i;
        best = bk.from;
    }
    std::reverse(steps.begin(), steps.end());

    std::vector<std::uint8_t> values;  // text values not yet paired
    auto flushText = [&](bool pad) {
        if (pad && values.size() % 2 != 0) values.push_back(kPad);
        if (values.size() > static_cast<std::size_t>(kMaxTextValues))
            throw Pdf417Overflow("text value sequence too long");
        for (std::size_t v = 0; v + 1 < values.size(); v += 2)
            out.push_back(static_cast<std::uint16_t>(values[v] * 30 + values[v + 1]));
        values.clear();
    };
    std::size_t pos = 0;
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const Step& st = steps[k];
        switch (st.kind) {
        case kModeLatch: {
            if (IsText(st.from)) flushText(true);
            // The run of bytes or digits that this latch opens.
            std::size_t end = pos;
            for (std::size_t j = k + 1; j < steps.size() && (steps[j].kind == kByte || steps[j].kind == kDigit); ++j)
                ++end;
            const std::string_view run = text.substr(pos, end - pos);
            if (IsText(st.state)) {
                out.push_back(kModeText);
            } else if (IsByte(st.state)) {
                out.push_back(run.size() % 6 == 0 ? kModeByte6 : kModeByte);
                AppendByteSegment(run, out);
                pos = end;
            } else {
                out.push_back(kModeNumeric);
                AppendNumericSegment(run, out);
                pos = end;
            }
            break;
        }
        case kSubLatch: values.push_back(kOneLatch[SubMode(st.from)][SubMode(st.state)]); break;
        case kDirect:
        case kShiftPunct:
        case kShiftAlpha: {
            if (st.kind == kShiftPunct)
                values.push_back(29);
            else if (st.kind == kShiftAlpha)
                values.push_back(27);
            values.push_back(kTextCharTable[p[pos]].value);
            ++pos;
            break;
        }
        case kByteShift:
            flushText(true);  // the pad, where the values are odd, reads as one more value
            out.push_back(kShiftByte);
            out.push_back(p[pos]);
            ++pos;
            break;
        case kByte:
        case kDigit: break;  // written with the latch that opened the run
        }
    }
    if (!values.empty()) flushText(true);
}

}  // namespace detail

Codewords MinimalDataCodewords(ByteView bytes)
{
    Codewords out;
    out.reserve(bytes.size() * 3 / 2 + 2);
    detail::AppendMinimalDataCodewords(bytes, out);
    return out;
}

}  // namespace glyphcoder
