// Splitting the byte view into text, numeric and byte segments, and joining their compacted
// codewords with the mode codewords.
#include <stdexcept>

#include "internal.h"
#include "encoder/pdf417.h"
#include "tables.h"

namespace glyphcoder {
namespace {

// Byte -> mode, with the text characters taken from the compaction table so the two cannot
// disagree about what text compaction accepts.
constexpr std::array<std::int16_t, 256> MakeClassTable() {
    std::array<std::int16_t, 256> table{};
    for (int b = 0; b < 256; ++b) {
        if (b >= '0' && b <= '9')
            table[static_cast<std::size_t>(b)] = kModeNumeric;
        else if (detail::kTextCharTable[static_cast<std::size_t>(b)].mask != 0)
            table[static_cast<std::size_t>(b)] = kModeText;
        else
            table[static_cast<std::size_t>(b)] = kModeByte;
    }
    return table;
}
constexpr std::array<std::int16_t, 256> kClassTable = MakeClassTable();

}  // namespace

std::int16_t ClassifyCharacter(std::uint8_t byte) { return kClassTable[byte]; }

std::vector<Segment> SplitIntoSegments(ByteView text) {
    if (text.size() > detail::kMaxTextLength)
        throw Pdf417Overflow("text too long: the position counter overflows");
    std::vector<Segment> segments;
    if (text.empty()) return segments;
    // Room for the worst case (every character its own run). The loop has no branch on the
    // data, since mixed texts change class at every other character: each character writes
    // its position and class into the next free slot, which only a change of class keeps.
    // Lengths follow from the starts afterwards.
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t n = text.size();
    segments.resize(n);
    Segment* s = segments.data();
    std::int16_t mode = kClassTable[p[0]];
    s[0] = {0, mode};
    std::size_t count = 1;  // never above i, so s[count] stays inside
    for (std::size_t i = 1; i < n; ++i) {
        const std::int16_t m = kClassTable[p[i]];
        s[count] = {static_cast<std::int16_t>(i), m};
        count += m != mode;
        mode = m;
    }
    for (std::size_t j = 0; j + 1 < count; ++j)
        s[j].Length = static_cast<std::int16_t>(s[j + 1].Length - s[j].Length);
    s[count - 1].Length = static_cast<std::int16_t>(n - static_cast<std::size_t>(s[count - 1].Length));
    segments.resize(count);
    return segments;
}

void ReclassifyNumericSegments(std::vector<Segment>& segments) {
    const std::size_t n = segments.size();
    if (n < 2) return;  // a lone numeric segment stays numeric whatever its length
    for (std::size_t i = 0; i < n; ++i) {
        Segment& s = segments[i];
        if (s.Mode != kModeNumeric) continue;
        const int len = s.Length;
        if (i == 0) {
            const std::int16_t next = segments[1].Mode;
            if (next == kModeText && len < 8)
                s.Mode = kModeText;
            else if (next == kModeByte && len == 1)
                s.Mode = kModeByte;
        } else if (i == n - 1) {
            const std::int16_t prev = segments[i - 1].Mode;
            if (prev == kModeText && len < 7)
                s.Mode = kModeText;
            else if (prev == kModeByte && len == 1)
                s.Mode = kModeByte;
        } else {
            const std::int16_t prev = segments[i - 1].Mode;
            const std::int16_t next = segments[i + 1].Mode;
            if (prev == kModeByte && next == kModeByte) {
                if (len < 4) s.Mode = kModeByte;
            } else if (prev == kModeText && next == kModeByte) {
                if (len < 5) s.Mode = kModeText;
            } else if (prev == kModeText && next == kModeText) {
                if (len < 8) s.Mode = kModeText;
            }
            // byte before and text after: the digits stay numeric
        }
    }
}

void ReclassifyTextSegments(std::vector<Segment>& segments) {
    const std::size_t n = segments.size();
    for (std::size_t i = 1; i < n; ++i) {
        Segment& s = segments[i];
        if (s.Mode != kModeText) continue;
        const int len = s.Length;
        const bool prevByte = segments[i - 1].Mode == kModeByte;
        if (i == n - 1) {
            if (prevByte && len == 1) s.Mode = kModeByte;
            continue;
        }
        const bool nextByte = segments[i + 1].Mode == kModeByte;
        if (prevByte && nextByte) {
            if (len < 5) s.Mode = kModeByte;
        } else if (prevByte || nextByte) {
            if (len < 3) s.Mode = kModeByte;
        }
    }
}

void MergeSegments(std::vector<Segment>& segments) {
    if (segments.size() < 2) return;
    // One compacting pass: the same result as joining neighbours and shifting the rest down.
    std::size_t last = 0;
    for (std::size_t i = 1; i < segments.size(); ++i) {
        if (segments[i].Mode == segments[last].Mode) {
            const int joined = segments[last].Length + segments[i].Length;
            if (joined > 32767) throw Pdf417Overflow("segment length overflows");
            segments[last].Length = static_cast<std::int16_t>(joined);
        } else {
            segments[++last] = segments[i];
        }
    }
    segments.resize(last + 1);
}

namespace detail {

std::size_t DataCodewordsBound(ByteView text, std::size_t segmentCount) {
    // Text compaction writes at most 1.5 codewords per character, every segment at most two
    // more (mode codeword, pad or a one-byte shift).
    return text.size() * 3 / 2 + segmentCount * 2 + 2;
}

void AppendDataCodewords(ByteView text, std::span<const Segment> segments, Codewords& out) {
    int start = 1;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const Segment& s = segments[i];
        const std::string_view bytes = detail::SegmentBytes(text, start, s.Length);
        switch (s.Mode) {
            case kModeText:
                if (i > 0) out.push_back(kModeText);
                detail::AppendTextSegment(bytes, out);
                break;
            case kModeByte:
                if (s.Length == 1) {
                    // The shift 913 exists only in text compaction: a reader meets it at the
                    // start of the symbol or after text, but after digits it is in numeric
                    // compaction, where 913 means nothing and the symbol becomes unreadable.
                    // There the byte latch carries the one byte for the same two codewords.
                    const bool afterNumeric = i > 0 && segments[i - 1].Mode == kModeNumeric;
                    out.push_back(afterNumeric ? kModeByte : kShiftByte);
                    out.push_back(static_cast<std::uint8_t>(bytes[0]));
                } else {
                    out.push_back(s.Length % 6 == 0 ? kModeByte6 : kModeByte);
                    detail::AppendByteSegment(bytes, out);
                }
                break;
            case kModeNumeric:
                out.push_back(kModeNumeric);
                detail::AppendNumericSegment(bytes, out);
                break;
            default:
                throw std::invalid_argument("segment with an unknown mode");
        }
        start += s.Length;
    }
}

}  // namespace detail

Codewords AssembleDataCodewords(ByteView text, const std::vector<Segment>& segments) {
    Codewords out;
    out.reserve(detail::DataCodewordsBound(text, segments.size()));
    detail::AppendDataCodewords(text, segments, out);
    return out;
}

}  // namespace glyphcoder
