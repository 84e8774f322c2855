// glyphcoder: the PDF417 encoder.
//
// EncodePdf417 turns a text into the code string: the symbol written as rows of characters of
// the barcode font "Code PDF417" (one line per row, CR LF after every line). The stages are
// public so that they can be tested and reused on their own; they keep no state between calls.
//
// The encoder counts in 16-bit signed integers like the component it was made for. Leaving that
// range (a text of 32,767 characters or more, a level of 14 or more, a text sub-mode value
// sequence longer than 16,383, a symbol total above 32,767) throws Pdf417Overflow: the call fails
// as a whole, errorCode keeps what it had, and no code string is returned.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace glyphcoder {

// Error codes written through EncodePdf417's errorCode.
enum : std::int16_t {
    kPdf417Ok = 0,
    kPdf417EmptyText = 1,
    kPdf417TooManyCodewords = 2,
    kPdf417TooManyRows = 3,
    kPdf417LevelLowered = 10,  // a warning: the code string is still produced
};

// Mode (latch) codewords.
enum : std::int16_t {
    kModeText = 900,
    kModeByte = 901,
    kModeNumeric = 902,
    kShiftByte = 913,
    kModeByte6 = 924,
};

class Pdf417Overflow : public std::overflow_error {
public:
    using std::overflow_error::overflow_error;
};

// One run of characters compacted in one mode.
struct Segment {
    std::int16_t Length;
    std::int16_t Mode;  // kModeText, kModeByte or kModeNumeric
    bool operator==(const Segment&) const = default;
};

using Codewords = std::vector<std::uint16_t>;
// The byte view of the text: one byte per character, in the chosen single-byte code page.
using ByteView = std::string_view;

// ---- Character to byte ----------------------------------------------------------------------

// Single-byte code pages the encoder can read a text in. 1251 is the default.
bool IsSupportedCodePage(int codePage);
std::vector<int> SupportedCodePages();
// Converts each character on its own; a character the code page cannot hold becomes '?'. A
// character outside the basic plane (a surrogate pair) is one character and becomes one '?',
// as is a lone surrogate.
// Throws std::invalid_argument for an unsupported code page.
std::string ToCodePageBytes(std::u16string_view text, int codePage = 1251);
// The reverse, for tools and tests: every byte to its UTF-16 character.
std::u16string FromCodePageBytes(ByteView bytes, int codePage = 1251);

// ---- Segmentation and compaction --------------------------------------------------------------

std::int16_t ClassifyCharacter(std::uint8_t byte);
std::vector<Segment> SplitIntoSegments(ByteView text);
void ReclassifyNumericSegments(std::vector<Segment>& segments);
void ReclassifyTextSegments(std::vector<Segment>& segments);
void MergeSegments(std::vector<Segment>& segments);
Codewords AssembleDataCodewords(ByteView text, const std::vector<Segment>& segments);

// start is 1-based, as the segment walk counts it.
Codewords CompactTextSegment(ByteView text, std::int16_t start, std::int16_t length);
// The text sub-mode values 0..29 before pairing (latches, shifts and the pad included).
std::vector<std::uint8_t> TextValueSequence(ByteView text, std::int16_t start, std::int16_t length);
Codewords CompactNumericSegment(ByteView text, std::int16_t start, std::int16_t length);
Codewords CompactByteSegment(ByteView text, std::int16_t start, std::int16_t length);
// Base-900 digits of a decimal text, most significant first, no leading zero digits.
Codewords DecimalToBase900(std::string_view decimal);

// How the text becomes data codewords. Standard is the encoder's fixed segmentation rules, what
// the component and every tool use unless asked; Minimal searches every sequence of modes and
// text sub-modes for the fewest data codewords (a shortest path over positions and states),
// for the smallest symbol a reader accepts.
enum class Compaction { Standard, Minimal };

// The data codeword list of the minimal compaction.
Codewords MinimalDataCodewords(ByteView bytes);

// ---- Error correction ---------------------------------------------------------------------------

// The generator coefficients a_0 .. a_(k-1) of level 0..8 (k = 2^(level+1)).
std::span<const std::uint16_t> EcCoefficients(int level);
std::int16_t ChooseSecurityLevel(std::int16_t securityLevel, std::int16_t dataCount);
// Returns the size S; lowers level (errorCode 10) or sets errorCode 2.
std::int16_t FitSecurityLevel(std::int16_t dataCount, std::int16_t& level, std::int16_t columns,
                              std::int16_t& errorCode);
Codewords ComputeErrorCorrection(std::span<const std::uint16_t> dataRegion, std::int16_t level);

// ---- Layout and glyph output ---------------------------------------------------------------------

std::int16_t ChooseColumnCount(std::int16_t columns, std::int16_t total);
// Length descriptor, data codewords and pads.
Codewords CompleteDataRegion(const Codewords& data, std::int16_t level, std::int16_t columns);
std::u16string BuildCodeString(std::span<const std::uint16_t> sequence, std::int16_t level, std::int16_t columns);
// The three-letter group of codeword w (0..928) in cluster table 0, 1 or 2 (clusters 0, 3, 6).
std::string_view GlyphGroup(int table, int codeword);

// ---- Whole symbol ---------------------------------------------------------------------------------

struct Symbol {
    Codewords sequence;  // length descriptor, data, pads, error correction: rows * columns
    std::int16_t rows = 0;
    std::int16_t columns = 0;
    std::int16_t level = 0;
};

// Everything up to the code string, on a byte view. Returns the error code (0, 1, 2, 3 or 10);
// out is filled for 0 and 10. securityLevel and columns are written back as EncodePdf417 does.
std::int16_t EncodeSymbol(ByteView bytes, std::int16_t& securityLevel, std::int16_t& columns, Symbol& out,
                          Compaction compaction = Compaction::Standard);

// The code string of a byte view.
std::u16string EncodePdf417Bytes(ByteView bytes, std::int16_t& securityLevel, std::int16_t& columns,
                                 std::int16_t& errorCode, Compaction compaction = Compaction::Standard);

// The encoder's entry: text read as bytes of codePage (default Windows-1251).
std::u16string EncodePdf417(std::u16string_view text, std::int16_t& securityLevel, std::int16_t& columns,
                            std::int16_t& errorCode, int codePage = 1251);

// A caller's own reading of a text as bytes, for a code page the encoder has no table for: one
// byte per character (a surrogate pair is one character), '?' for what the code page lacks.
using TextToBytes = std::function<std::string(std::u16string_view text)>;
// The entry with the caller's reading; the text is checked as by the entry above before
// toBytes sees it (an empty text is error 1, a text too long Pdf417Overflow).
std::u16string EncodePdf417(std::u16string_view text, std::int16_t& securityLevel, std::int16_t& columns,
                            std::int16_t& errorCode, const TextToBytes& toBytes);

}  // namespace glyphcoder
