// Column count, row limit, data region, row indicators and the code string; the whole encoder.
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "internal.h"
#include "encoder/pdf417.h"
#include "tables.h"

namespace glyphcoder {
namespace {

constexpr int kMaxColumns = 30;
constexpr int kMaxRows = 90;
constexpr int kMinRows = 3;

// Number of pads that fill the last row, or the symbol up to three rows.
int PadCount(int total, int columns)
{
    if (total / columns < kMinRows) return kMinRows * columns - total;
    return total % columns == 0 ? 0 : columns - total % columns;
}

// Round to nearest, an exact half to the even neighbour, whatever the floating-point mode.
double RoundHalfEven(double v)
{
    const double down = std::floor(v);
    const double diff = v - down;
    if (diff > 0.5) return down + 1;
    if (diff < 0.5) return down;
    return std::fmod(down, 2.0) == 0 ? down : down + 1;
}

}  // namespace

std::int16_t ChooseColumnCount(std::int16_t columns, std::int16_t total)
{
    int c = columns > kMaxColumns ? kMaxColumns : columns;
    if (c < 1) {
        const double v = (std::sqrt(204.0 * total + 4761.0) - 69.0) / (34.0 / 1.3);
        const double r = RoundHalfEven(v);
        c = !(r >= 1) ? 1 : r > kMaxColumns ? kMaxColumns : static_cast<int>(r);
    }
    return static_cast<std::int16_t>(c);
}

namespace detail {

void FinishDataRegion(Codewords& region, std::int16_t level, std::int16_t columns)
{
    if (columns < 1) throw std::invalid_argument("column count below 1");
    const std::size_t n = region.size() - 1;
    if (n > 32767) throw Pdf417Overflow("too many data codewords");
    const int total = TotalCodewords(static_cast<std::int32_t>(n), level);
    const int pads = PadCount(total, columns);
    region.insert(region.end(), static_cast<std::size_t>(pads), kModeText);
    region[0] = static_cast<std::uint16_t>(n + 1 + static_cast<std::size_t>(pads));
}

}  // namespace detail

Codewords CompleteDataRegion(const Codewords& data, std::int16_t level, std::int16_t columns)
{
    Codewords region;
    region.reserve(data.size() + 1 + static_cast<std::size_t>(columns > 0 ? 3 * columns : 0));
    region.push_back(0);
    region.insert(region.end(), data.begin(), data.end());
    detail::FinishDataRegion(region, level, columns);
    return region;
}

std::string_view GlyphGroup(int table, int codeword)
{
    if (table < 0 || table > 2 || codeword < 0 || codeword > 928)
        throw std::out_of_range("no glyph group for this cluster table and codeword");
    return std::string_view(detail::kClusterGlyphs[table] + 3 * codeword, 3);
}

std::u16string BuildCodeString(std::span<const std::uint16_t> sequence, std::int16_t level, std::int16_t columns)
{
    if (columns < 1 || columns > kMaxColumns) throw std::invalid_argument("column count outside 1..30");
    if (level < 0 || level > 8) throw std::out_of_range("error-correction level outside 0..8");
    if (sequence.empty() || sequence.size() % static_cast<std::size_t>(columns) != 0)
        throw std::invalid_argument("symbol sequence is not whole rows");
    const int c = columns;
    const int rows = static_cast<int>(sequence.size()) / c;
    if (rows > kMaxRows) throw std::invalid_argument("symbol sequence has more than 90 rows");
    const int a = (rows - 1) / 3;
    const int b = 3 * level + (rows - 1) % 3;
    const int cc = c - 1;
    // Checked before writing, in a loop the compiler runs several codewords at a time, so that
    // the copy below has no test per codeword.
    std::uint16_t highest = 0;
    for (const std::uint16_t w : sequence) highest = w > highest ? w : highest;
    if (highest > 928) throw std::invalid_argument("codeword above 928");
    const std::size_t lineLength = static_cast<std::size_t>(4 * c + 13);
    std::u16string out(lineLength * static_cast<std::size_t>(rows), u'\0');
    char16_t* p = out.data();
    // A codeword's three letters and the '*' behind it are one 8-byte copy.
    auto put = [&p](const detail::GlyphQuad& quad) {
        std::memcpy(p, quad.c, sizeof quad.c);
        p += 4;
    };
    const std::uint16_t* row = sequence.data();
    int base = 0;  // 30 * (i / 3)
    for (int i = 0; i < rows; base += 30) {
        // Rows come in threes, one of each cluster table, with the same base.
        for (int t = 0; t < 3 && i < rows; ++t, ++i, row += c) {
            int left = 0;
            int right = 0;
            switch (t) {
            case 0:
                left = base + a;
                right = base + cc;
                break;
            case 1:
                left = base + b;
                right = base + a;
                break;
            default:
                left = base + cc;
                right = base + b;
                break;
            }
            const detail::GlyphQuad* quads = detail::kGlyphQuads[static_cast<std::size_t>(t)].data();
            *p++ = u'+';
            *p++ = u'*';
            put(quads[left]);
            for (int j = 0; j < c; ++j) put(quads[row[j]]);
            put(quads[right]);
            *p++ = u'-';
            *p++ = u'\r';
            *p++ = u'\n';
        }
    }
    return out;
}

std::int16_t EncodeSymbol(ByteView bytes, std::int16_t& securityLevel, std::int16_t& columns, Symbol& out,
                          Compaction compaction)
{
    out.sequence.clear();
    out.rows = out.columns = out.level = 0;
    if (bytes.empty()) return kPdf417EmptyText;

    // The data codewords go straight into the symbol sequence behind a place for the length
    // descriptor; the region is finished and the error correction appended in the same buffer.
    Codewords& seq = out.sequence;
    if (compaction == Compaction::Minimal) {
        seq.push_back(0);
        detail::AppendMinimalDataCodewords(bytes, seq);
        seq.reserve(seq.size() + kMinRows * kMaxColumns + 512);
    } else {
        // Never more segments than bytes; the usual short text needs no allocation for them.
        Segment onStack[1024];
        std::vector<Segment> onHeap;
        Segment* room = onStack;
        if (bytes.size() > std::size(onStack)) {
            onHeap.resize(bytes.size());
            room = onHeap.data();
        }
        const std::span<const Segment> segments(room, detail::StandardSegments(bytes, room));
        seq.reserve(detail::DataCodewordsBound(bytes, segments.size()) + 1 + kMinRows * kMaxColumns + 512);
        seq.push_back(0);
        detail::AppendDataCodewords(bytes, segments, seq);
    }
    if (seq.size() - 1 > 32767) throw Pdf417Overflow("too many data codewords");
    const auto n = static_cast<std::int16_t>(seq.size() - 1);

    std::int16_t level = ChooseSecurityLevel(securityLevel, n);
    const std::int16_t c = ChooseColumnCount(columns, detail::TotalCodewords(n, level));
    columns = c;
    std::int16_t code = kPdf417Ok;
    const std::int16_t size = FitSecurityLevel(n, level, c, code);
    securityLevel = level;
    if (code == kPdf417TooManyCodewords) {
        seq.clear();
        return code;
    }
    if (size / c > kMaxRows) {
        seq.clear();
        return kPdf417TooManyRows;
    }

    detail::FinishDataRegion(seq, level, c);
    detail::AppendErrorCorrection(std::span<const std::uint16_t>(seq.data(), seq.size()), level, seq);
    out.columns = c;
    out.rows = static_cast<std::int16_t>(seq.size() / static_cast<std::size_t>(c));
    out.level = level;
    return code;
}

std::u16string EncodePdf417Bytes(ByteView bytes, std::int16_t& securityLevel, std::int16_t& columns,
                                 std::int16_t& errorCode, Compaction compaction)
{
    errorCode = kPdf417Ok;
    Symbol symbol;
    const std::int16_t code = EncodeSymbol(bytes, securityLevel, columns, symbol, compaction);
    errorCode = code;
    if (code != kPdf417Ok && code != kPdf417LevelLowered) return {};
    return BuildCodeString(symbol.sequence, symbol.level, symbol.columns);
}

namespace {

// The checks on the text that come before any byte is read.
bool CheckText(std::u16string_view text, std::int16_t& errorCode)
{
    errorCode = kPdf417Ok;
    if (text.empty()) {
        errorCode = kPdf417EmptyText;
        return false;
    }
    // The position counter runs over the caller's UTF-16 units, before a surrogate pair is
    // folded into one byte, so the limit is checked on them.
    if (text.size() > detail::kMaxTextLength) throw Pdf417Overflow("text too long");
    return true;
}

}  // namespace

std::u16string EncodePdf417(std::u16string_view text, std::int16_t& securityLevel, std::int16_t& columns,
                            std::int16_t& errorCode, int codePage)
{
    if (!CheckText(text, errorCode)) return {};
    // One byte per character at most; the usual short text needs no allocation for them.
    char onStack[1024];
    std::string onHeap;
    char* room = onStack;
    if (text.size() > sizeof onStack) {
        onHeap.resize(text.size());
        room = onHeap.data();
    }
    const ByteView bytes(room, detail::WriteCodePageBytes(text, codePage, room));
    return EncodePdf417Bytes(bytes, securityLevel, columns, errorCode);
}

std::u16string EncodePdf417(std::u16string_view text, std::int16_t& securityLevel, std::int16_t& columns,
                            std::int16_t& errorCode, const TextToBytes& toBytes)
{
    if (!CheckText(text, errorCode)) return {};
    const std::string bytes = toBytes(text);
    return EncodePdf417Bytes(bytes, securityLevel, columns, errorCode);
}

}  // namespace glyphcoder
