// Text, numeric and byte compaction of one segment.
#include <array>
#include <bit>
#include <cstddef>
#include <stdexcept>
#include <string>

#include "internal.h"
#include "encoder/pdf417.h"
#include "tables.h"

namespace glyphcoder {
namespace detail {
namespace {

using detail::kTextCharTable;

// Index 0..3 of a sub-mode flag.
inline int SubModeIndex(std::uint8_t flag) { return std::countr_zero(flag); }

struct Latch {
    std::uint8_t count;
    std::uint8_t values[2];
};

// kLatches[from][to]: the values that switch the current sub-mode from one to the other.
constexpr Latch kLatches[4][4] = {
    /* Alpha */ {{0, {}}, {1, {27}}, {1, {28}}, {2, {28, 25}}},
    /* Lower */ {{2, {28, 28}}, {0, {}}, {1, {28}}, {2, {28, 25}}},
    /* Mixed */ {{1, {28}}, {1, {27}}, {0, {}}, {1, {25}}},
    /* Punct */ {{1, {29}}, {2, {29, 27}}, {2, {29, 28}}, {0, {}}},
};

template <class Overflowing> [[noreturn]] [[gnu::noinline]] void NotText(std::uint8_t byte, Overflowing& overflowing)
{
    overflowing();
    throw std::invalid_argument("byte " + std::to_string(byte) + " cannot be text compacted");
}

// Writes the segment's value sequence (without the final pad) to sink, one value at a time.
// Throws for a byte that text compaction cannot hold; before that, overflowing(values so far)
// is asked so that a too long sequence fails as it would have when it reached the limit.
template <class Sink, class Overflowing>
void EmitTextValues(std::string_view segment, Sink&& sink, Overflowing&& overflowing)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(segment.data());
    const std::size_t len = segment.size();
    auto lookup = [&](std::size_t m) {
        const TextChar tc = kTextCharTable[p[m]];
        if (tc.mask == 0) [[unlikely]]
            NotText(p[m], overflowing);
        return tc;
    };
    std::uint8_t current = kAlpha;
    for (std::size_t m = 0; m < len; ++m) {
        const TextChar tc = lookup(m);
        if (tc.mask & current) [[likely]] {
            sink(tc.value);
            continue;
        }
        const std::uint8_t nextMask = m + 1 < len ? lookup(m + 1).mask : 0;
        const bool lone = (tc.mask & nextMask) == 0;  // also true for the last character
        if (lone) {
            if ((tc.mask & kAlpha) && current == kLower) {
                sink(27);
                sink(tc.value);
                continue;
            }
            if (tc.mask & kPunct) {
                sink(29);
                sink(tc.value);
                continue;
            }
        }
        const std::uint8_t target = lone ? tc.mask : static_cast<std::uint8_t>(tc.mask & nextMask);
        const std::uint8_t next = static_cast<std::uint8_t>(target & -target);  // lowest flag
        const Latch& latch = kLatches[SubModeIndex(current)][SubModeIndex(next)];
        for (int v = 0; v < latch.count; ++v) sink(latch.values[v]);
        current = next;
        sink(tc.value);
    }
}

// One step of text compaction for every (current sub-mode, sub-modes of this character,
// sub-modes of the next character): the latch or shift values written before the character
// and the sub-mode after it. The same decisions as EmitTextValues, taken once at compile time,
// so that a character costs a lookup instead of a chain of data-dependent branches.
struct TextStep {
    // The first entry of the sub-mode after the character: the next lookup adds the two
    // masks to it, so that only a load and an add lie on the chain from one character to the
    // next (first in the entry, so that it is the entry's low half and needs no shift).
    std::uint32_t next;
    std::uint8_t values[2];
    std::uint8_t count;  // 0..2 values before the character
    std::uint8_t unused = 0;
};

constexpr int kMaskCount = 16;

constexpr std::array<TextStep, 4 * kMaskCount * kMaskCount> MakeTextSteps()
{
    std::array<TextStep, 4 * kMaskCount * kMaskCount> steps{};
    for (int from = 0; from < 4; ++from) {
        const auto current = static_cast<std::uint8_t>(1 << from);
        for (int mask = 0; mask < kMaskCount; ++mask) {
            for (int nextMask = 0; nextMask < kMaskCount; ++nextMask) {
                TextStep& step = steps[static_cast<std::size_t>((from * kMaskCount + mask) * kMaskCount + nextMask)];
                step.next = static_cast<std::uint32_t>(from * kMaskCount * kMaskCount);
                if (mask == 0 || (mask & current) != 0) continue;  // no text, or no switch
                const bool lone = (mask & nextMask) == 0;
                if (lone && (mask & kAlpha) && current == kLower) {
                    step.values[0] = 27;
                    step.count = 1;
                    continue;
                }
                if (lone && (mask & kPunct)) {
                    step.values[0] = 29;
                    step.count = 1;
                    continue;
                }
                const int target = lone ? mask : mask & nextMask;
                const int to = std::countr_zero(static_cast<unsigned>(target));
                const Latch& latch = kLatches[from][to];
                step.count = latch.count;
                step.values[0] = latch.values[0];
                step.values[1] = latch.values[1];
                step.next = static_cast<std::uint32_t>(to * kMaskCount * kMaskCount);
            }
        }
    }
    return steps;
}
constexpr std::array<TextStep, 4 * kMaskCount* kMaskCount> kTextSteps = MakeTextSteps();

// Writes the segment's value sequence (without the final pad) to v, which has room for three
// values per character and one more; returns the end. Answers nullptr for a segment holding a
// byte that text compaction cannot hold, for the caller to report through EmitTextValues.
unsigned char* WriteTextValues(std::string_view segment, unsigned char* v)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(segment.data());
    const std::size_t len = segment.size();
    if (len == 0) return v;
    unsigned invalid = 0;
    std::uint32_t row = 0;  // Alpha
    auto put = [&](TextChar tc, TextChar following) {
        invalid |= tc.mask == 0;
        const TextStep step = kTextSteps[row + (tc.mask * kMaskCount + following.mask)];
        // Both latch places are written whatever the count; the character overwrites the
        // first unused one.
        v[0] = step.values[0];
        v[1] = step.values[1];
        v[step.count] = tc.value;
        v += step.count + 1;
        row = step.next;
    };
    TextChar tc = kTextCharTable[p[0]];
    for (std::size_t m = 1; m < len; ++m) {
        const TextChar following = kTextCharTable[p[m]];
        put(tc, following);
        tc = following;
    }
    put(tc, TextChar{});  // the last character has none after it
    return invalid != 0 ? nullptr : v;
}

// Base-900 digits of the decimal digits d[0..len) (ASCII, most significant first) into out,
// least significant first; returns how many, without leading zero digits (at least one).
// The number is held in limbs of nine decimal digits, limb[0] the most significant, and
// divided by 900^3 per pass: a pass yields three base-900 digits where dividing by 900 digit
// by digit would need three passes over every decimal digit. limbs must hold (len + 8) / 9.
int DecimalToBase900Digits(const char* d, std::size_t len, std::uint32_t* limbs, std::uint16_t* out)
{
    constexpr std::uint64_t kLimb = 1000000000;  // 10^9
    constexpr std::uint64_t kCube = 729000000;   // 900^3
    // The first limb takes the digits that do not fill a whole one.
    std::size_t first = len % 9 == 0 ? 9 : len % 9;
    std::size_t limbCount = 0;
    for (std::size_t pos = 0; pos < len; first = 9) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < first; ++i) v = v * 10 + static_cast<std::uint32_t>(d[pos + i] - '0');
        limbs[limbCount++] = v;
        pos += first;
    }
    std::size_t lead = 0;  // limbs before this one are zero
    int digits = 0;
    while (lead < limbCount) {
        std::uint64_t r = 0;
        for (std::size_t i = lead; i < limbCount; ++i) {
            const std::uint64_t x = r * kLimb + limbs[i];  // below 900^3 * 10^9 < 2^60
            limbs[i] = static_cast<std::uint32_t>(x / kCube);
            r = x % kCube;
        }
        while (lead < limbCount && limbs[lead] == 0) ++lead;
        auto r32 = static_cast<std::uint32_t>(r);
        out[digits++] = static_cast<std::uint16_t>(r32 % 900);
        r32 /= 900;
        out[digits++] = static_cast<std::uint16_t>(r32 % 900);
        out[digits++] = static_cast<std::uint16_t>(r32 / 900);
    }
    while (digits > 1 && out[digits - 1] == 0) --digits;  // a value below 900 has one digit
    if (digits == 0) out[digits++] = 0;                   // no digits at all: the value 0
    return digits;
}

}  // namespace

std::string_view SegmentBytes(ByteView text, int start1, int length)
{
    if (start1 < 1 || length < 0 || static_cast<std::size_t>(start1 - 1) + length > text.size())
        throw std::out_of_range("segment outside the text");
    return text.substr(static_cast<std::size_t>(start1 - 1), static_cast<std::size_t>(length));
}

void AppendTextSegment(std::string_view segment, Codewords& out)
{
    // At most three values per character (a two-value latch and the character) and the pad.
    // The values are written one byte each into the room made for the codewords, then paired
    // in place: codeword i takes the bytes of values 2i and 2i + 1, which it overwrites.
    const std::size_t base = out.size();
    out.resize(base + segment.size() * 3 / 2 + 2);
    auto* const values = reinterpret_cast<unsigned char*>(out.data() + base);
    unsigned char* v = WriteTextValues(segment, values);
    if (v == nullptr) [[unlikely]] {
        // A byte that is not text: the same values again one at a time, up to that byte, so
        // that the error is the one a too long sequence before it would have given first.
        v = values;
        EmitTextValues(
            segment, [&](std::uint8_t value) { *v++ = value; },
            [&] {
                if (v - values > kMaxTextValues) throw Pdf417Overflow("text value sequence too long");
            });
    }
    if ((v - values) % 2 != 0) *v++ = 29;
    const std::ptrdiff_t count = v - values;
    if (count > kMaxTextValues) throw Pdf417Overflow("text value sequence too long");
    const std::size_t pairs = static_cast<std::size_t>(count) / 2;
    std::uint16_t* const codewords = out.data() + base;
    if constexpr (std::endian::native == std::endian::little) {
        // Codeword i is the 16-bit word that holds its own two values, the first in the low
        // byte: a word-by-word map that the compiler runs eight words at a time.
        for (std::size_t i = 0; i < pairs; ++i) {
            const unsigned w = codewords[i];
            codewords[i] = static_cast<std::uint16_t>((w & 0xFF) * 30 + (w >> 8));
        }
    } else {
        for (std::size_t i = 0; i < pairs; ++i) {
            const unsigned high = values[2 * i];
            const unsigned low = values[2 * i + 1];
            codewords[i] = static_cast<std::uint16_t>(high * 30 + low);
        }
    }
    out.resize(base + pairs);
}

void AppendNumericSegment(std::string_view segment, Codewords& out)
{
    for (const char c : segment)
        if (c < '0' || c > '9') throw std::invalid_argument("numeric segment holds a non-digit");
    char digits[45];
    std::uint32_t limbs[5];
    std::uint16_t base900[18];
    for (std::size_t pos = 0; pos < segment.size(); pos += 44) {
        const std::size_t group = std::min<std::size_t>(44, segment.size() - pos);
        digits[0] = '1';  // keeps the group's leading zeros
        segment.copy(digits + 1, group, pos);
        const int count = DecimalToBase900Digits(digits, group + 1, limbs, base900);
        for (int i = count - 1; i >= 0; --i) out.push_back(base900[i]);
    }
}

void AppendByteSegment(std::string_view segment, Codewords& out)
{
    const std::size_t full = segment.size() / 6 * 6;
    for (std::size_t pos = 0; pos < full; pos += 6) {
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < 6; ++i) v = v << 8 | static_cast<std::uint8_t>(segment[pos + i]);
        std::uint16_t digits[5];
        for (int i = 4; i >= 0; --i) {
            digits[i] = static_cast<std::uint16_t>(v % 900);
            v /= 900;
        }
        out.insert(out.end(), digits, digits + 5);
    }
    for (std::size_t pos = full; pos < segment.size(); ++pos) out.push_back(static_cast<std::uint8_t>(segment[pos]));
}

}  // namespace detail

Codewords CompactTextSegment(ByteView text, std::int16_t start, std::int16_t length)
{
    Codewords out;
    out.reserve(static_cast<std::size_t>(length) * 3 / 2 + 1);
    detail::AppendTextSegment(detail::SegmentBytes(text, start, length), out);
    return out;
}

std::vector<std::uint8_t> TextValueSequence(ByteView text, std::int16_t start, std::int16_t length)
{
    const std::string_view segment = detail::SegmentBytes(text, start, length);
    std::vector<std::uint8_t> values;
    values.reserve(static_cast<std::size_t>(length) * 3 + 1);
    auto overflowing = [&] {
        if (values.size() > static_cast<std::size_t>(detail::kMaxTextValues))
            throw Pdf417Overflow("text value sequence too long");
    };
    detail::EmitTextValues(
        segment, [&](std::uint8_t v) { values.push_back(v); }, overflowing);
    if (values.size() % 2 != 0) values.push_back(29);
    overflowing();
    return values;
}

Codewords CompactNumericSegment(ByteView text, std::int16_t start, std::int16_t length)
{
    Codewords out;
    out.reserve(static_cast<std::size_t>(length) / 3 + 2);
    detail::AppendNumericSegment(detail::SegmentBytes(text, start, length), out);
    return out;
}

Codewords CompactByteSegment(ByteView text, std::int16_t start, std::int16_t length)
{
    Codewords out;
    out.reserve(static_cast<std::size_t>(length));
    detail::AppendByteSegment(detail::SegmentBytes(text, start, length), out);
    return out;
}

Codewords DecimalToBase900(std::string_view decimal)
{
    if (decimal.empty()) throw std::invalid_argument("not a decimal digit text");
    for (const char c : decimal)
        if (c < '0' || c > '9') throw std::invalid_argument("not a decimal digit text");
    std::vector<std::uint32_t> limbs((decimal.size() + 8) / 9);
    // Three base-900 digits per 29 bits: n decimal digits never need more than n / 2 + 3.
    std::vector<std::uint16_t> reversed(decimal.size() / 2 + 3);
    const int count = detail::DecimalToBase900Digits(decimal.data(), decimal.size(), limbs.data(), reversed.data());
    return Codewords(reversed.rend() - count, reversed.rend());
}

}  // namespace glyphcoder
