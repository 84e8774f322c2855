// The argument syntax of autoinvoke: "TYPE[@BOUNDS][&]:VALUE" read into the VARIANTs a call
// passes. Kept apart from the program so that the fuzz target drives the very same parser.
#pragma once

#include <charconv>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

#include "automation/automation.h"

namespace autoinvoke {

using namespace automation;

// A command line that does not follow the syntax; the message says what is wrong.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Arrays within arrays and the dimensions of one array together: as deep as the language's
// arrays may have dimensions. Deeper input is refused before it is read, so that neither the
// stack nor the work grows with it.
inline constexpr int kMaxArrayNesting = 60;

template <class T> inline T Integer(std::string_view v)
{
    T out{};
    std::string_view digits = v;
    int base = 10;
    bool neg = false;
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
        neg = digits[0] == '-';
        digits.remove_prefix(1);
    }
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    }
    long long wide = 0;
    auto r = std::from_chars(digits.data(), digits.data() + digits.size(), wide, base);
    if (digits.empty() || r.ec != std::errc() || r.ptr != digits.data() + digits.size())
        throw UsageError("not an integer: " + std::string(v));
    if (neg) wide = -wide;
    if (wide < static_cast<long long>(std::numeric_limits<T>::min()) ||
        (wide > 0 && static_cast<unsigned long long>(wide) > std::numeric_limits<T>::max()))
        throw UsageError("out of range: " + std::string(v));
    out = static_cast<T>(wide);
    return out;
}

// One command-line argument: the VARIANT passed, and for by-reference arguments the caller's
// variable it points to.
struct Argument {
    Variant variable;  // the value, or the variable a reference points to
    VARIANT passed{};
    bool byRef = false;
    VARTYPE declared = VT_EMPTY;  // the type of the variable, for printing
};

// Reads one command-line argument into a; throws UsageError.
void ParseArgument(std::string_view s, Argument& a);

}  // namespace autoinvoke
