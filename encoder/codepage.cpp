#include <cstring>
#include <stdexcept>
#include <string>

#include "encoder/pdf417.h"
#include "tables.h"

namespace glyphcoder {
namespace {

const detail::CodePageTable* FindCodePage(int codePage) {
    switch (codePage) {
        case 1251: return &detail::kCodePage1251;
        case 1252: return &detail::kCodePage1252;
        case 866: return &detail::kCodePage866;
        default: return nullptr;
    }
}

const detail::CodePageTable& RequireCodePage(int codePage) {
    const detail::CodePageTable* table = FindCodePage(codePage);
    if (table == nullptr)
        throw std::invalid_argument("unsupported code page " + std::to_string(codePage));
    return *table;
}

inline char ToByte(const detail::CodePageTable& table, char16_t ch) {
    if (ch < 0x80) return static_cast<char>(ch);
    const std::uint8_t b = table.blocks[table.blockOf[ch >> 8]][ch & 0xFF];
    return b != 0 ? static_cast<char>(b) : '?';
}

}  // namespace

bool IsSupportedCodePage(int codePage) { return FindCodePage(codePage) != nullptr; }

std::vector<int> SupportedCodePages() { return {1251, 1252, 866}; }

std::string ToCodePageBytes(std::u16string_view text, int codePage) {
    const detail::CodePageTable& table = RequireCodePage(codePage);
    std::string bytes(text.size(), '\0');
    char* out = bytes.data();
    const char16_t* p = text.data();
    const char16_t* const end = p + text.size();
    while (p < end) {
        // Four characters below U+0080 at a time: the common case is plain ASCII.
        while (end - p >= 4) {
            std::uint64_t four;
            std::memcpy(&four, p, sizeof four);
            if ((four & 0xFF80FF80FF80FF80ull) != 0) break;
            out[0] = static_cast<char>(p[0]);
            out[1] = static_cast<char>(p[1]);
            out[2] = static_cast<char>(p[2]);
            out[3] = static_cast<char>(p[3]);
            out += 4;
            p += 4;
        }
        if (p == end) break;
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
    }
    bytes.resize(static_cast<std::size_t>(out - bytes.data()));
    return bytes;
}

std::u16string FromCodePageBytes(ByteView bytes, int codePage) {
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
