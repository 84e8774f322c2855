// Conversions late binding applies to arguments: the table shows each rule once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "automation/automation.h"

using namespace automation;

namespace {

// Holds a recipe for a source value instead of the value itself. A table row therefore owns no
// BSTR, and the VARIANT is filled only when its case runs.
struct Src {
    std::function<void(VARIANT&)> fill;
};

Src I1(std::int8_t v)
{
    return {[v](VARIANT& x) {
        x.vt = VT_I1;
        x.cVal = v;
    }};
}
Src I2(std::int16_t v)
{
    return {[v](VARIANT& x) {
        x.vt = VT_I2;
        x.iVal = v;
    }};
}
Src I4(std::int32_t v)
{
    return {[v](VARIANT& x) {
        x.vt = VT_I4;
        x.lVal = v;
    }};
}
Src UI1(std::uint8_t v)
{
    return {[v](VARIANT& x) {
        x.vt = VT_UI1;
        x.bVal = v;
    }};
}
Src R8(double v)
{
    return {[v](VARIANT& x) {
        x.vt = VT_R8;
        x.dblVal = v;
    }};
}
Src R4(float v)
{
    return {[v](VARIANT& x) {
        x.vt = VT_R4;
        x.fltVal = v;
    }};
}
Src Bool(bool v)
{
    return {[v](VARIANT& x) {
        x.vt = VT_BOOL;
        // VARIANT_TRUE is -1, not 1, which is why the table expects Bool(true) to become "i4:-1".
        x.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
    }};
}
// Captures the text by value and allocates a new BSTR each time fill runs, so no two VARIANTs
// share one string.
Src Text(std::u16string v)
{
    return {[v](VARIANT& x) {
        x.vt = VT_BSTR;
        x.bstrVal = AllocBstr(v);
    }};
}
Src Null()
{
    return {[](VARIANT& x) { x.vt = VT_NULL; }};
}
Src Empty()
{
    return {[](VARIANT& x) { x.vt = VT_EMPTY; }};
}

// Puts the type in front of the value, so a right number in a wrong type still fails: "i2:5" does
// not equal "i4:5".
std::string Render(const VARIANT& v)
{
    switch (v.vt) {
    case VT_EMPTY: return "empty";
    case VT_NULL: return "null";
    // to_string promotes the 8-bit value to int, so it prints as a number and not as a character.
    case VT_I1: return "i1:" + std::to_string(v.cVal);
    case VT_UI1: return "ui1:" + std::to_string(v.bVal);
    case VT_I2: return "i2:" + std::to_string(v.iVal);
    case VT_I4: return "i4:" + std::to_string(v.lVal);
    case VT_UI4: return "ui4:" + std::to_string(v.ulVal);
    case VT_I8: return "i8:" + std::to_string(v.llVal);
    case VT_R8: {
        char b[64];
        // Seventeen significant digits tell any two doubles apart, so rounding in the print cannot
        // hide a wrong result; nine do the same for float below.
        std::snprintf(b, sizeof b, "r8:%.17g", v.dblVal);
        return b;
    }
    case VT_R4: {
        char b[64];
        std::snprintf(b, sizeof b, "r4:%.9g", double(v.fltVal));
        return b;
    }
    case VT_BOOL: return "bool:" + std::to_string(v.boolVal);
    case VT_BSTR: return "bstr:" + ToUtf8(BstrView(v.bstrVal));
    default: return "vt" + std::to_string(v.vt);
    }
}

// One conversion with its expected outcome. Rows that expect a failure leave the last field empty,
// since the test compares it only after success.
struct Case {
    Src src;
    VARTYPE to;
    LCID lcid;
    HRESULT hr;
    std::string expect;  // the converted value, when hr succeeds
};

}  // namespace

TEST(VariantChangeType, FollowsTheLateBindingRules)
{
    const LCID en = LCID_EN_US, ru = LCID_RU_RU;
    // Range is checked after rounding: 32767.5 rounds to 32768 and overflows VT_I2, while the text
    // 32767.4 rounds to 32767 and fits. The text 2.50000000000000000001 must give 3 although its
    // nearest double is exactly 2.5, so text has to be rounded from its digits and not by way of a
    // double. A VT_EMPTY source counts as 0, but an empty string is a type mismatch.
    const Case cases[] = {
        // Numbers between each other; floating point to integer rounds half to even.
        {I1(-1), VT_I4, en, S_OK, "i4:-1"},
        {I1(5), VT_I2, en, S_OK, "i2:5"},
        {I4(300), VT_UI1, en, DISP_E_OVERFLOW, ""},
        {I4(-1), VT_UI4, en, DISP_E_OVERFLOW, ""},
        {I4(40000), VT_I2, en, DISP_E_OVERFLOW, ""},
        {I4(-32768), VT_I2, en, S_OK, "i2:-32768"},
        {R8(2.5), VT_I2, en, S_OK, "i2:2"},
        {R8(3.5), VT_I2, en, S_OK, "i2:4"},
        {R8(-2.5), VT_I2, en, S_OK, "i2:-2"},
        {R8(2.5000001), VT_I2, en, S_OK, "i2:3"},
        {R8(32767.5), VT_I2, en, DISP_E_OVERFLOW, ""},
        {R8(1e300), VT_R4, en, DISP_E_OVERFLOW, ""},
        {R4(0.5f), VT_R8, en, S_OK, "r8:0.5"},
        {UI1(255), VT_I1, en, DISP_E_OVERFLOW, ""},
        {Bool(true), VT_I4, en, S_OK, "i4:-1"},
        {I2(7), VT_BOOL, en, S_OK, "bool:-1"},
        {Empty(), VT_I4, en, S_OK, "i4:0"},
        // Text to number in the locale of the LCID.
        {Text(u"12345"), VT_I2, en, S_OK, "i2:12345"},
        {Text(u"  -17  "), VT_I4, en, S_OK, "i4:-17"},
        {Text(u"+8"), VT_I4, en, S_OK, "i4:8"},
        {Text(u"2.5"), VT_I2, en, S_OK, "i2:2"},
        {Text(u"3.5"), VT_I2, en, S_OK, "i2:4"},
        {Text(u"0.5"), VT_I2, en, S_OK, "i2:0"},
        {Text(u"1.5"), VT_I2, en, S_OK, "i2:2"},
        {Text(u"2.50000000000000000001"), VT_I2, en, S_OK, "i2:3"},
        {Text(u"-3.5"), VT_I2, en, S_OK, "i2:-4"},
        {Text(u"1e3"), VT_I2, en, S_OK, "i2:1000"},
        {Text(u"25E-1"), VT_I2, en, S_OK, "i2:2"},
        {Text(u".5"), VT_R8, en, S_OK, "r8:0.5"},
        {Text(u"2,5"), VT_I2, ru, S_OK, "i2:2"},
        {Text(u"3,5"), VT_R8, ru, S_OK, "r8:3.5"},
        {Text(u"2.5"), VT_I2, ru, DISP_E_TYPEMISMATCH, ""},
        {Text(u"2,5"), VT_I2, en, DISP_E_TYPEMISMATCH, ""},
        {Text(u"40000"), VT_I2, en, DISP_E_OVERFLOW, ""},
        {Text(u"-32769"), VT_I2, en, DISP_E_OVERFLOW, ""},
        {Text(u"32767.4"), VT_I2, en, S_OK, "i2:32767"},
        {Text(u"99999999999999999999999999999999999"), VT_I4, en, DISP_E_OVERFLOW, ""},
        {Text(u"1e400"), VT_R8, en, DISP_E_OVERFLOW, ""},
        {Text(u""), VT_I2, en, DISP_E_TYPEMISMATCH, ""},
        {Text(u"   "), VT_I2, en, DISP_E_TYPEMISMATCH, ""},
        {Text(u"abc"), VT_I2, en, DISP_E_TYPEMISMATCH, ""},
        {Text(u"12abc"), VT_I2, en, DISP_E_TYPEMISMATCH, ""},
        {Text(u"1e"), VT_I2, en, DISP_E_TYPEMISMATCH, ""},
        {Text(u"--1"), VT_I2, en, DISP_E_TYPEMISMATCH, ""},
        {Text(u"true"), VT_BOOL, en, S_OK, "bool:-1"},
        {Text(u"0"), VT_BOOL, en, S_OK, "bool:0"},
        // Numbers to text.
        {I1(-1), VT_BSTR, en, S_OK, "bstr:-1"},
        {I4(2147483647), VT_BSTR, en, S_OK, "bstr:2147483647"},
        {R8(2.5), VT_BSTR, en, S_OK, "bstr:2.5"},
        {R8(2.5), VT_BSTR, ru, S_OK, "bstr:2,5"},
        {R8(0.1 + 0.2), VT_BSTR, en, S_OK, "bstr:0.3"},
        {R8(1e20), VT_BSTR, en, S_OK, "bstr:1E+20"},
        {R4(0.1f), VT_BSTR, en, S_OK, "bstr:0.1"},
        {Bool(false), VT_BSTR, en, S_OK, "bstr:False"},
        {Empty(), VT_BSTR, en, S_OK, "bstr:"},
        // Null converts to nothing but Null.
        {Null(), VT_I2, en, DISP_E_TYPEMISMATCH, ""},
        {Null(), VT_BSTR, en, DISP_E_TYPEMISMATCH, ""},
        {Null(), VT_NULL, en, S_OK, "null"},
        // A target type the layer does not know.
        {I4(1), VT_DATE, en, DISP_E_BADVARTYPE, ""},
        {I4(1), VT_I4 | VT_BYREF, en, DISP_E_BADVARTYPE, ""},
    };
    for (const Case& c : cases) {
        Variant src;
        c.src.fill(src);
        // Built before the conversion, so a failing row names its source value, target type and
        // locale.
        std::string label = Render(src) + " -> " + VarTypeName(c.to) + " (lcid " + std::to_string(c.lcid) + ")";
        Variant dst;
        HRESULT hr = VariantChangeTypeEx(&dst, &src, c.lcid, 0, c.to);
        // Compares names instead of raw codes, so that a mismatch reads clearly in the test
        // output.
        EXPECT_EQ(HresultName(hr), HresultName(c.hr)) << label;
        if (SUCCEEDED(hr)) {
            EXPECT_EQ(Render(dst), c.expect) << label;
        } else {
            // dst starts out as VT_EMPTY, and a failed conversion must not have written to it.
            EXPECT_EQ(dst.vt, VT_EMPTY) << label;
        }
    }
}

TEST(VariantChangeType, ReadsThroughReferencesAndConvertsInPlace)
{
    std::int16_t level = 7;
    Variant ref;
    ref.vt = VT_I2 | VT_BYREF;
    ref.piVal = &level;
    Variant out;
    // The source holds only a pointer to level, so the conversion has to follow piVal to reach the
    // 7.
    ASSERT_EQ(VariantChangeType(&out, &ref, 0, VT_BSTR), S_OK);
    EXPECT_EQ(BstrView(out.bstrVal), u"7");

    Variant inPlace;
    inPlace.vt = VT_BSTR;
    inPlace.bstrVal = AllocBstr(u"42");
    // Source and destination are the same VARIANT here. The number has to be worked out before the
    // old BSTR is released, or the text would be read after it was freed.
    ASSERT_EQ(VariantChangeType(&inPlace, &inPlace, 0, VT_I4), S_OK);
    EXPECT_EQ(inPlace.vt, VT_I4);
    EXPECT_EQ(inPlace.lVal, 42);

    // A failed conversion leaves the destination as it was.
    Variant keep;
    keep.vt = VT_I4;
    keep.lVal = 9;
    Variant bad;
    bad.vt = VT_BSTR;
    bad.bstrVal = AllocBstr(u"x");
    // The target type equals the type keep already has, so a conversion that cleared the
    // destination first would show up as a lost 9.
    EXPECT_EQ(VariantChangeType(&keep, &bad, 0, VT_I4), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(keep.lVal, 9);
}

TEST(LanguageConversions, StringFormAndNull)
{
    std::u16string text;
    Variant null;
    null.vt = VT_NULL;
    // VarToText reports Null with its own error code, whereas the table above expects
    // DISP_E_TYPEMISMATCH from VariantChangeTypeEx for the same source.
    EXPECT_EQ(VarToText(null, text), CTL_E_INVALIDUSEOFNULL);
    Variant refToNull;
    // The outer type is a reference, so the Null is found only after following pvarVal.
    refToNull.vt = VT_VARIANT | VT_BYREF;
    refToNull.pvarVal = &null;
    EXPECT_EQ(VarToText(refToNull, text), CTL_E_INVALIDUSEOFNULL);

    Variant arr;
    arr.vt = VT_ARRAY | VT_VARIANT;
    arr.parray = SafeArrayCreateVector(VT_VARIANT, 0, 1);
    EXPECT_EQ(VarToText(arr, text), DISP_E_TYPEMISMATCH);

    Variant i1;
    i1.vt = VT_I1;
    i1.cVal = -1;
    ASSERT_EQ(VarToText(i1, text), S_OK);
    EXPECT_EQ(text, u"-1");

    std::int16_t v = 0;
    EXPECT_EQ(TextToI2(u"3.5", v, LCID_EN_US), S_OK);
    EXPECT_EQ(v, 4);
    EXPECT_EQ(TextToI2(u"40000", v, LCID_EN_US), DISP_E_OVERFLOW);
    // Still the 4 from the earlier call: an overflow leaves the output untouched.
    EXPECT_EQ(v, 4);
}

// The user's locale is the environment's (LC_ALL / LC_NUMERIC / LANG). CTest runs this test in
// C.UTF-8 and again in a generated ru_RU.UTF-8, telling it the separator to expect.
TEST(UserLocale, DecimalSeparatorOfTheEnvironment)
{
    // With the variable unset, the test expects a point.
    const char* expected = std::getenv("AUTOMATION_TEST_DECIMAL_SEPARATOR");
    const std::u16string sep = FromUtf8(expected ? expected : ".");
    // Stops the test on a mismatch, because the texts below are built from sep and would only add
    // misleading failures.
    ASSERT_EQ(DecimalSeparator(LOCALE_USER_DEFAULT), sep);

    std::int16_t v = 0;
    // No LCID is passed here or below, so these calls depend on the default being the user's
    // locale.
    EXPECT_EQ(TextToI2(u"2" + sep + u"5", v), S_OK);
    EXPECT_EQ(v, 2);
    EXPECT_EQ(TextToI2(u" 3" + sep + u"5 ", v), S_OK);
    EXPECT_EQ(v, 4);
    // Picks the separator the locale does not use. It has to be rejected, not skipped as a
    // grouping mark, which would turn "2,5" into 25.
    const std::u16string other = sep == u"." ? u"," : u".";
    EXPECT_EQ(TextToI2(u"2" + other + u"5", v), DISP_E_TYPEMISMATCH);

    Variant half;
    half.vt = VT_R8;
    half.dblVal = 2.5;
    std::u16string text;
    ASSERT_EQ(VarToText(half, text), S_OK);
    EXPECT_EQ(text, u"2" + sep + u"5");
}

TEST(AssignThroughRef, StoresIntoTheCallersVariableConvertedToItsType)
{
    Variant value;
    value.vt = VT_BSTR;
    value.bstrVal = AllocBstr(u"123");

    // The test keeps no other pointer to this string, so releasing "old" when s is overwritten
    // falls to AssignThroughRef.
    BSTR s = AllocBstr(u"old");
    Variant refText;
    refText.vt = VT_BSTR | VT_BYREF;
    refText.pbstrVal = &s;
    ASSERT_EQ(AssignThroughRef(&refText, value), S_OK);
    EXPECT_EQ(BstrView(s), u"123");
    // The variable must get its own copy. With a shared pointer, the SysFreeString below would
    // free the string that value still holds and that the later steps read.
    EXPECT_NE(s, value.bstrVal);
    SysFreeString(s);

    std::int32_t n = 0;
    Variant refNumber;
    refNumber.vt = VT_I4 | VT_BYREF;
    refNumber.plVal = &n;
    ASSERT_EQ(AssignThroughRef(&refNumber, value), S_OK);
    EXPECT_EQ(n, 123);

    // VT_I1 reaches from -128 to 127, so 123 just fits, while the 1000 further down overflows and
    // must leave the stored 123 in place.
    std::int8_t small = 1;
    Variant refSmall;
    refSmall.vt = VT_I1 | VT_BYREF;
    refSmall.pcVal = &small;
    EXPECT_EQ(AssignThroughRef(&refSmall, value), S_OK);
    EXPECT_EQ(small, 123);
    Variant big;
    big.vt = VT_I4;
    big.lVal = 1000;
    EXPECT_EQ(AssignThroughRef(&refSmall, big), DISP_E_OVERFLOW);
    EXPECT_EQ(small, 123);

    Variant inner;
    inner.vt = VT_I4;
    inner.lVal = 5;
    Variant refVariant;
    // A reference to a VARIANT sets no type of its own, so inner takes over the source's type as
    // well and goes from VT_I4 to VT_BSTR.
    refVariant.vt = VT_VARIANT | VT_BYREF;
    refVariant.pvarVal = &inner;
    ASSERT_EQ(AssignThroughRef(&refVariant, value), S_OK);
    EXPECT_EQ(inner.vt, VT_BSTR);
    EXPECT_EQ(BstrView(inner.bstrVal), u"123");

    // A destination that is not a reference receives the value itself, with the type unchanged.
    Variant plain;
    ASSERT_EQ(AssignThroughRef(&plain, value), S_OK);
    EXPECT_EQ(plain.vt, VT_BSTR);
}
