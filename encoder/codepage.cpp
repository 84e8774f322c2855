#include <cstring>
#include <stdexcept>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "internal.h"
#include "encoder/pdf417.h"
#include "tables.h"

namespace glyphcoder {
namespace {

const detail::CodePageTable* FindCodePage(int codePage)
{
    switch (codePage) {
    case 1251: return &detail::kCodePage1251;
    case 1252: return &detail::kCodePage1252;
    case 866: return &detail::kCodePage866;
    default: return nullptr;
    }
}

const detail::CodePageTable& RequireCodePage(int codePage)
{
    const detail::CodePageTable* table = FindCodePage(codePage);
    if (table == nullptr) throw std::invalid_argument("unsupported code page " + std::to_string(codePage));
    return *table;
}

inline char ToByte(const detail::CodePageTable& table, char16_t ch)
{
    if (ch < 0x80) return static_cast<char>(ch);
    const std::uint8_t b = table.blocks[table.blockOf[ch >> 8]][ch & 0xFF];
    return b != 0 ? static_cast<char>(b) : '?';
}

}  // namespace

bool IsSupportedCodePage(int codePage) { return FindCodePage(codePage) != nullptr; }

std::vector<int> SupportedCodePages() { return {1251, 1252, 866}; }

namespace detail {

std::size_t WriteCodePageBytes(std::u16string_view text, int codePage, char* const bytes)
{
    const detail::CodePageTable& table = RequireCodePage(codePage);
    char* out = bytes;
    const char16_t* p = text.data();
    const char16_t* const end = p + text.size();
    auto one = [&] {
        const char16_t ch = *p++;
        if (ch < 0x80) {
            *out++ = static_cast<char>(ch);
        } else if (ch >= 0xD800 && ch <= 0xDFFF) {
            // A character outside the basic plane is one character to the user: one '?', not
            // one per code unit. A lone surrogate is a broken character and also becomes '?'.
            if (ch <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF) ++p;
            *out++ = '?';
        } else {
            *out++ = ToByte(table, ch);
        }
    };
    // The common case is plain ASCII: characters below U+0080 go over as they are, a block at
    // a time. A block that holds any other character is converted one character at a time,
    // and the next block is tried again as a whole.
#if defined(__SSE2__)
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
    while (end - p >= 8) {
        const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(eight, high), _mm_setzero_si128());
        if (_mm_movemask_epi8(ascii) == 0xFFFF) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(eight, eight));
            out += 8;
            p += 8;
            continue;
        }
        for (const char16_t* const stop = p + 8; p < stop;) one();  // a pair may end past stop
    }
#else
    while (end - p >= 4) {
        std::uint64_t four;
        std::memcpy(&four, p, sizeof four);
        if ((four & 0xFF80FF80FF80FF80ull) == 0) {
            out[0] = static_cast<char>(p[0]);
            out[1] = static_cast<char>(p[1]);
            out[2] = static_cast<char>(p[2]);
            out[3] = static_cast<char>(p[3]);
            out += 4;
            p += 4;
            continue;
        }
        for (const char16_t* const stop = p + 4; p < stop;) one();
    }
#endif
    while (p < end) one();
    return static_cast<std::size_t>(out - bytes);
}

}  // namespace detail

std::string ToCodePageBytes(std::u16string_view text, int codePage)
{
    std::string bytes(text.size(), '\0');
    bytes.resize(detail::WriteCodePageBytes(text, codePage, bytes.data()));
    return bytes;
}

std::u16string FromCodePageBytes(ByteView bytes, int codePage)
{
    const detail::CodePageTable& table = RequireCodePage(codePage);
    std::u16string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<std::uint8_t>(c);
        text.push_back(b < 0x80 ? char16_t{b} : static_cast<char16_t>(table.upper[b - 0x80]));
    }
    return text;
}

}  // namespace glyphcoder
