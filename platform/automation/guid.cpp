#include "guid.h"

#include <cstdio>

namespace automation {

std::string GuidToString(const GUID& g) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1,
                  g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                  g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

std::u16string GuidToU16String(const GUID& g) {
    std::string s = GuidToString(g);
    return std::u16string(s.begin(), s.end());
}

namespace {
bool HexValue(char c, unsigned& v) {
    if (c >= '0' && c <= '9') v = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') v = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') v = static_cast<unsigned>(c - 'A' + 10);
    else return false;
    return true;
}
bool Field(std::string_view s, std::size_t from, std::size_t count, std::uint32_t& out) {
    out = 0;
    for (std::size_t i = 0; i < count; ++i) {
        unsigned v;
        if (!HexValue(s[from + i], v)) return false;
        out = out * 16 + v;
    }
    return true;
}
}  // namespace

std::optional<GUID> GuidFromString(std::string_view s) {
    if (s.size() != 38 || s[0] != '{' || s[9] != '-' || s[14] != '-' || s[19] != '-' ||
        s[24] != '-' || s[37] != '}')
        return std::nullopt;
    GUID g;
    std::uint32_t v;
    if (!Field(s, 1, 8, g.Data1)) return std::nullopt;
    if (!Field(s, 10, 4, v)) return std::nullopt;
    g.Data2 = static_cast<std::uint16_t>(v);
    if (!Field(s, 15, 4, v)) return std::nullopt;
    g.Data3 = static_cast<std::uint16_t>(v);
    for (int i = 0; i < 8; ++i) {
        std::size_t at = i < 2 ? 20 + 2 * i : 25 + 2 * (i - 2);
        if (!Field(s, at, 2, v)) return std::nullopt;
        g.Data4[i] = static_cast<std::uint8_t>(v);
    }
    return g;
}

}  // namespace automation
