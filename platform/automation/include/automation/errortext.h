// The usual English texts of automation error codes. Pure and free of the layer's types (the codes
// are plain numbers here), so that the Windows build of the component, which has the system's
// names for the codes, reads the same texts from the same table.
#pragma once

#include <cstdint>
#include <string_view>

namespace automation::detail {

// The text of the code ("Type mismatch", "Subscript out of range", ...), empty when there is none.
constexpr std::u16string_view ErrorTextOf(std::int32_t code)
{
    switch (static_cast<std::uint32_t>(code)) {
    case 0x80020005: return u"Type mismatch";              // DISP_E_TYPEMISMATCH
    case 0x8002000A: return u"Overflow";                   // DISP_E_OVERFLOW
    case 0x8002000B: return u"Subscript out of range";     // DISP_E_BADINDEX
    case 0x8002000E: return u"Wrong number of arguments";  // DISP_E_BADPARAMCOUNT
    case 0x80020004: return u"Argument not optional";      // DISP_E_PARAMNOTFOUND
    case 0x80020003: return u"Member not found";           // DISP_E_MEMBERNOTFOUND
    case 0x80020006: return u"Unknown name";               // DISP_E_UNKNOWNNAME
    case 0x800A005E: return u"Invalid use of Null";        // CTL_E_INVALIDUSEOFNULL
    case 0x800A005B: return u"Object variable not set";    // CTL_E_OBJECTNOTSET
    case 0x800A01B6:                                       // CTL_E_OBJECTDOESNTSUPPORT
        return u"Object doesn't support this property or method";
    case 0x8007000E: return u"Out of memory";                       // E_OUTOFMEMORY
    case 0x80070057: return u"Invalid procedure call or argument";  // E_INVALIDARG
    case 0x80004003: return u"Invalid pointer";                     // E_POINTER
    case 0x80040154: return u"Class not registered";                // REGDB_E_CLASSNOTREG
    case 0x800401F3: return u"Invalid class string";                // CO_E_CLASSSTRING
    default: return {};
    }
}

}  // namespace automation::detail
