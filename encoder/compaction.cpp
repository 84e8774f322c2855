// Text, numeric and byte compaction of one segment.
#include <bit>
#include <stdexcept>
#include <string>

#include "encoder/internal.h"
#include "encoder/pdf417.h"
#include "encoder/tables.h"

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

inline TextChar TextCharOf(char c) {
    const TextChar tc = kTextCharTable[static_cast<std::uint8_t>(c)];
    if (tc.mask == 0)
        throw std::invalid_argument("byte " + std::to_string(static_cast<std::uint8_t>(c)) +
                                    " cannot be text compacted");
    return tc;
}

// Writes the segment's value sequence (without the final pad) to sink, one value at a time.
template <class Sink>
void EmitTextValues(std::string_view segment, Sink&& sink) {
    std::uint8_t current = kAlpha;
    const std::size_t len = segment.size();
    for (std::size_t m = 0; m < len; ++m) {
        const TextChar tc = TextCharOf(segment[m]);
        if (tc.mask & current) {
            sink(tc.value);
            continue;
        }
        const std::uint8_t nextMask = m + 1 < len ? TextCharOf(segment[m + 1]).mask : 0;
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

// Writes base-900 digits of the decimal digits d[0..len) (values 0..9, most significant
// first) into out, least significant first; returns how many. d is used as scratch.
int DivideBy900(std::uint8_t* d, int len, std::uint16_t* out) {
    int count = 0;
    do {
        std::uint32_t r = 0;
        int q = 0;  // the quotient is written over the dividend; it never overtakes the reading
        for (int i = 0; i < len; ++i) {
            r = r * 10 + d[i];
            if (r >= 900)
                d[q++] = static_cast<std::uint8_t>(r / 900);
            else if (q > 0)
                d[q++] = 0;
            r %= 900;
        }
        out[count++] = static_cast<std::uint16_t>(r);
        len = q;
    } while (len > 0);
    return count;
}

}  // namespace

std::string_view SegmentBytes(ByteView text, int start1, int length) {
    if (start1 < 1 || length < 0 || static_cast<std::size_t>(start1 - 1) + length > text.size())
        throw std::out_of_range("segment outside the text");
    return text.substr(static_cast<std::size_t>(start1 - 1), static_cast<std::size_t>(length));
}

void AppendTextSegment(std::string_view segment, Codewords& out) {
    int count = 0;
    int high = -1;
    auto sink = [&](std::uint8_t value) {
        if (++count > kMaxTextValues) throw Pdf417Overflow("text value sequence too long");
        if (high < 0) {
            high = value;
        } else {
            out.push_back(static_cast<std::uint16_t>(high * 30 + value));
            high = -1;
        }
    };
    EmitTextValues(segment, sink);
    if (high >= 0) sink(29);
}

void AppendNumericSegment(std::string_view segment, Codewords& out) {
    std::uint8_t digits[45];
    std::uint16_t base900[16];
    for (std::size_t pos = 0; pos < segment.size(); pos += 44) {
        const std::size_t group = std::min<std::size_t>(44, segment.size() - pos);
        digits[0] = 1;  // keeps the group's leading zeros
        for (std::size_t i = 0; i < group; ++i) {
            const auto c = static_cast<std::uint8_t>(segment[pos + i]);
            if (c < '0' || c > '9') throw std::invalid_argument("numeric segment holds a non-digit");
            digits[i + 1] = static_cast<std::uint8_t>(c - '0');
        }
        const int count = DivideBy900(digits, static_cast<int>(group) + 1, base900);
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
    detail::EmitTextValues(segment, [&](std::uint8_t v) {
        if (values.size() >= static_cast<std::size_t>(detail::kMaxTextValues))
            throw Pdf417Overflow("text value sequence too long");
        values.push_back(v);
    });
    if (values.size() % 2 != 0) {
        if (values.size() >= static_cast<std::size_t>(detail::kMaxTextValues))
            throw Pdf417Overflow("text value sequence too long");
        values.push_back(29);
    }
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
    std::vector<std::uint8_t> digits;
    digits.reserve(decimal.size());
    for (const char c : decimal) {
        if (c < '0' || c > '9') throw std::invalid_argument("not a decimal digit text");
        digits.push_back(static_cast<std::uint8_t>(c - '0'));
    }
    // n decimal digits never need more than n / 2 + 1 base-900 digits.
    std::vector<std::uint16_t> reversed(decimal.size() / 2 + 1);
    const int count =
        detail::DivideBy900(digits.data(), static_cast<int>(digits.size()), reversed.data());
    return Codewords(reversed.rbegin() + (static_cast<int>(reversed.size()) - count),
                     reversed.rend());
}

}  // namespace glyphcoder
