// Splitting the byte view into text, numeric and byte segments, and joining their compacted
// codewords with the mode codewords.
#include <bit>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "internal.h"
#include "encoder/pdf417.h"
#include "tables.h"

namespace glyphcoder {
namespace {

// Byte -> mode, with the text characters taken from the compaction table so the two cannot
// disagree about what text compaction accepts.
constexpr std::array<std::int16_t, 256> MakeClassTable()
{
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

// The classes as ranges, the form a vector compare can test sixteen bytes at a time.
constexpr bool IsDigitByte(int b) { return b >= '0' && b <= '9'; }
constexpr bool IsTextByte(int b) { return b == 9 || b == 10 || b == 13 || (b >= 32 && b <= 126); }
constexpr bool RangesMatchTable()
{
    for (int b = 0; b < 256; ++b) {
        const std::int16_t mode = IsDigitByte(b) ? kModeNumeric : IsTextByte(b) ? kModeText : kModeByte;
        if (kClassTable[static_cast<std::size_t>(b)] != mode) return false;
    }
    return true;
}
static_assert(RangesMatchTable(), "the class ranges and the text compaction table disagree");

// How short a run must be to give up its own mode for a neighbour's: a run shorter than the
// figure for its place takes the neighbour's mode. The stages and the one-walk segmentation both
// read them here.
struct NumericThresholds {
    int firstBeforeText;  // the first run, text after it
    int firstBeforeByte;  // the first run, bytes after it
    int lastAfterText;    // the last run, text before it
    int lastAfterByte;    // the last run, bytes before it
    int betweenBytes;     // bytes on both sides
    int textThenByte;     // text before, bytes after
    int betweenTexts;     // text on both sides
};
// With bytes before and text after, or as the only run, the digits stay numeric.
constexpr NumericThresholds kNumeric{.firstBeforeText = 8,
                                     .firstBeforeByte = 2,
                                     .lastAfterText = 7,
                                     .lastAfterByte = 2,
                                     .betweenBytes = 4,
                                     .textThenByte = 5,
                                     .betweenTexts = 8};

struct TextThresholds {
    int lastAfterByte;  // the last segment, bytes before it
    int betweenBytes;   // bytes on both sides
    int besideOneByte;  // bytes on one side only
};
// A first text segment, or one without a byte neighbour, stays text.
constexpr TextThresholds kText{.lastAfterByte = 2, .betweenBytes = 5, .besideOneByte = 3};

// The mode a numeric run keeps or takes from its neighbours' classes (0: no neighbour there).
inline std::int16_t NumericRunMode(std::int16_t prev, std::int16_t next, int len)
{
    if (prev == 0) {
        if (next == kModeText && len < kNumeric.firstBeforeText) return kModeText;
        if (next == kModeByte && len < kNumeric.firstBeforeByte) return kModeByte;
        return kModeNumeric;  // also the only run of the text
    }
    if (next == 0) {
        if (prev == kModeText && len < kNumeric.lastAfterText) return kModeText;
        if (prev == kModeByte && len < kNumeric.lastAfterByte) return kModeByte;
        return kModeNumeric;
    }
    if (prev == kModeByte && next == kModeByte) return len < kNumeric.betweenBytes ? kModeByte : kModeNumeric;
    if (prev == kModeText && next == kModeByte) return len < kNumeric.textThenByte ? kModeText : kModeNumeric;
    if (prev == kModeText && next == kModeText) return len < kNumeric.betweenTexts ? kModeText : kModeNumeric;
    return kModeNumeric;  // byte before and text after
}

// The mode a text segment keeps or takes from its neighbours' modes (0: no neighbour there),
// after numeric runs were re-marked and equal neighbours joined.
inline std::int16_t TextSegmentMode(std::int16_t prev, std::int16_t next, int len)
{
    if (prev == 0) return kModeText;  // a first text segment stays text
    const bool prevByte = prev == kModeByte;
    if (next == 0) return prevByte && len < kText.lastAfterByte ? kModeByte : kModeText;
    const bool nextByte = next == kModeByte;
    if (prevByte && nextByte) return len < kText.betweenBytes ? kModeByte : kModeText;
    if (prevByte || nextByte) return len < kText.besideOneByte ? kModeByte : kModeText;
    return kModeText;
}

}  // namespace

std::int16_t ClassifyCharacter(std::uint8_t byte) { return kClassTable[byte]; }

std::vector<Segment> SplitIntoSegments(ByteView text)
{
    if (text.size() > detail::kMaxTextLength) throw Pdf417Overflow("text too long: the position counter overflows");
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
    for (std::size_t j = 0; j + 1 < count; ++j) s[j].Length = static_cast<std::int16_t>(s[j + 1].Length - s[j].Length);
    s[count - 1].Length = static_cast<std::int16_t>(n - static_cast<std::size_t>(s[count - 1].Length));
    segments.resize(count);
    return segments;
}

void ReclassifyNumericSegments(std::vector<Segment>& segments)
{
    const std::size_t n = segments.size();
    if (n < 2) return;  // a lone numeric segment stays numeric whatever its length
    for (std::size_t i = 0; i < n; ++i) {
        Segment& s = segments[i];
        if (s.Mode != kModeNumeric) continue;
        const std::int16_t prev = i == 0 ? 0 : segments[i - 1].Mode;
        const std::int16_t next = i == n - 1 ? 0 : segments[i + 1].Mode;
        s.Mode = NumericRunMode(prev, next, s.Length);
    }
}

void ReclassifyTextSegments(std::vector<Segment>& segments)
{
    const std::size_t n = segments.size();
    for (std::size_t i = 1; i < n; ++i) {
        Segment& s = segments[i];
        if (s.Mode != kModeText) continue;
        const std::int16_t next = i == n - 1 ? 0 : segments[i + 1].Mode;
        s.Mode = TextSegmentMode(segments[i - 1].Mode, next, s.Length);
    }
}

void MergeSegments(std::vector<Segment>& segments)
{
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

std::size_t StandardSegments(ByteView text, Segment* out)
{
    if (text.size() > kMaxTextLength) throw Pdf417Overflow("text too long: the position counter overflows");
    const std::size_t n = text.size();
    if (n == 0) return 0;
    // SplitIntoSegments, ReclassifyNumericSegments, MergeSegments, ReclassifyTextSegments and
    // MergeSegments as one walk: each stage takes the previous stage's segments one at a time
    // as they end, and decides on a segment as soon as the next one's mode is known. No length
    // can overflow, since the whole text fits the 16-bit count.
    std::size_t count = 0;
    auto append = [&](std::int16_t mode, int len) {  // last join
        if (count != 0 && out[count - 1].Mode == mode)
            out[count - 1].Length = static_cast<std::int16_t>(out[count - 1].Length + len);
        else
            out[count++] = {static_cast<std::int16_t>(len), mode};
    };
    // A joined segment waits for the mode of the one behind it.
    std::int16_t joinedMode = 0;
    int joinedLength = 0;
    std::int16_t beforeJoined = 0;
    auto finishJoined = [&](std::int16_t next) {
        const std::int16_t mode =
            joinedMode == kModeText ? TextSegmentMode(beforeJoined, next, joinedLength) : joinedMode;
        append(mode, joinedLength);
        beforeJoined = joinedMode;
    };
    // A run of one class ends where the next class begins, so both its neighbours are known.
    std::int16_t previousRun = 0;
    auto run = [&](std::int16_t cls, int len, std::int16_t next) {
        const std::int16_t mode = cls == kModeNumeric ? NumericRunMode(previousRun, next, len) : cls;
        previousRun = cls;
        if (mode == joinedMode) {
            joinedLength += len;
            return;
        }
        if (joinedMode != 0) finishJoined(mode);
        joinedMode = mode;
        joinedLength = len;
    };

    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    std::int16_t cls = kClassTable[p[0]];
    std::size_t start = 0;
    auto boundary = [&](std::size_t i) {
        const std::int16_t next = kClassTable[p[i]];
        run(cls, static_cast<int>(i - start), next);
        start = i;
        cls = next;
    };
    std::size_t i = 1;
#if defined(__SSE2__)
    // Sixteen bytes at a time against the byte before each: a bit per change of class.
    {
        const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));  // unsigned order as signed
        auto below = [&](int b) { return _mm_set1_epi8(static_cast<char>(b ^ 0x80)); };
        const __m128i digitLow = below('0' - 1), digitHigh = below('9' + 1);
        const __m128i printLow = below(31), printHigh = below(127);
        const __m128i tab = _mm_set1_epi8(9), lf = _mm_set1_epi8(10), cr = _mm_set1_epi8(13);
        auto classes = [&](__m128i x, __m128i& digit, __m128i& textual) {
            const __m128i t = _mm_xor_si128(x, flip);
            digit = _mm_and_si128(_mm_cmpgt_epi8(t, digitLow), _mm_cmplt_epi8(t, digitHigh));
            const __m128i print = _mm_and_si128(_mm_cmpgt_epi8(t, printLow), _mm_cmplt_epi8(t, printHigh));
            const __m128i space =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, tab), _mm_cmpeq_epi8(x, lf)), _mm_cmpeq_epi8(x, cr));
            textual = _mm_or_si128(print, space);
        };
        for (; i + 16 <= n; i += 16) {
            __m128i digitHere, textHere, digitBefore, textBefore;
            classes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), digitHere, textHere);
            classes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i - 1)), digitBefore, textBefore);
            const __m128i changed =
                _mm_or_si128(_mm_xor_si128(digitHere, digitBefore), _mm_xor_si128(textHere, textBefore));
            for (auto bits = static_cast<unsigned>(_mm_movemask_epi8(changed)); bits != 0; bits &= bits - 1)
                boundary(i + static_cast<std::size_t>(std::countr_zero(bits)));
        }
    }
#endif
    for (; i < n; ++i)
        if (kClassTable[p[i]] != cls) boundary(i);
    run(cls, static_cast<int>(n - start), 0);
    finishJoined(0);
    return count;
}

std::size_t DataCodewordsBound(ByteView text, std::size_t segmentCount)
{
    // Text compaction writes at most 1.5 codewords per character, every segment at most two
    // more (mode codeword, pad or a one-byte shift).
    return text.size() * 3 / 2 + segmentCount * 2 + 2;
}

void AppendDataCodewords(ByteView text, std::span<const Segment> segments, Codewords& out)
{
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
        default: throw std::invalid_argument("segment with an unknown mode");
        }
        start += s.Length;
    }
}

}  // namespace detail

Codewords AssembleDataCodewords(ByteView text, const std::vector<Segment>& segments)
{
    Codewords out;
    out.reserve(detail::DataCodewordsBound(text, segments.size()));
    detail::AppendDataCodewords(text, segments, out);
    return out;
}

}  // namespace glyphcoder
