// GUIDs: class, interface and library identities.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "guidliteral.h"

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

// A GUID from its registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", checked at compile time.
consteval GUID MakeGuid(const char (&s)[39]) { return detail::ParseGuidLiteral<GUID>(s); }

inline constexpr GUID GUID_NULL{};
inline constexpr IID IID_NULL{};

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hex, as the registry holds it.
std::string GuidToString(const GUID& g);
std::u16string GuidToU16String(const GUID& g);
// Reads the registry form (either letter case); nothing for anything else.
std::optional<GUID> GuidFromString(std::string_view text);

}  // namespace automation
