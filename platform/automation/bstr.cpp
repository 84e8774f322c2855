/*
 * Allocates, frees and measures BSTR strings on top of malloc, and converts between UTF-16 and
 * UTF-8. SysAllocStringLen builds the block, and the other allocating functions go through it.
 * SysFreeString steps back over the prefix to reach malloc's pointer, so a BSTR must be released
 * there and not with plain free. Both converters accept malformed input and put U+FFFD in its
 * place instead of failing.
 */
#include "automation/bstr.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace automation {

namespace {
// Layout: [uint32 byte count][characters][NUL], the BSTR pointing at the characters. The prefix
// is padded to 8 bytes so that the characters stay as aligned as malloc's block.
constexpr std::size_t kPrefix = 8;

// The count sits in the four bytes directly before the characters, the upper half of the 8-byte
// prefix. It excludes the final NUL.
std::uint32_t& ByteCount(BSTR s)
{
    return *reinterpret_cast<std::uint32_t*>(reinterpret_cast<char*>(s) - sizeof(std::uint32_t));
}
}  // namespace

BSTR SysAllocStringLen(LPCOLESTR text, UINT len)
{
    // The limit is (4294967295 - 8 - 2) / 2 = 2147483642 characters, so the byte count still fits
    // the 32-bit prefix field.
    if (len > (std::numeric_limits<std::uint32_t>::max() - kPrefix - 2) / 2) return nullptr;
    std::size_t bytes = std::size_t{len} * sizeof(OLECHAR);
    char* block = static_cast<char*>(std::malloc(kPrefix + bytes + sizeof(OLECHAR)));
    if (!block) return nullptr;
    BSTR s = reinterpret_cast<BSTR>(block + kPrefix);
    ByteCount(s) = static_cast<std::uint32_t>(bytes);
    // A null text asks for a zero-filled string of that length, which the caller can fill in
    // afterwards.
    if (text)
        std::memcpy(s, text, bytes);
    else
        std::memset(s, 0, bytes);
    s[len] = 0;
    return s;
}

BSTR SysAllocString(LPCOLESTR text)
{
    if (!text) return nullptr;
    UINT len = 0;
    while (text[len]) ++len;
    return SysAllocStringLen(text, len);
}

void SysFreeString(BSTR s)
{
    if (s) std::free(reinterpret_cast<char*>(s) - kPrefix);
}

bool SysReAllocStringLen(BSTR* s, LPCOLESTR text, UINT len)
{
    if (!s) return false;
    // The new string is made before the old one is freed: text may point into *s, and a failed
    // allocation must leave *s as it was.
    BSTR fresh = SysAllocStringLen(text, len);
    if (!fresh) return false;
    SysFreeString(*s);
    *s = fresh;
    return true;
}

UINT SysStringByteLen(BSTR s) { return s ? ByteCount(s) : 0; }
UINT SysStringLen(BSTR s) { return SysStringByteLen(s) / sizeof(OLECHAR); }

BSTR AllocBstr(std::u16string_view text) { return SysAllocStringLen(text.data(), static_cast<UINT>(text.size())); }

std::string ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A surrogate
            // without its partner becomes U+FFFD below.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string FromUtf8(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto b = static_cast<unsigned char>(text[i]);
        char32_t c;
        std::size_t n;
        if (b < 0x80) {
            c = b;
            n = 1;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            n = 2;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            n = 3;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07;
            n = 4;
        } else {
            out += u'\xFFFD';
            ++i;
            continue;
        }
        bool ok = i + n <= text.size();
        for (std::size_t k = 1; ok && k < n; ++k) {
            auto cb = static_cast<unsigned char>(text[i + k]);
            if ((cb & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (cb & 0x3F);
        }
        // The smallest code point allowed for a sequence of n bytes. Bytes C0 80 decode to 0,
        // below 0x80, so this overlong form is refused.
        static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        if (!ok || c < kMin[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out += u'\xFFFD';
            // Just the lead byte is skipped, so decoding resumes at the very next byte; a cut-off
            // E2 82 yields two U+FFFD.
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += n;
    }
    return out;
}

}  // namespace automation
