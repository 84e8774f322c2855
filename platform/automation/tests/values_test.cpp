// BSTR, GUID and SAFEARRAY behaviour that callers on both sides of an interface rely on.
#include <gtest/gtest.h>

#include "automation/automation.h"

using namespace automation;

TEST(Bstr, KeepsLengthPrefixEmbeddedNulAndTerminator)
{
    // The length has to be passed explicitly, since a scan for the terminator would stop after
    // "ab". Five UTF-16 units make the ten bytes expected below.
    const char16_t text[] = u"ab\0cd";
    BSTR s = SysAllocStringLen(text, 5);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), 5u);
    EXPECT_EQ(SysStringByteLen(s), 10u);
    EXPECT_EQ(s[2], u'\0');
    // Index 5 lies just past the counted text: the terminator is stored but not included in the
    // length.
    EXPECT_EQ(s[5], u'\0');
    EXPECT_EQ(BstrView(s), std::u16string_view(text, 5));
    // Takes the address of s because reallocation may move the string; the old pointer must not be
    // used afterwards.
    ASSERT_TRUE(SysReAllocStringLen(&s, u"xyz", 3));
    EXPECT_EQ(BstrView(s), u"xyz");
    SysFreeString(s);

    // A null source with a length asks for a buffer of that size, and the test expects it
    // zero-filled.
    BSTR zeroed = SysAllocStringLen(nullptr, 3);
    EXPECT_EQ(BstrView(zeroed), std::u16string_view(u"\0\0\0", 3));
    SysFreeString(zeroed);

    // A null BSTR is the empty string everywhere.
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(BstrView(nullptr), u"");
    SysFreeString(nullptr);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
}

TEST(Bstr, Utf8RoundTripAndIllFormedInput)
{
    // U+1F600 lies outside the basic plane, so the round trip covers a surrogate pair in UTF-16
    // and a four-byte sequence in UTF-8.
    const std::u16string text = u"Создать \U0001F600 x";
    EXPECT_EQ(FromUtf8(ToUtf8(text)), text);
    EXPECT_EQ(ToUtf8(u"Ё"), "\xD0\x81");
    // The literals are split because a hex escape takes every hex digit that follows: "\xFFb"
    // would be read as one escape.
    EXPECT_EQ(FromUtf8("a\xFF"
                       "b"),
              u"a\xFFFD"
              "b");
    EXPECT_EQ(FromUtf8("\xC0\xAF"), u"\xFFFD\xFFFD");  // overlong form
    // A lone surrogate has no UTF-8 form and comes out as U+FFFD, whose bytes are EF BF BD.
    EXPECT_EQ(ToUtf8(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");
}

TEST(Guid, RegistryFormRoundTrip)
{
    // Parsing in a constant expression lets the static_assert check the fields at compile time.
    constexpr GUID g = MakeGuid("{AB634001-F13D-11D0-A459-004095E1DAEA}");
    static_assert(g.Data1 == 0xAB634001 && g.Data2 == 0xF13D && g.Data4[7] == 0xEA);
    EXPECT_EQ(GuidToString(g), "{AB634001-F13D-11D0-A459-004095E1DAEA}");
    EXPECT_EQ(GuidFromString("{ab634001-f13d-11d0-a459-004095e1daea}"), g);
    // In turn: empty text, missing braces, a last digit that is not hex, and a missing first
    // hyphen made up for by an extra digit, so that the total length is still 38.
    for (const char* bad : {"", "AB634001-F13D-11D0-A459-004095E1DAEA", "{AB634001-F13D-11D0-A459-004095E1DAEX}",
                            "{AB634001F13D-11D0-A459-004095E1DAEA0}"})
        EXPECT_FALSE(GuidFromString(bad)) << bad;
}

TEST(SafeArray, BoundsAndIndexingOfSeveralDimensions)
{
    // Dimension 1 is 1..3, dimension 2 is -1..0.
    SAFEARRAYBOUND b[2] = {{3, 1}, {2, -1}};
    SAFEARRAY* psa = SafeArrayCreate(VT_VARIANT, 2, b);
    ASSERT_NE(psa, nullptr);
    EXPECT_EQ(SafeArrayGetDim(psa), 2u);
    LONG lo, hi;
    ASSERT_EQ(SafeArrayGetLBound(psa, 1, &lo), S_OK);
    ASSERT_EQ(SafeArrayGetUBound(psa, 1, &hi), S_OK);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 3);
    ASSERT_EQ(SafeArrayGetLBound(psa, 2, &lo), S_OK);
    ASSERT_EQ(SafeArrayGetUBound(psa, 2, &hi), S_OK);
    EXPECT_EQ(lo, -1);
    EXPECT_EQ(hi, 0);
    // Dimensions are numbered from 1, so both 0 and 3 fall outside a two-dimensional array.
    EXPECT_EQ(SafeArrayGetLBound(psa, 3, &lo), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayGetLBound(psa, 0, &lo), DISP_E_BADINDEX);

    // Every element gets its own value; reading them back shows no two share a slot.
    for (LONG i = 1; i <= 3; ++i)
        for (LONG j = -1; j <= 0; ++j) {
            LONG idx[2] = {j, i};  // rightmost dimension first
            Variant v;
            v.vt = VT_BSTR;
            v.bstrVal = AllocBstr(FromUtf8(std::to_string(i) + "," + std::to_string(j)));
            ASSERT_EQ(SafeArrayPutElement(psa, idx, &v), S_OK);
        }
    for (LONG i = 1; i <= 3; ++i)
        for (LONG j = -1; j <= 0; ++j) {
            LONG idx[2] = {j, i};
            Variant v;
            ASSERT_EQ(SafeArrayGetElement(psa, idx, &v), S_OK);
            EXPECT_EQ(ToUtf8(BstrView(v.bstrVal)), std::to_string(i) + "," + std::to_string(j));
        }
    // Each pair misses in one dimension: 1 is above dimension 2, 0 is below dimension 1, -2 is
    // below dimension 2, and 4 is above dimension 1.
    LONG outside[][2] = {{1, 1}, {-1, 0}, {-2, 1}, {0, 4}};
    for (auto& idx : outside) {
        Variant v;
        EXPECT_EQ(SafeArrayGetElement(psa, idx, &v), DISP_E_BADINDEX);
        EXPECT_EQ(SafeArrayPutElement(psa, idx, &v), DISP_E_BADINDEX);
    }

    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(SafeArrayCopy(psa, &copy), S_OK);
    // The source goes first, so the read that follows succeeds only if the copy holds strings of
    // its own.
    EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
    // Dimension 2 is 0 and dimension 1 is 3, hence the text "3,0".
    LONG idx[2] = {0, 3};
    Variant v;
    ASSERT_EQ(SafeArrayGetElement(copy, idx, &v), S_OK);
    EXPECT_EQ(BstrView(v.bstrVal), u"3,0");

    // A locked array is not destroyed under its user.
    ASSERT_EQ(SafeArrayLock(copy), S_OK);
    EXPECT_EQ(SafeArrayDestroy(copy), DISP_E_ARRAYISLOCKED);
    ASSERT_EQ(SafeArrayUnlock(copy), S_OK);
    // The single lock has already been undone, so a second unlock has nothing to match and the
    // count must not drop below zero.
    EXPECT_EQ(SafeArrayUnlock(copy), E_UNEXPECTED);
    EXPECT_EQ(SafeArrayDestroy(copy), S_OK);
}

TEST(SafeArray, EmptyVectorAndElementTypes)
{
    // With no elements the upper bound is 5+0-1 = 4, one below the lower bound, and even index 5
    // is rejected.
    SAFEARRAY* empty = SafeArrayCreateVector(VT_VARIANT, 5, 0);
    ASSERT_NE(empty, nullptr);
    LONG lo, hi;
    SafeArrayGetLBound(empty, 1, &lo);
    SafeArrayGetUBound(empty, 1, &hi);
    EXPECT_EQ(lo, 5);
    EXPECT_EQ(hi, 4);
    LONG idx = 5;
    Variant v;
    EXPECT_EQ(SafeArrayGetElement(empty, &idx, &v), DISP_E_BADINDEX);
    SafeArrayDestroy(empty);

    SAFEARRAY* strings = SafeArrayCreateVector(VT_BSTR, 0, 2);
    Bstr hello(u"hello");
    idx = 1;
    // For BSTR elements put takes the string itself, while get takes the address of a BSTR to
    // fill.
    ASSERT_EQ(SafeArrayPutElement(strings, &idx, hello.Get()), S_OK);
    BSTR got = nullptr;
    ASSERT_EQ(SafeArrayGetElement(strings, &idx, &got), S_OK);
    EXPECT_EQ(BstrView(got), u"hello");
    // A different pointer shows that get returned a copy, which the caller has to free.
    EXPECT_NE(got, hello.Get());
    SysFreeString(got);
    VARTYPE vt;
    SafeArrayGetVartype(strings, &vt);
    EXPECT_EQ(vt, VT_BSTR);
    SafeArrayDestroy(strings);

    // VT_EMPTY has no element size and an array needs at least one dimension, so both calls give
    // null.
    EXPECT_EQ(SafeArrayCreateVector(VT_EMPTY, 0, 1), nullptr);
    EXPECT_EQ(SafeArrayCreate(VT_VARIANT, 0, nullptr), nullptr);
}

TEST(Variant, CopyIsDeepAndClearFreesOwnedValuesOnly)
{
    SAFEARRAY* arr = SafeArrayCreateVector(VT_VARIANT, 0, 1);
    Variant original;
    original.vt = VT_ARRAY | VT_VARIANT;
    // The variant now refers to arr, so the element put through arr below is also seen through
    // original.
    original.parray = arr;
    LONG idx = 0;
    Variant text;
    text.vt = VT_BSTR;
    text.bstrVal = AllocBstr(u"x");
    SafeArrayPutElement(arr, &idx, &text);

    Variant copy;
    ASSERT_EQ(VariantCopy(&copy, &original), S_OK);
    EXPECT_NE(copy.parray, original.parray);

    // A by-reference VARIANT owns nothing: clearing it leaves the referenced string alone.
    BSTR s = AllocBstr(u"kept");
    Variant ref;
    ref.vt = VT_BSTR | VT_BYREF;
    ref.pbstrVal = &s;
    VariantClear(&ref);
    EXPECT_EQ(ref.vt, VT_EMPTY);
    EXPECT_EQ(BstrView(s), u"kept");

    Variant deref;
    // VariantClear reset ref to VT_EMPTY, so the reference has to be set up again.
    ref.vt = VT_BSTR | VT_BYREF;
    ref.pbstrVal = &s;
    ASSERT_EQ(VariantCopyInd(&deref, &ref), S_OK);
    EXPECT_EQ(deref.vt, VT_BSTR);
    // The dereferenced copy is a separate string, which is why s still needs its own
    // SysFreeString.
    EXPECT_NE(deref.bstrVal, s);
    SysFreeString(s);
}

TEST(Hresult, NamesAndHex)
{
    EXPECT_EQ(HresultName(DISP_E_EXCEPTION), "DISP_E_EXCEPTION");
    EXPECT_EQ(HresultName(REGDB_E_CLASSNOTREG), "REGDB_E_CLASSNOTREG");
    // A code with no known name falls back to its hexadecimal form.
    EXPECT_EQ(HresultName(MakeHresult(0x800A0009)), "0x800A0009");
    EXPECT_EQ(HresultHex(DISP_E_BADINDEX), "0x8002000B");
}

// The text table is shared with the Windows build and holds the codes as plain numbers: each row
// here reaches it through the layer's named constant, so a mistyped number shows.
TEST(Hresult, ErrorTextOfEveryNamedCode)
{
    const struct {
        HRESULT code;
        std::u16string_view text;
    } rows[] = {
        {DISP_E_TYPEMISMATCH, u"Type mismatch"},
        {DISP_E_OVERFLOW, u"Overflow"},
        {DISP_E_BADINDEX, u"Subscript out of range"},
        {DISP_E_BADPARAMCOUNT, u"Wrong number of arguments"},
        {DISP_E_PARAMNOTFOUND, u"Argument not optional"},
        {DISP_E_MEMBERNOTFOUND, u"Member not found"},
        {DISP_E_UNKNOWNNAME, u"Unknown name"},
        {CTL_E_INVALIDUSEOFNULL, u"Invalid use of Null"},
        {CTL_E_OBJECTNOTSET, u"Object variable not set"},
        {CTL_E_OBJECTDOESNTSUPPORT, u"Object doesn't support this property or method"},
        {E_OUTOFMEMORY, u"Out of memory"},
        {E_INVALIDARG, u"Invalid procedure call or argument"},
        {E_POINTER, u"Invalid pointer"},
        {REGDB_E_CLASSNOTREG, u"Class not registered"},
        {CO_E_CLASSSTRING, u"Invalid class string"},
        {DISP_E_EXCEPTION, u""},  // the member's own text travels in EXCEPINFO instead
        {E_FAIL, u""},
    };
    // The streamed name tells which row failed, since all rows share this one expectation.
    for (const auto& row : rows) EXPECT_EQ(ErrorText(row.code), row.text) << HresultName(row.code);
}
