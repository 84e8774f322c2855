/*
 * Converts GUIDs to and from the 38-character braced text form. Writing gives uppercase digits;
 * reading accepts either case and rejects any other layout.
 */
#include "automation/guid.h"

namespace automation {

std::string GuidToString(const GUID& g)
{
    // Formatted by hand: class creation formats a GUID on every call.
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string s(38, '-');
    // Writes the low digits of v from right to left, zero-padded: put(10, 0x1A, 4) places 001A at
    // positions 10 to 13.
    auto put = [&](std::size_t at, std::uint32_t v, int digits) {
        for (int i = digits - 1; i >= 0; --i, v >>= 4) s[at + static_cast<std::size_t>(i)] = kHex[v & 0xF];
    };
    s[0] = '{';
    put(1, g.Data1, 8);
    put(10, g.Data2, 4);
    put(15, g.Data3, 4);
    put(20, g.Data4[0], 2);
    put(22, g.Data4[1], 2);
    for (int i = 0; i < 6; ++i) put(25 + 2 * static_cast<std::size_t>(i), g.Data4[2 + i], 2);
    s[37] = '}';
    return s;
}

std::u16string GuidToU16String(const GUID& g)
{
    std::string s = GuidToString(g);
    return std::u16string(s.begin(), s.end());
}

namespace {
bool HexValue(char c, unsigned& v)
{
    if (c >= '0' && c <= '9')
        v = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f')
        v = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
        v = static_cast<unsigned>(c - 'A' + 10);
    else
        return false;
    return true;
}
// Does no bounds check, so the caller must have verified the length. Up to 8 digits fit in out; on
// failure it holds a partial value.
bool Field(std::string_view s, std::size_t from, std::size_t count, std::uint32_t& out)
{
    out = 0;
    for (std::size_t i = 0; i < count; ++i) {
        unsigned v;
        if (!HexValue(s[from + i], v)) return false;
        out = out * 16 + v;
    }
    return true;
}
}  // namespace

std::optional<GUID> GuidFromString(std::string_view s)
{
    // The length is tested first, which keeps the indexing here and in Field within the text.
    if (s.size() != 38 || s[0] != '{' || s[9] != '-' || s[14] != '-' || s[19] != '-' || s[24] != '-' || s[37] != '}')
        return std::nullopt;
    GUID g;
    std::uint32_t v;
    if (!Field(s, 1, 8, g.Data1)) return std::nullopt;
    if (!Field(s, 10, 4, v)) return std::nullopt;
    g.Data2 = static_cast<std::uint16_t>(v);
    if (!Field(s, 15, 4, v)) return std::nullopt;
    g.Data3 = static_cast<std::uint16_t>(v);
    for (int i = 0; i < 8; ++i) {
        // Steps over the hyphen at 24: i = 1 reads at 22, i = 2 at 25 and i = 7 at 35, just before
        // the closing brace.
        std::size_t at = i < 2 ? 20 + 2 * i : 25 + 2 * (i - 2);
        if (!Field(s, at, 2, v)) return std::nullopt;
        g.Data4[i] = static_cast<std::uint8_t>(v);
    }
    return g;
}

}  // namespace automation
