// Constant tables of the encoder and the few internal helpers that the stages share.
// Not part of the public interface; tests include it to check the tables themselves.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace glyphcoder::detail {

// ---- Text compaction ----------------------------------------------------------------------------

enum : std::uint8_t { kAlpha = 1, kLower = 2, kMixed = 4, kPunct = 8 };

struct TextChar {
    std::uint8_t mask = 0;   // sub-modes that hold the character; 0: not a text character
    std::uint8_t value = 0;  // its value 0..29, the same in every sub-mode of the mask
};

// The four sub-mode alphabets, each character at the index that is its value. Latch and shift
// values (and Punctuation's 29) have no character; '\0' marks them.
inline constexpr char kAlphaChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ ";
inline constexpr char kLowerChars[] = "abcdefghijklmnopqrstuvwxyz ";
inline constexpr char kMixedChars[] = "0123456789&\r\t,:#-.$/+%*=^\0 ";
inline constexpr char kPunctChars[] = ";<>@[\\]_`~!\r\t,:\n-.$/\"|*()?{}'";

constexpr std::array<TextChar, 256> MakeTextCharTable()
{
    std::array<TextChar, 256> table{};
    auto add = [&table](const char* chars, std::size_t count, std::uint8_t flag) {
        for (std::size_t v = 0; v < count; ++v) {
            const auto c = static_cast<unsigned char>(chars[v]);
            if (c == 0) continue;
            TextChar& entry = table[c];
            // A character must have one value in every sub-mode that holds it.
            if (entry.mask != 0 && entry.value != v) throw "inconsistent text compaction table";
            entry.mask = static_cast<std::uint8_t>(entry.mask | flag);
            entry.value = static_cast<std::uint8_t>(v);
        }
    };
    add(kAlphaChars, sizeof kAlphaChars - 1, kAlpha);
    add(kLowerChars, sizeof kLowerChars - 1, kLower);
    add(kMixedChars, sizeof kMixedChars - 1, kMixed);
    add(kPunctChars, sizeof kPunctChars - 1, kPunct);
    return table;
}

// Indexed by byte: the (mask, value) pair of every text character (HT, LF, CR and 32..126).
inline constexpr std::array<TextChar, 256> kTextCharTable = MakeTextCharTable();

// ---- Error correction ---------------------------------------------------------------------------

inline constexpr int kEcLevels = 9;
inline constexpr int kEcCoefficientCount = 2 + 4 + 8 + 16 + 32 + 64 + 128 + 256 + 512;

constexpr int EcOffset(int level) { return (1 << (level + 1)) - 2; }

// The generator coefficients of every level, a_0 first, level L at EcOffset(L).
extern const std::array<std::uint16_t, kEcCoefficientCount> kEcCoefficients;

// ---- Glyph tables ----------------------------------------------------------------------------------

inline constexpr int kGlyphTableLetters = 929 * 3;
extern const char kClusterGlyphs[3][kGlyphTableLetters + 1];

// A codeword's group with the '*' that follows it in the code string, as UTF-16 characters.
struct GlyphQuad {
    char16_t c[4];
};
// kGlyphQuads[table][codeword], the same letters as kClusterGlyphs.
extern const std::array<std::array<GlyphQuad, 929>, 3> kGlyphQuads;

// ---- Code pages -------------------------------------------------------------------------------------

struct CodePageTable {
    int codePage;
    std::uint16_t upper[128];  // character of byte 128 + i
    // Character to byte, for characters from U+0080 on: blockOf[ch >> 8] picks a block of
    // blocks (0: the empty block), its entry [ch & 0xFF] is the byte, 0 when the page lacks it.
    std::uint8_t blockOf[256];
    const std::uint8_t (*blocks)[256];
};

extern const CodePageTable kCodePage1251;
extern const CodePageTable kCodePage1252;
extern const CodePageTable kCodePage866;

}  // namespace glyphcoder::detail
