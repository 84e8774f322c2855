// Text, numeric and byte compaction of one segment.
#include <bit>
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

template <class Overflowing>
[[noreturn]] [[gnu::noinline]] void NotText(std::uint8_t byte, Overflowing& overflowing) {
    overflowing();
    throw std::invalid_argument("byte " + std::to_string(byte) + " cannot be text compacted");
}

// Writes the segment's value sequence (without the final pad) to sink, one value at a time.
// Throws for a byte that text compaction cannot hold; before that, overflowing(values so far)
// is asked so that a too long sequence fails as it would have when it reached the limit.
template <class Sink, class Overflowing>
void EmitTextValues(std::string_view segment, Sink&& sink, Overflowing&& overflowing) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(segment.data());
    const std::size_t len = segment.size();
    auto lookup = [&](std::size_t m) {
        const TextChar tc = kTextCharTable[p[m]];
        if (tc.mask == 0) [[unlikely]] NotText(p[m], overflowing);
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

// Base-900 digits of the decimal digits d[0..len) (ASCII, most significant first) into out,
// least significant first; returns how many, without leading zero digits (at least one).
// The number is held in limbs of nine decimal digits, limb[0] the most significant, and
// divided by 900^3 per pass: a pass yields three base-900 digits where dividing by 900 digit
// by digit would need three passes over every decimal digit. limbs must hold (len + 8) / 9.
int DecimalToBase900Digits(const char* d, std::size_t len, std::uint32_t* limbs,
                           std::uint16_t* out) {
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
    if (digits == 0) out[digits++] = 0;                     // no digits at all: the value 0
    return digits;
}

}  // namespace

std::string_view SegmentBytes(ByteView text, int start1, int length) {
    if (start1 < 1 || length < 0 || static_cast<std::size_t>(start1 - 1) + length > text.size())
        throw std::out_of_range("segment outside the text");
    return text.substr(static_cast<std::size_t>(start1 - 1), static_cast<std::size_t>(length));
}

void AppendTextSegment(std::string_view segment, Codewords& out) {
    // At most three values per character (a two-value latch and the character) and the pad.
    // The values are written one byte each into the room made for the codewords, then paired
    // in place: codeword i takes the bytes of values 2i and 2i + 1, which it overwrites.
    const std::size_t base = out.size();
    out.resize(base + segment.size() * 3 / 2 + 2);
    auto* const values = reinterpret_cast<unsigned char*>(out.data() + base);
    unsigned char* v = values;
    auto count = [&] { return v - values; };
    EmitTextValues(
        segment, [&](std::uint8_t value) { *v++ = value; },
        [&] {
            if (count() > kMaxTextValues) throw Pdf417Overflow("text value sequence too long");
        });
    if (count() % 2 != 0) *v++ = 29;
    if (count() > kMaxTextValues) throw Pdf417Overflow("text value sequence too long");
    const std::size_t pairs = static_cast<std::size_t>(count()) / 2;
    std::uint16_t* const codewords = out.data() + base;
    for (std::size_t i = 0; i < pairs; ++i) {
        const unsigned high = values[2 * i];
        const unsigned low = values[2 * i + 1];
        codewords[i] = static_cast<std::uint16_t>(high * 30 + low);
    }
    out.resize(base + pairs);
}

void AppendNumericSegment(std::string_view segment, Codewords& out) {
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

void AppendByteSegment(std::string_view segment, Codewords& out) {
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
    for (std::size_t pos = full; pos < segment.size(); ++pos)
        out.push_back(static_cast<std::uint8_t>(segment[pos]));
}

}  // namespace detail

Codewords CompactTextSegment(ByteView text, std::int16_t start, std::int16_t length) {
    Codewords out;
    out.reserve(static_cast<std::size_t>(length) * 3 / 2 + 1);
    detail::AppendTextSegment(detail::SegmentBytes(text, start, length), out);
    return out;
}

std::vector<std::uint8_t> TextValueSequence(ByteView text, std::int16_t start,
                                            std::int16_t length) {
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

Codewords CompactNumericSegment(ByteView text, std::int16_t start, std::int16_t length) {
    Codewords out;
    out.reserve(static_cast<std::size_t>(length) / 3 + 2);
    detail::AppendNumericSegment(detail::SegmentBytes(text, start, length), out);
    return out;
}

Codewords CompactByteSegment(ByteView text, std::int16_t start, std::int16_t length) {
    Codewords out;
    out.reserve(static_cast<std::size_t>(length));
    detail::AppendByteSegment(detail::SegmentBytes(text, start, length), out);
    return out;
}

Codewords DecimalToBase900(std::string_view decimal) {
    if (decimal.empty()) throw std::invalid_argument("not a decimal digit text");
    for (const char c : decimal)
        if (c < '0' || c > '9') throw std::invalid_argument("not a decimal digit text");
    std::vector<std::uint32_t> limbs((decimal.size() + 8) / 9);
    // Three base-900 digits per 29 bits: n decimal digits never need more than n / 2 + 3.
    std::vector<std::uint16_t> reversed(decimal.size() / 2 + 3);
    const int count = detail::DecimalToBase900Digits(decimal.data(), decimal.size(),
                                                     limbs.data(), reversed.data());
    return Codewords(reversed.rend() - count, reversed.rend());
}

}  // namespace glyphcoder
