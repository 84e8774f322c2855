// libFuzzer target over EncodePdf417 with arbitrary text, level and columns.
//
// Input: byte 0 picks the entry (bit 0: UTF-16 text through a code page, else the byte view)
// and the code page (bits 1-2); byte 1 picks the level from a table that covers the automatic
// choice, 0..8, values that are lowered and values that overflow; byte 2 is the column count as
// a signed byte; the rest is the text (pairs of bytes for UTF-16).
//
// Every result is checked for what the caller is promised (error codes, written-back level and
// columns, the code string's form), and in differential mode (the default) every symbol produced
// is drawn and read back with zxing-cpp: it must give exactly the encoded bytes. Nothing is left
// out of the read-back: codes 1, 2 and 3 draw no symbol, and every other result must decode.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include <ZXing/ReadBarcode.h>

#include "encoder/image/image.h"
#include "encoder/modules.h"
#include "encoder/pdf417.h"

namespace {

using namespace glyphcoder;

[[noreturn]] void Finding(const char* what, const std::string& bytes, std::int16_t level, std::int16_t columns)
{
    std::fprintf(stderr, "FINDING: %s (level %d, columns %d, %zu bytes:", what, level, columns, bytes.size());
    for (unsigned char c : bytes) std::fprintf(stderr, " %d", c);
    std::fprintf(stderr, ")\n");
    std::abort();
}

bool Differential()
{
    static const bool on = [] {
        const char* v = std::getenv("PDF417_FUZZ_DIFFERENTIAL");
        return !(v && std::strcmp(v, "0") == 0);
    }();
    return on;
}

// A shift 913 met while numeric compaction is in force: readers that follow the standard take
// 913 only in text compaction (zxing-cpp then reads nothing), so the encoder must latch there.
bool ShiftAfterNumeric(const Symbol& symbol)
{
    const std::uint16_t m = symbol.sequence.at(0);
    bool numeric = false;
    for (std::size_t i = 1; i < m; ++i) {
        const std::uint16_t cw = symbol.sequence[i];
        if (cw == kShiftByte && numeric) return true;
        if (cw == kModeNumeric)
            numeric = true;
        else if (cw == kModeText || cw == kModeByte || cw == kModeByte6)
            numeric = false;
        else if (cw == kShiftByte)
            ++i;  // the shifted byte is data, whatever its value
    }
    return false;
}

void CheckCodeString(const std::u16string& code, std::int16_t columns, const std::string& bytes, std::int16_t level)
{
    const std::size_t lineLength = 4 * static_cast<std::size_t>(columns) + 13;
    if (code.size() % lineLength != 0) Finding("code string length", bytes, level, columns);
    const std::size_t rows = code.size() / lineLength;
    if (rows < 3 || rows > 90) Finding("row count out of 3..90", bytes, level, columns);
    for (std::size_t r = 0; r < rows; ++r) {
        const std::u16string_view line(code.data() + r * lineLength, lineLength);
        if (line.substr(0, 2) != u"+*" || line.substr(lineLength - 3) != u"-\r\n")
            Finding("line frame", bytes, level, columns);
        for (std::size_t g = 0; g < static_cast<std::size_t>(columns) + 2; ++g) {
            const std::u16string_view group = line.substr(2 + 4 * g, 4);
            for (int k = 0; k < 3; ++k) {
                const char16_t ch = group[k];
                if (!((ch >= u'A' && ch <= u'F') || (ch >= u'a' && ch <= u'z')))
                    Finding("letter outside the code", bytes, level, columns);
            }
            if (group[3] != u'*') Finding("group separator", bytes, level, columns);
        }
    }
}

std::optional<std::string> ReadBack(const std::u16string& code)
{
    const Raster picture = RasterizeModules(CodeStringToModules(code), ImageOptions{});
    const ZXing::ImageView view(picture.pixels.data(), picture.width, picture.height, ZXing::ImageFormat::Lum);
    const ZXing::Result result =
        ZXing::ReadBarcode(view, ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::PDF417));
    if (!result.isValid()) return std::nullopt;
    return std::string(result.bytes().begin(), result.bytes().end());
}

// Printed at exit, so that a run shows how much of it was checked against the decoder.
struct ReadBackCount {
    unsigned long read = 0;
    ~ReadBackCount()
    {
        if (read) std::fprintf(stderr, "pdf417_fuzz: %lu symbols read back by zxing-cpp\n", read);
    }
} g_count;

constexpr std::int16_t kLevels[16] = {-1, -2, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 14, 255, -32768};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3) return 0;
    const bool utf16 = data[0] & 1;
    const std::vector<int> pages = SupportedCodePages();
    const int codePage = pages[(data[0] >> 1 & 3) % pages.size()];
    const std::int16_t askedLevel = kLevels[data[1] & 15];
    const std::int16_t askedColumns = static_cast<std::int8_t>(data[2]);
    data += 3;
    size -= 3;

    std::string bytes;
    std::u16string text;
    if (utf16) {
        for (std::size_t i = 0; i + 1 < size; i += 2) text += static_cast<char16_t>(data[i] | data[i + 1] << 8);
        bytes = ToCodePageBytes(text, codePage);
    } else {
        bytes.assign(reinterpret_cast<const char*>(data), size);
    }

    std::int16_t level = askedLevel, columns = askedColumns, error = -7;
    std::u16string code;
    try {
        code = utf16 ? EncodePdf417(text, level, columns, error, codePage)
                     : EncodePdf417Bytes(bytes, level, columns, error);
    } catch (const Pdf417Overflow&) {
        // The 16-bit limits are out of reach for inputs this short, except a level of 14 or more.
        if (askedLevel < 14) Finding("overflow below level 14", bytes, askedLevel, askedColumns);
        // The call set 0 at entry and fails before any other code is written.
        if (error != kPdf417Ok) Finding("overflow left an error code", bytes, askedLevel, askedColumns);
        return 0;
    }
    // An empty text ends before the level is looked at.
    if (askedLevel >= 14 && !bytes.empty()) Finding("no overflow at level 14 or more", bytes, askedLevel, askedColumns);

    switch (error) {
    case kPdf417EmptyText:
        if (!bytes.empty() || !code.empty() || level != askedLevel || columns != askedColumns)
            Finding("empty-text result", bytes, askedLevel, askedColumns);
        return 0;
    case kPdf417TooManyCodewords:
    case kPdf417TooManyRows:
        if (!code.empty()) Finding("code string with an error", bytes, askedLevel, askedColumns);
        return 0;
    case kPdf417Ok:
    case kPdf417LevelLowered: break;
    default: Finding("unknown error code", bytes, askedLevel, askedColumns);
    }
    if (bytes.empty()) Finding("empty text encoded", bytes, askedLevel, askedColumns);
    if (columns < 1 || columns > 30) Finding("columns out of 1..30", bytes, askedLevel, askedColumns);
    if (level < 0 || level > 8) Finding("level out of 0..8", bytes, askedLevel, askedColumns);
    if (error == kPdf417Ok && askedLevel >= 0 && level != askedLevel)
        Finding("level changed without code 10", bytes, askedLevel, askedColumns);
    if (error == kPdf417LevelLowered && askedLevel >= 0 && level >= askedLevel)
        Finding("code 10 without a lower level", bytes, askedLevel, askedColumns);
    if (askedColumns >= 1 && columns != std::min<std::int16_t>(askedColumns, 30))
        Finding("columns asked for not used", bytes, askedLevel, askedColumns);
    CheckCodeString(code, columns, bytes, askedLevel);

    // The staged entry must build the same symbol as the whole call.
    Symbol symbol;
    std::int16_t level2 = askedLevel, columns2 = askedColumns;
    if (EncodeSymbol(bytes, level2, columns2, symbol) != error || level2 != level || columns2 != columns ||
        symbol.sequence.size() != static_cast<std::size_t>(symbol.rows) * symbol.columns ||
        BuildCodeString(symbol.sequence, symbol.level, symbol.columns) != code)
        Finding("EncodeSymbol disagrees with EncodePdf417", bytes, askedLevel, askedColumns);

    if (ShiftAfterNumeric(symbol)) Finding("byte shift 913 inside numeric compaction", bytes, askedLevel, askedColumns);
    // Every symbol produced is within zxing-cpp's reach; error codes 1, 2 and 3 produce none.
    if (Differential()) {
        ++g_count.read;
        const std::optional<std::string> read = ReadBack(code);
        if (!read) Finding("zxing-cpp cannot read the symbol", bytes, askedLevel, askedColumns);
        if (*read != bytes) Finding("zxing-cpp reads other bytes", bytes, askedLevel, askedColumns);
    }
    return 0;
}
