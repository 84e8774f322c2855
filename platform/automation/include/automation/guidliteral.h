// Reading a GUID literal at compile time. The header names no GUID type of its own: it fills any
// struct with the four GUID fields, so that the Windows build of the component, which uses the
// system's GUID, shares it with the layer's guid.h.
#pragma once

#include <type_traits>

namespace automation::detail {

consteval unsigned HexDigit(char c)
{
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    throw "not a hex digit";  // a compile-time error for a malformed literal
}

consteval unsigned long HexField(const char* s, int from, int count)
{
    unsigned long v = 0;
    for (int i = 0; i < count; ++i) v = v * 16 + HexDigit(s[from + i]);
    return v;
}

// The GUID of the registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (either letter case).
template <class Guid> consteval Guid ParseGuidLiteral(const char (&s)[39])
{
    if (s[0] != '{' || s[9] != '-' || s[14] != '-' || s[19] != '-' || s[24] != '-' || s[37] != '}')
        throw "malformed GUID literal";
    Guid g{};
    g.Data1 = static_cast<decltype(g.Data1)>(HexField(s, 1, 8));
    g.Data2 = static_cast<decltype(g.Data2)>(HexField(s, 10, 4));
    g.Data3 = static_cast<decltype(g.Data3)>(HexField(s, 15, 4));
    using Byte = std::remove_cvref_t<decltype(g.Data4[0])>;
    g.Data4[0] = static_cast<Byte>(HexField(s, 20, 2));
    g.Data4[1] = static_cast<Byte>(HexField(s, 22, 2));
    for (int i = 0; i < 6; ++i) g.Data4[2 + i] = static_cast<Byte>(HexField(s, 25 + 2 * i, 2));
    return g;
}

}  // namespace automation::detail
