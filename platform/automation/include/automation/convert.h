// Conversions between values as late binding performs them, and the helpers that an automation
// language's run time adds on top (its string form of a value, Null handling).
//
// VariantChangeType (variant.h) follows the platform:
//   - numbers convert into each other; a fractional value goes to the nearest integer, a tie to
//     the even one (2.5 -> 2, 3.5 -> 4); leaving the target's range is DISP_E_OVERFLOW;
//   - text converts to a number in the locale of the LCID (its decimal separator; spaces around
//     the number and an exponent are allowed, group separators are not); text that is not a
//     number, blank text included, is DISP_E_TYPEMISMATCH; "True"/"False" also read as booleans;
//   - numbers convert to text (15 significant digits for floating point, the locale's separator);
//   - Empty reads as 0 or the empty string; Null converts only to Null (else DISP_E_TYPEMISMATCH);
//   - an object converts through its default value (DISPID_VALUE) unless VARIANT_NOVALUEPROP.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "variant.h"

namespace automation {

// The decimal separator of a locale; for LOCALE_USER_DEFAULT and unknown identifiers, the one of
// the user's environment (LC_ALL / LC_NUMERIC / LANG), read once per process.
std::u16string DecimalSeparator(LCID lcid);

// The language run time's string form of a value (what converting it to String gives):
// Null is "invalid use of Null" (CTL_E_INVALIDUSEOFNULL); arrays and objects without a default
// value are DISP_E_TYPEMISMATCH.
HRESULT VarToText(const VARIANT& v, std::u16string& out, LCID lcid = LOCALE_USER_DEFAULT);

// Text to a 16-bit integer by the rules above.
HRESULT TextToI2(std::u16string_view text, std::int16_t& out, LCID lcid = LOCALE_USER_DEFAULT);

// Stores value into the variable a VARIANT stands for, as an assignment in the language does:
// through the reference when target is by-reference (converted to the referenced type, a
// VARIANT reference taking the value as it is), else into target itself. Null stored into a
// typed variable is CTL_E_INVALIDUSEOFNULL. On failure target and what it refers to are
// unchanged.
HRESULT AssignThroughRef(VARIANT* target, const VARIANT& value);

// A short name of a type tag: "i4", "bstr&", "array(variant)&" ...
std::string VarTypeName(VARTYPE vt);

}  // namespace automation
