/*
 * Converts VARIANT values between types and stores results through references. Convert follows a
 * by-reference source and hands the value to ConvertValue, which picks the rule for the pair of
 * types; numbers travel through Number, and text is first split into a DecimalText. A result is
 * built in a fresh VARIANT, and the public functions replace the caller's value only once the
 * conversion has succeeded. Real numbers and text both round to integers with ties going to the
 * even neighbour. The locale matters just for the decimal separator and for what an object's
 * default property makes of it.
 */
#include "automation/convert.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>
#include <langinfo.h>
#include <limits>
#include <locale.h>

#include "automation/interfaces.h"
#include "automation/valueref.h"

namespace automation {

namespace {

// Wide enough for the full ranges of both VT_I8 and VT_UI8, so range checks need no separate
// signed and unsigned paths.
__extension__ typedef __int128 Int128;

// The flag real tells which member counts. Integers stay out of the double, which could not hold
// 9007199254740993 exactly.
struct Number {
    bool real = false;
    Int128 i = 0;
    double d = 0;
};

bool IsIntegerType(VARTYPE vt)
{
    switch (vt) {
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT: return true;
    default: return false;
    }
}

// Currency, date and decimal are not among these, so converting them to or from another type ends
// in DISP_E_BADVARTYPE, apart from the general cases that ConvertValue settles earlier.
bool IsNumberType(VARTYPE vt) { return IsIntegerType(vt) || vt == VT_R4 || vt == VT_R8 || vt == VT_BOOL; }

bool IntegerRange(VARTYPE vt, Int128& lo, Int128& hi)
{
    switch (vt) {
    case VT_I1:
        lo = -128;
        hi = 127;
        return true;
    case VT_UI1:
        lo = 0;
        hi = 255;
        return true;
    case VT_I2:
        lo = -32768;
        hi = 32767;
        return true;
    case VT_UI2:
        lo = 0;
        hi = 65535;
        return true;
    case VT_I4:
    case VT_INT:
        lo = std::numeric_limits<std::int32_t>::min();
        hi = std::numeric_limits<std::int32_t>::max();
        return true;
    case VT_UI4:
    case VT_UINT:
        lo = 0;
        hi = std::numeric_limits<std::uint32_t>::max();
        return true;
    case VT_I8:
        lo = std::numeric_limits<std::int64_t>::min();
        hi = std::numeric_limits<std::int64_t>::max();
        return true;
    case VT_UI8:
        lo = 0;
        hi = std::numeric_limits<std::uint64_t>::max();
        return true;
    default: return false;
    }
}

// An empty value reads as 0. A true boolean reads as -1 whatever non-zero value it holds, so it
// fits VT_I2 but overflows VT_UI1.
Number ReadNumber(const VARIANT& v)
{
    Number n;
    switch (v.vt) {
    case VT_EMPTY: break;
    case VT_I1: n.i = v.cVal; break;
    case VT_UI1: n.i = v.bVal; break;
    case VT_I2: n.i = v.iVal; break;
    case VT_UI2: n.i = v.uiVal; break;
    case VT_I4:
    case VT_INT: n.i = v.lVal; break;
    case VT_UI4:
    case VT_UINT: n.i = v.ulVal; break;
    case VT_I8: n.i = v.llVal; break;
    case VT_UI8: n.i = v.ullVal; break;
    case VT_BOOL: n.i = v.boolVal ? -1 : 0; break;
    case VT_R4:
        n.real = true;
        n.d = v.fltVal;
        break;
    case VT_R8:
        n.real = true;
        n.d = v.dblVal;
        break;
    default: break;
    }
    return n;
}

// The nearest integer, a tie going to the even neighbour, whatever the FPU's rounding mode.
double RoundHalfEven(double d)
{
    // 2.5 has floor 2, which is even, and gives 2; 3.5 gives 4. For -2.5 the floor is -3, odd, so
    // the result is -2.
    double f = std::floor(d);
    double diff = d - f;
    if (diff > 0.5) return f + 1;
    if (diff < 0.5) return f;
    return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

// The type of out is set after the checks have passed, so a failure leaves it empty with nothing
// to free.
HRESULT WriteNumber(const Number& n, VARTYPE vt, VARIANT& out)
{
    VariantInit(&out);
    if (vt == VT_BOOL) {
        out.vt = VT_BOOL;
        // Compared with zero and not rounded first: 0.25 is true.
        out.boolVal = (n.real ? n.d != 0 : n.i != 0) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    if (vt == VT_R8 || vt == VT_R4) {
        double d = n.real ? n.d : static_cast<double>(n.i);
        if (vt == VT_R4) {
            // Infinities and NaN pass into the float as they are; a finite value too large for it
            // is an error.
            if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) return DISP_E_OVERFLOW;
            out.fltVal = static_cast<float>(d);
        } else {
            out.dblVal = d;
        }
        out.vt = vt;
        return S_OK;
    }
    Int128 lo, hi;
    if (!IntegerRange(vt, lo, hi)) return DISP_E_BADVARTYPE;
    Int128 value;
    if (n.real) {
        if (!std::isfinite(n.d)) return DISP_E_OVERFLOW;
        double r = RoundHalfEven(n.d);
        // Converting a double that the integer type cannot hold is undefined, so wild values are
        // stopped here. The bounds lie a little outside the 64-bit ranges, and the exact test
        // follows below.
        if (r < -1.8e19 || r > 1.9e19) return DISP_E_OVERFLOW;
        value = static_cast<Int128>(r);
    } else {
        value = n.i;
    }
    // Checked after rounding: 254.5 becomes 254 and fits VT_UI1, while 255.5 becomes 256 and
    // overflows.
    if (value < lo || value > hi) return DISP_E_OVERFLOW;
    out.vt = vt;
    switch (vt) {
    case VT_I1: out.cVal = static_cast<std::int8_t>(value); break;
    case VT_UI1: out.bVal = static_cast<std::uint8_t>(value); break;
    case VT_I2: out.iVal = static_cast<std::int16_t>(value); break;
    case VT_UI2: out.uiVal = static_cast<std::uint16_t>(value); break;
    case VT_I4:
    case VT_INT: out.lVal = static_cast<std::int32_t>(value); break;
    case VT_UI4:
    case VT_UINT: out.ulVal = static_cast<std::uint32_t>(value); break;
    case VT_I8: out.llVal = static_cast<std::int64_t>(value); break;
    case VT_UI8: out.ullVal = static_cast<std::uint64_t>(value); break;
    default: break;
    }
    return S_OK;
}

// ---- text to number ------------------------------------------------------------------------------

// A decimal number as read from text: value = (neg ? -1 : 1) * digits * 10^exp10.
struct DecimalText {
    bool neg = false;
    std::string digits;  // no leading zeros; empty for zero
    long exp10 = 0;
};

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Expects a fresh out, since digits and exponent are accumulated in it. With a comma as separator,
// " -12,50e3 " gives neg, digits "1250" and exp10 = -2 + 3 = 1, that is -12500.
bool ParseDecimal(std::u16string_view text, std::u16string_view sep, DecimalText& out)
{
    std::size_t i = 0, n = text.size();
    while (i < n && IsBlank(text[i])) ++i;
    while (n > i && IsBlank(text[n - 1])) --n;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) out.neg = text[i++] == u'-';
    bool anyDigit = false;
    auto digit = [&](char16_t c) {
        anyDigit = true;
        // Leading zeros are dropped after the separator too, but the exponent still counts them:
        // "0.05" becomes digits "5" with exp10 -2.
        if (out.digits.empty() && c == u'0') return;
        out.digits += static_cast<char>(c);
    };
    while (i < n && text[i] >= u'0' && text[i] <= u'9') digit(text[i++]);
    if (!sep.empty() && text.substr(i, sep.size()) == sep) {
        i += sep.size();
        while (i < n && text[i] >= u'0' && text[i] <= u'9') {
            digit(text[i++]);
            --out.exp10;
        }
    }
    // Refuses blank text, a lone sign and a lone separator.
    if (!anyDigit) return false;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool eneg = false;
        if (i < n && (text[i] == u'+' || text[i] == u'-')) eneg = text[i++] == u'-';
        if (i >= n || text[i] < u'0' || text[i] > u'9') return false;
        long e = 0;
        while (i < n && text[i] >= u'0' && text[i] <= u'9') {
            // Stops growing once it reaches 100000, so e stays below a million and a long exponent
            // cannot overflow it; the digits are still consumed.
            if (e < 100000) e = e * 10 + (text[i] - u'0');
            ++i;
        }
        out.exp10 += eneg ? -e : e;
    }
    // Whatever is left over makes the text invalid, such as an inner blank or a grouping mark.
    if (i != n) return false;
    // Zero written as "0e50" must not look like a number with many places.
    if (out.digits.empty()) out.exp10 = 0;
    return true;
}

// The integer nearest to a decimal, a tie to the even one; false when far beyond 64 bits.
bool DecimalToInteger(const DecimalText& d, Int128& out)
{
    const std::string& digits = d.digits;
    long intLen = static_cast<long>(digits.size()) + d.exp10;  // digits before the point
    // Thirty digits fit in 128 bits, and a 64-bit integer has at most twenty, so nothing
    // convertible is lost.
    if (intLen > 30) return false;
    Int128 value = 0;
    // Places past the stored digits count as zero: digits "12" with exp10 3 give 12000.
    for (long k = 0; k < intLen; ++k) value = value * 10 + (k < static_cast<long>(digits.size()) ? digits[k] - '0' : 0);
    // Fraction digits decide the rounding: above, below or exactly at one half.
    int cmp = -1;
    long fracStart = intLen < 0 ? 0 : intLen;
    if (intLen >= 0 && fracStart < static_cast<long>(digits.size())) {
        char first = digits[fracStart];
        // "2.50" has first digit 5 and only zeros after it, a tie, so the even 2 stays; "2.51"
        // goes to 3.
        bool restZero = digits.find_first_not_of('0', fracStart + 1) == std::string::npos;
        cmp = first > '5' ? 1 : first < '5' ? -1 : (restZero ? 0 : 1);
    } else if (intLen < 0 && !digits.empty()) {
        cmp = -1;  // below 0.1
    }
    // Rounding works on the magnitude and the sign is applied afterwards, so -1.5 gives -2 just as
    // 1.5 gives 2.
    if (cmp > 0 || (cmp == 0 && value % 2 != 0)) ++value;
    out = d.neg ? -value : value;
    return true;
}

// For VT_BOOL the words true and false are tried first, in any case and with blanks around them;
// other text must be a number, and non-zero means true. Text that is no number gives
// DISP_E_TYPEMISMATCH, a number that does not fit DISP_E_OVERFLOW.
HRESULT TextToNumber(std::u16string_view text, LCID lcid, VARTYPE vt, VARIANT& out)
{
    VariantInit(&out);
    if (vt == VT_BOOL) {
        auto eq = [&](std::u16string_view word) {
            std::size_t i = 0, n = text.size();
            while (i < n && IsBlank(text[i])) ++i;
            while (n > i && IsBlank(text[n - 1])) --n;
            if (n - i != word.size()) return false;
            for (std::size_t k = 0; k < word.size(); ++k) {
                char16_t c = text[i + k];
                if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
                if (c != word[k]) return false;
            }
            return true;
        };
        if (eq(u"true") || eq(u"false")) {
            out.vt = VT_BOOL;
            out.boolVal = eq(u"true") ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        }
    }
    DecimalText d;
    if (!ParseDecimal(text, DecimalSeparator(lcid), d)) return DISP_E_TYPEMISMATCH;
    Number n;
    if (vt == VT_R8 || vt == VT_R4) {
        // The number is written again without a separator, "-12,50e3" as "-1250e1", because
        // from_chars knows no locale and expects a point.
        std::string s =
            (d.neg ? "-" : "") + (d.digits.empty() ? std::string("0") : d.digits) + "e" + std::to_string(d.exp10);
        n.real = true;
        auto r = std::from_chars(s.data(), s.data() + s.size(), n.d);
        if (r.ec == std::errc::result_out_of_range) {
            // Underflow reads as zero; overflow is an error.
            if (static_cast<long>(d.digits.size()) + d.exp10 > 0) return DISP_E_OVERFLOW;
            n.d = 0;
        } else if (r.ec != std::errc()) {
            return DISP_E_TYPEMISMATCH;
        }
    } else if (vt == VT_BOOL) {
        // The digits are empty exactly when the number is zero, so no value needs to be computed.
        n.i = d.digits.empty() ? 0 : 1;
    } else {
        if (!DecimalToInteger(d, n.i)) return DISP_E_OVERFLOW;
    }
    return WriteNumber(n, vt, out);
}

// ---- number to text ------------------------------------------------------------------------------

std::u16string Widen(std::string_view s) { return std::u16string(s.begin(), s.end()); }

std::u16string FormatReal(double d, LCID lcid)
{
    // Also catches negative zero, which to_chars would write as "-0".
    if (d == 0) return u"0";
    char buf[64];
    // Fifteen significant digits hide the binary remainder: 0.1 + 0.2 prints as 0.3. From 1E+15
    // upwards the exponent form is used.
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 15);
    std::string s(buf, r.ptr);
    std::u16string out;
    std::u16string sep = DecimalSeparator(lcid);
    for (char c : s) {
        if (c == '.')
            out += sep;
        else if (c == 'e')
            out += u'E';
        else
            out += static_cast<char16_t>(c);
    }
    return out;
}

HRESULT NumberToText(const VARIANT& v, LCID lcid, VARIANT& out)
{
    VariantInit(&out);
    std::u16string text;
    if (v.vt == VT_BOOL) {
        // The words do not depend on the locale, and TextToNumber reads both of them back.
        text = v.boolVal ? u"True" : u"False";
    } else if (v.vt == VT_R4 || v.vt == VT_R8) {
        double d = v.vt == VT_R4 ? static_cast<double>(v.fltVal) : v.dblVal;
        if (v.vt == VT_R4) {
            // Seven significant digits are what a single-precision value holds.
            char buf[64];
            // Going through the short text avoids false digits: a float 0.1 widened directly would
            // print as 0.100000001490116, but read back from "0.1" it prints as 0.1.
            auto r = std::to_chars(buf, buf + sizeof buf, v.fltVal, std::chars_format::general, 7);
            std::from_chars(buf, r.ptr, d);
        }
        text = FormatReal(d, lcid);
    } else {
        Number n = ReadNumber(v);
        char buf[64];
        std::int64_t lo = static_cast<std::int64_t>(n.i);
        // A VT_UI8 value above the signed maximum has to be printed as unsigned, or it would come
        // out negative.
        auto r = n.i > std::numeric_limits<std::int64_t>::max()
                     ? std::to_chars(buf, buf + sizeof buf, static_cast<std::uint64_t>(n.i))
                     : std::to_chars(buf, buf + sizeof buf, lo);
        text = Widen(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
    }
    out.bstrVal = AllocBstr(text);
    if (!out.bstrVal) return E_OUTOFMEMORY;
    out.vt = VT_BSTR;
    return S_OK;
}

// The default value of an object: its DISPID_VALUE property.
HRESULT DefaultValue(IDispatch* disp, LCID lcid, VARIANT& out)
{
    VariantInit(&out);
    if (!disp) return DISP_E_TYPEMISMATCH;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXCEPINFO ei{};
    HRESULT hr = disp->Invoke(DISPID_VALUE, IID_NULL, lcid, DISPATCH_PROPERTYGET, &none, &out, &ei, nullptr);
    // The server may have filled in error strings that the caller must free. They are dropped, as
    // any failure is reported as a type mismatch.
    ClearExcepInfo(&ei);
    if (FAILED(hr)) {
        VariantClear(&out);
        return DISP_E_TYPEMISMATCH;
    }
    return S_OK;
}

// Declared ahead because ConvertValue calls it for an object's default value.
HRESULT Convert(VARIANT& out, const VARIANT& src, LCID lcid, USHORT flags, VARTYPE vt);

// The order of the tests matters: general cases such as equal types, arrays and Null are settled
// first, so the later branches need not consider them. On success the caller owns what out holds.
HRESULT ConvertValue(VARIANT& out, const VARIANT& src, LCID lcid, USHORT flags, VARTYPE vt)
{
    VariantInit(&out);
    // Must come before the refusals below, since it lets an array or a Null be copied to its own
    // type.
    if (src.vt == vt) return VariantCopy(&out, &src);
    if (vt == VT_EMPTY) return S_OK;
    if ((src.vt & VT_ARRAY) || (vt & VT_ARRAY)) return DISP_E_TYPEMISMATCH;
    if (vt == VT_NULL) {
        // Only an empty value turns into Null, and Null itself turns into nothing but Null or
        // empty.
        if (src.vt != VT_EMPTY) return DISP_E_TYPEMISMATCH;
        out.vt = VT_NULL;
        return S_OK;
    }
    if (src.vt == VT_NULL) return DISP_E_TYPEMISMATCH;

    if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
        if (src.vt == VT_EMPTY) {
            out.vt = vt;
            out.punkVal = nullptr;
            return S_OK;
        }
        if (src.vt != VT_DISPATCH && src.vt != VT_UNKNOWN) return DISP_E_TYPEMISMATCH;
        void* p = nullptr;
        if (src.punkVal) {
            // The reference that QueryInterface adds passes to out. A null object pointer skips
            // the query and stays null under the new type.
            HRESULT hr = src.punkVal->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown, &p);
            if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
        }
        out.vt = vt;
        out.punkVal = static_cast<IUnknown*>(p);
        return S_OK;
    }
    if (src.vt == VT_DISPATCH || src.vt == VT_UNKNOWN) {
        if (flags & VARIANT_NOVALUEPROP) return DISP_E_TYPEMISMATCH;
        IDispatch* disp = nullptr;
        if (src.vt == VT_DISPATCH) {
            disp = src.pdispVal;
            // Matches the reference that QueryInterface gives in the other branch, so a single
            // Release below serves both.
            if (disp) disp->AddRef();
        } else if (!src.punkVal ||
                   FAILED(src.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&disp)))) {
            return DISP_E_TYPEMISMATCH;
        }
        VARIANT value;
        HRESULT hr = DefaultValue(disp, lcid, value);
        if (disp) disp->Release();
        if (FAILED(hr)) return hr;
        // The added flag stops a chain of objects: if the default value is itself an object, it is
        // not asked for its own default value.
        hr = Convert(out, value, lcid, flags | VARIANT_NOVALUEPROP, vt);
        VariantClear(&value);
        return hr;
    }

    if (vt == VT_BSTR) {
        if (src.vt == VT_EMPTY) {
            out.bstrVal = AllocBstr(u"");
            out.vt = VT_BSTR;
            return out.bstrVal ? S_OK : E_OUTOFMEMORY;
        }
        // An error code has no text and counts as a mismatch; other types outside the number set
        // are reported as unsupported.
        if (!IsNumberType(src.vt)) return src.vt == VT_ERROR ? DISP_E_TYPEMISMATCH : DISP_E_BADVARTYPE;
        return NumberToText(src, lcid, out);
    }
    if (vt == VT_ERROR) return DISP_E_TYPEMISMATCH;
    if (!IsNumberType(vt)) return DISP_E_BADVARTYPE;
    if (src.vt == VT_BSTR) return TextToNumber(BstrView(src.bstrVal), lcid, vt, out);
    if (src.vt == VT_EMPTY || IsNumberType(src.vt)) return WriteNumber(ReadNumber(src), vt, out);
    if (src.vt == VT_ERROR) return DISP_E_TYPEMISMATCH;
    return DISP_E_BADVARTYPE;
}

HRESULT Convert(VARIANT& out, const VARIANT& src, LCID lcid, USHORT flags, VARTYPE vt)
{
    // The target must be a plain type or an array. Neither a reference nor a bare VT_VARIANT names
    // a type that a value could be converted to.
    if (vt & VT_BYREF) return DISP_E_BADVARTYPE;
    if ((vt & VT_TYPEMASK) == VT_VARIANT && !(vt & VT_ARRAY)) return DISP_E_BADVARTYPE;
    if (src.vt & VT_BYREF) {
        VARIANT value;
        VariantInit(&value);
        // Makes an owned copy of what the reference points at, which is why value is cleared after
        // the conversion.
        HRESULT hr = VariantCopyInd(&value, &src);
        if (FAILED(hr)) return hr;
        hr = ConvertValue(out, value, lcid, flags, vt);
        VariantClear(&value);
        return hr;
    }
    return ConvertValue(out, src, lcid, flags, vt);
}

std::u16string UserDecimalSeparator()
{
    std::u16string sep = u".";
    // The empty name selects the locale set in the environment. A separate locale object is used
    // so that the process-wide locale stays untouched; if none can be made, the point remains.
    if (locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr))) {
        const char* radix = nl_langinfo_l(RADIXCHAR, loc);
        if (radix && *radix) sep = FromUtf8(radix);
        freelocale(loc);
    }
    return sep;
}

}  // namespace

std::u16string DecimalSeparator(LCID lcid)
{
    switch (lcid) {
    case LOCALE_INVARIANT:
    case LCID_EN_US: return u".";
    case LCID_DE_DE:
    case LCID_RU_RU: return u",";
    default: {
        // Read once, at the first use, and kept for the life of the process.
        static const std::u16string user = UserDecimalSeparator();
        return user;
    }
    }
}

HRESULT VariantChangeTypeEx(VARIANT* dst, const VARIANT* src, LCID lcid, USHORT flags, VARTYPE vt)
{
    if (!dst || !src) return E_INVALIDARG;
    VARIANT out;
    // Converting into a local first lets dst and src be the same VARIANT, and on failure dst keeps
    // its old value.
    HRESULT hr = Convert(out, *src, lcid, flags, vt);
    if (FAILED(hr)) return hr;
    VariantClear(dst);
    *dst = out;
    return S_OK;
}

HRESULT VariantChangeType(VARIANT* dst, const VARIANT* src, USHORT flags, VARTYPE vt)
{
    return VariantChangeTypeEx(dst, src, LOCALE_USER_DEFAULT, flags, vt);
}

HRESULT VarToText(const VARIANT& v, std::u16string& out, LCID lcid)
{
    const VARIANT* p = &v;
    // Looks through one reference, so that a Null or a text behind it meets the direct tests
    // below.
    if (p->vt == (VT_VARIANT | VT_BYREF) && p->pvarVal) p = p->pvarVal;
    if (p->vt == VT_NULL) return CTL_E_INVALIDUSEOFNULL;
    if (p->vt == VT_BSTR) {
        out.assign(BstrView(p->bstrVal));
        return S_OK;
    }
    VARIANT text;
    HRESULT hr = Convert(text, *p, lcid, 0, VT_BSTR);
    // Callers see an unsupported type as an ordinary mismatch.
    if (FAILED(hr)) return hr == DISP_E_BADVARTYPE ? DISP_E_TYPEMISMATCH : hr;
    out.assign(BstrView(text.bstrVal));
    VariantClear(&text);
    return S_OK;
}

// Rounds and checks like other text conversions: "2.5" gives 2 and "40000" overflows. On failure
// out is not changed.
HRESULT TextToI2(std::u16string_view text, std::int16_t& out, LCID lcid)
{
    VARIANT v;
    HRESULT hr = TextToNumber(text, lcid, VT_I2, v);
    if (SUCCEEDED(hr)) out = v.iVal;
    return hr;
}

namespace detail {

// Moves owned into the variable behind ref and releases what was there before. The value must
// already have the type refVt names without VT_BYREF, since the bytes are copied without
// conversion.
void StoreIntoRef(VARTYPE refVt, void* ref, VARIANT& owned)
{
    VARTYPE base = static_cast<VARTYPE>(refVt & ~VT_BYREF);
    if (base == VT_VARIANT) {
        auto* target = static_cast<VARIANT*>(ref);
        VariantClear(target);
        *target = owned;
    } else if (base & VT_ARRAY) {
        auto** target = static_cast<SAFEARRAY**>(ref);
        SafeArrayDestroy(*target);
        *target = owned.parray;
    } else {
        switch (base) {
        case VT_BSTR: {
            auto* target = static_cast<BSTR*>(ref);
            SysFreeString(*target);
            *target = owned.bstrVal;
            break;
        }
        case VT_DISPATCH:
        case VT_UNKNOWN: {
            auto** target = static_cast<IUnknown**>(ref);
            if (*target) (*target)->Release();
            *target = owned.punkVal;
            break;
        }
        case VT_I1:
        // Signed and unsigned types of one width share the same bytes in the union, so one copy by
        // size serves both.
        case VT_UI1: std::memcpy(ref, &owned.bVal, 1); break;
        case VT_I2:
        case VT_UI2:
        case VT_BOOL: std::memcpy(ref, &owned.uiVal, 2); break;
        case VT_I4:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
        case VT_R4:
        case VT_ERROR: std::memcpy(ref, &owned.ulVal, 4); break;
        default: std::memcpy(ref, &owned.ullVal, 8); break;
        }
    }
    // Reset without freeing, because the target now owns the string, array or object.
    VariantInit(&owned);
}

}  // namespace detail

// With a reference in target, the value is converted to the referenced type and stored there;
// otherwise target itself is replaced by a copy. Either way the old value is released after the
// new one is ready, so a failure changes nothing.
HRESULT AssignThroughRef(VARIANT* target, const VARIANT& value)
{
    if (!target) return E_POINTER;
    if (target->vt & VT_BYREF) {
        if (!target->byref) return E_POINTER;
        VARTYPE base = static_cast<VARTYPE>(target->vt & ~VT_BYREF);
        const VARIANT* v = value.vt == (VT_VARIANT | VT_BYREF) ? value.pvarVal : &value;
        // Null can be stored only where a whole VARIANT is referenced; a typed variable has no way
        // to hold it.
        if (v->vt == VT_NULL && base != VT_VARIANT) return CTL_E_INVALIDUSEOFNULL;
        VARIANT converted;
        VariantInit(&converted);
        HRESULT hr = base == VT_VARIANT ? VariantCopyInd(&converted, &value)
                                        : Convert(converted, value, LOCALE_USER_DEFAULT, 0, base);
        if (FAILED(hr)) return hr;
        detail::StoreIntoRef(target->vt, target->byref, converted);
        return S_OK;
    }
    VARIANT copy;
    VariantInit(&copy);
    // Copied before target is cleared, as value may be target itself or something it keeps alive.
    HRESULT hr = VariantCopyInd(&copy, &value);
    if (FAILED(hr)) return hr;
    VariantClear(target);
    *target = copy;
    return S_OK;
}

std::string VarTypeName(VARTYPE vt)
{
    // Indexed by the type number, so the order is fixed; "?" fills the unused number 15.
    static constexpr const char* names[] = {
        "empty",   "null",    "i2",      "i4", "r4", "r8",  "cy",  "date", "bstr", "dispatch", "error", "bool",
        "variant", "unknown", "decimal", "?",  "i1", "ui1", "ui2", "ui4",  "i8",   "ui8",      "int",   "uint"};
    VARTYPE base = vt & VT_TYPEMASK;
    // A number past the table is shown as it is, 64 as "vt64". The flags wrap the name from the
    // inside out: a reference to a byte array reads "array(ui1)&".
    std::string name = base < std::size(names) ? names[base] : "vt" + std::to_string(base);
    if (vt & VT_ARRAY) name = "array(" + name + ")";
    if (vt & VT_BYREF) name += "&";
    return name;
}

}  // namespace automation
