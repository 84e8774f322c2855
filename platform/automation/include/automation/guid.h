// GUIDs: class, interface and library identities.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace automation {

struct GUID {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::array<std::uint8_t, 8> Data4{};

    constexpr bool operator==(const GUID&) const = default;
};

using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using REFGUID = const GUID&;

namespace detail {
consteval std::uint32_t HexDigit(char c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<std::uint32_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<std::uint32_t>(c - 'A' + 10);
    throw "not a hex digit";  // a compile-time error for a malformed literal
}
consteval std::uint32_t HexField(const char* s, int from, int count) {
    std::uint32_t v = 0;
    for (int i = 0; i < count; ++i) v = v * 16 + HexDigit(s[from + i]);
    return v;
}
}  // namespace detail

// A GUID from its registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", checked at compile time.
consteval GUID MakeGuid(const char (&s)[39]) {
    if (s[0] != '{' || s[9] != '-' || s[14] != '-' || s[19] != '-' || s[24] != '-' || s[37] != '}')
        throw "malformed GUID literal";
    GUID g;
    g.Data1 = detail::HexField(s, 1, 8);
    g.Data2 = static_cast<std::uint16_t>(detail::HexField(s, 10, 4));
    g.Data3 = static_cast<std::uint16_t>(detail::HexField(s, 15, 4));
    g.Data4[0] = static_cast<std::uint8_t>(detail::HexField(s, 20, 2));
    g.Data4[1] = static_cast<std::uint8_t>(detail::HexField(s, 22, 2));
    for (int i = 0; i < 6; ++i)
        g.Data4[2 + i] = static_cast<std::uint8_t>(detail::HexField(s, 25 + 2 * i, 2));
    return g;
}

inline constexpr GUID GUID_NULL{};
inline constexpr IID IID_NULL{};

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hex, as the registry holds it.
std::string GuidToString(const GUID& g);
std::u16string GuidToU16String(const GUID& g);
// Reads the registry form (either letter case); nothing for anything else.
std::optional<GUID> GuidFromString(std::string_view text);

}  // namespace automation
