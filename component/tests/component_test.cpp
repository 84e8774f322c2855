// The class PDF417 in process: its members through IDispatch and through the host's interfaces.
#include <gtest/gtest.h>

#include <thread>

#include "calls.h"
#include "encoder/pdf417.h"
#include "pdf417class.h"
#include "test_registry.h"

// Declared by hand and must match the definitions in server.cpp: with C linkage the linker doesn't
// notice a differing parameter list.
extern "C" automation::HRESULT DllGetClassObject(automation::REFCLSID, automation::REFIID, void**);
extern "C" automation::HRESULT DllCanUnloadNow();

using namespace automation;
using namespace calls;
using glyphcoder::IID_IInitDone;
using glyphcoder::IID_ILanguageExtender;
using glyphcoder::IInitDone;
using glyphcoder::ILanguageExtender;

namespace {

// Gives the expected strings by calling the encoder directly. The tests thus check how the
// component converts and passes on its arguments, not whether the bar code itself is right. The
// encoder's error value is dropped.
std::u16string Encode(std::u16string_view text, std::int16_t level, std::int16_t columns, int codePage = 1251)
{
    std::int16_t error = 0;
    return glyphcoder::EncodePdf417(text, level, columns, error, codePage);
}

// Creates one object through the exported class factory and holds it by three interfaces. The
// registry member is declared first, so it is destroyed last, after the interface pointers have
// let go of the object.
class Pdf417 : public ::testing::Test {
protected:
    void SetUp() override
    {
        IClassFactory* factory = nullptr;
        ASSERT_EQ(DllGetClassObject(glyphcoder::CLSID_PDF417, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
                  S_OK);
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, disp.OutVoid()), S_OK);
        // The factory isn't needed once the object exists. ObjectsAndLocksKeepTheLibrary later
        // counts on the three members being the only references left.
        factory->Release();
        ASSERT_EQ(disp->QueryInterface(IID_ILanguageExtender, ext.OutVoid()), S_OK);
        ASSERT_EQ(disp->QueryInterface(IID_IInitDone, initDone.OutVoid()), S_OK);
    }

    // The application's call with a parameter array of the test's choosing; retVal starts as
    // a marker so that an untouched variable shows.
    struct AppCall {
        Outcome outcome;
        Bstr retVal{u"untouched"};
    };
    void CallAsFunc(AppCall& c, SAFEARRAY** params, std::int8_t method = 0)
    {
        // The marker is stored again after Out() has handed out the address, so the variable holds
        // it at the call whatever Out() does with the earlier string.
        BSTR* target = c.retVal.Out();
        *target = AllocBstr(u"untouched");
        VARIANT arr;
        VariantInit(&arr);
        arr.vt = VT_ARRAY | VT_VARIANT | VT_BYREF;
        arr.pparray = params;
        // Goes by name through IDispatch, so failures arrive as DISP_E_EXCEPTION with the real
        // code in outcome.scode. Tests that call ext directly see the code itself.
        CallByName(disp.Get(), u"ILanguageExtender_CallAsFunc", {I1(method), Ref(VT_BSTR, target), arr}, c.outcome);
    }

    TempRegistry registry;
    ComPtr<IDispatch> disp;
    ComPtr<ILanguageExtender> ext;
    ComPtr<IInitDone> initDone;
};

// Same order as the declarations in _PDF417. The index of a name is its offset from 0x60030000, so
// a new or moved member has to change in both places.
const char16_t* const kMemberNames[] = {u"TermString",
                                        u"IInitDone_Init",
                                        u"IInitDone_Done",
                                        u"IInitDone_GetInfo",
                                        u"ILanguageExtender_RegisterExtensionAs",
                                        u"ILanguageExtender_GetNProps",
                                        u"ILanguageExtender_FindProp",
                                        u"ILanguageExtender_GetPropName",
                                        u"ILanguageExtender_GetPropVal",
                                        u"ILanguageExtender_SetPropVal",
                                        u"ILanguageExtender_IsPropReadable",
                                        u"ILanguageExtender_IsPropWritable",
                                        u"ILanguageExtender_GetNMethods",
                                        u"ILanguageExtender_FindMethod",
                                        u"ILanguageExtender_GetMethodName",
                                        u"ILanguageExtender_GetNParams",
                                        u"ILanguageExtender_GetParamDefValue",
                                        u"ILanguageExtender_HasRetVal",
                                        u"ILanguageExtender_CallAsProc",
                                        u"ILanguageExtender_CallAsFunc"};

}  // namespace

TEST_F(Pdf417, MembersHaveTheirDispatchIdentifiersInOrder)
{
    for (int n = 0; n < 20; ++n) {
        std::u16string upper = kMemberNames[n];
        // Raises ASCII letters only, which is enough for these names. Each member is looked up in
        // both spellings to show that the lookup ignores case.
        for (char16_t& ch : upper)
            if (ch >= u'a' && ch <= u'z') ch = static_cast<char16_t>(ch - u'a' + u'A');
        for (std::u16string name : {std::u16string(kMemberNames[n]), upper}) {
            LPOLESTR p = name.data();
            DISPID id = 0;
            ASSERT_EQ(disp->GetIDsOfNames(IID_NULL, &p, 1, 0, &id), S_OK) << ToUtf8(name);
            EXPECT_EQ(id, 0x60030000 + n) << ToUtf8(name);
        }
    }
    std::u16string lower = u"ilanguageextender_callasfunc";
    LPOLESTR p = lower.data();
    DISPID id = 0;
    ASSERT_EQ(disp->GetIDsOfNames(IID_NULL, &p, 1, 0, &id), S_OK);
    // 0x13 is 19, the index of the last of the 20 members.
    EXPECT_EQ(id, 0x60030013);
    std::u16string unknown = u"EncodePdf417";  // private: not reachable by name
    p = unknown.data();
    EXPECT_EQ(disp->GetIDsOfNames(IID_NULL, &p, 1, 0, &id), DISP_E_UNKNOWNNAME);
    // id held the previous answer, so this also shows that a failed lookup overwrites it.
    EXPECT_EQ(id, DISPID_UNKNOWN);
    // The interface argument is reserved and must be IID_NULL.
    EXPECT_EQ(disp->GetIDsOfNames(IID_IDispatch, &p, 1, 0, &id), DISP_E_UNKNOWNINTERFACE);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXPECT_EQ(disp->Invoke(0x60030002, IID_IDispatch, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
              DISP_E_UNKNOWNINTERFACE);
    // Offset 2 is IInitDone_Done, which takes no arguments and can therefore be invoked with an
    // empty parameter list. The same call with another interface identifier is refused just above.
    EXPECT_EQ(disp->Invoke(0x60030002, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), S_OK);
    // 0x14 is 20, one past the last member.
    EXPECT_EQ(disp->Invoke(0x60030014, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
    // Starts at 9 so that the zero must have been written by the call.
    UINT count = 9;
    EXPECT_EQ(disp->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
}

TEST_F(Pdf417, ExtensionDescriptionAnswersForAnyNumber)
{
    struct FindCase {
        const char16_t* name;
        LONG expected;
    };
    // Unlike the dispatch names, the extension's method names are compared exactly: case and a
    // trailing space count. Both the English and the Russian name lead to method 0, and -1 means
    // not found.
    for (const FindCase& c :
         {FindCase{u"create", -1}, FindCase{u"Create", 0}, FindCase{u"Создать", 0}, FindCase{u"создать", -1},
          FindCase{u"CREATE", -1}, FindCase{u"Create ", -1}, FindCase{u"", -1}}) {
        Bstr name(c.name);
        // 99 is no valid answer, so a call that returned S_OK without writing would show. The same
        // marker is used for the other numbers below.
        LONG n = 99;
        ASSERT_EQ(ext->FindMethod(name.Get(), &n), S_OK);
        EXPECT_EQ(n, c.expected) << ToUtf8(c.name);
    }

    struct NameCase {
        LONG method, alias;
        const char16_t* expected;
    };
    // Alias 0 selects the English name and each other value tried, even -1, the Russian one. A
    // method number other than 0 still succeeds, but replaces the previous string with an empty
    // one.
    for (const NameCase& c : {NameCase{0, 0, u"Create"}, NameCase{0, 1, u"Создать"}, NameCase{0, 7, u"Создать"},
                              NameCase{0, -1, u"Создать"}, NameCase{1, 0, u""}, NameCase{-1, 1, u""}}) {
        Bstr name(u"previous");
        ASSERT_EQ(ext->GetMethodName(c.method, c.alias, name.Out()), S_OK);
        EXPECT_EQ(name.View(), c.expected) << c.method << "," << c.alias;
    }

    struct NumberCase {
        LONG method, params, retVal;
    };
    // Only method 0 has parameters: text, level and columns. The return value is reported as -1,
    // automation's true, even for numbers that name no method.
    for (const NumberCase& c :
         {NumberCase{0, 3, -1}, NumberCase{1, 0, -1}, NumberCase{5, 0, -1}, NumberCase{-3, 0, -1}}) {
        LONG params = 99, ret = 99;
        ASSERT_EQ(ext->GetNParams(c.method, &params), S_OK);
        ASSERT_EQ(ext->HasRetVal(c.method, &ret), S_OK);
        EXPECT_EQ(params, c.params) << c.method;
        EXPECT_EQ(ret, c.retVal) << c.method;
    }

    LONG props = 99, methods = 99, prop = 99, readable = 99, writable = 99;
    Bstr propName(u"x"), anyName(u"Anything");
    ASSERT_EQ(ext->GetNProps(&props), S_OK);
    ASSERT_EQ(ext->GetNMethods(&methods), S_OK);
    ASSERT_EQ(ext->FindProp(anyName.Get(), &prop), S_OK);
    ASSERT_EQ(ext->IsPropReadable(3, &readable), S_OK);
    ASSERT_EQ(ext->IsPropWritable(3, &writable), S_OK);
    ASSERT_EQ(ext->GetPropName(0, 0, propName.Out()), S_OK);
    EXPECT_EQ(props, 0);
    EXPECT_EQ(methods, 1);
    EXPECT_EQ(prop, -1);
    EXPECT_EQ(readable, 0);
    EXPECT_EQ(writable, -1);  // writable while there is no property at all
    EXPECT_EQ(propName.View(), u"");

    Variant value, def;
    // Preset to another type so that the Null below must come from GetPropVal.
    value.vt = VT_I4;
    ASSERT_EQ(ext->GetPropVal(4, &value), S_OK);
    ASSERT_EQ(ext->GetParamDefValue(0, 2, &def), S_OK);
    EXPECT_EQ(value.vt, VT_NULL);
    EXPECT_EQ(def.vt, VT_NULL);
    // Setting a property and calling as a procedure both succeed without doing anything, even
    // though there is no property and the array pointer is null.
    ASSERT_EQ(ext->SetPropVal(0, &value), S_OK);
    EXPECT_EQ(ext->CallAsProc(0, nullptr), S_OK);

    Bstr extName;
    ASSERT_EQ(ext->RegisterExtensionAs(extName.Out()), S_OK);
    EXPECT_EQ(extName.View(), u"PDF417");
}

TEST_F(Pdf417, SameAnswersThroughIDispatchWithConvertedArguments)
{
    // GetMethodName(0, alias as text "1") writing into a VARIANT reference.
    Variant name;
    Bstr aliasText(u"1");
    VARIANT alias;
    VariantInit(&alias);
    alias.vt = VT_BSTR;
    // Borrowed from aliasText, which stays the owner. The plain VARIANT has no destructor, so the
    // string isn't freed twice.
    alias.bstrVal = aliasText.Get();
    Outcome o;
    CallByName(disp.Get(), u"ILanguageExtender_GetMethodName", {I1(0), alias, Ref(VT_VARIANT, &name)}, o);
    ASSERT_EQ(o.hr, S_OK);
    EXPECT_EQ(BstrView(name.bstrVal), u"Создать");

    // GetNParams into a 16-bit variable: converted back to the caller's type.
    std::int16_t params = 0;
    Outcome p;
    // The member works with a LONG. Its 3 has to be narrowed to 16 bits on the way back, and the 0
    // in params shows whether that happened.
    CallByName(disp.Get(), u"ILanguageExtender_GetNParams", {I4(0), Ref(VT_I2, &params)}, p);
    ASSERT_EQ(p.hr, S_OK);
    EXPECT_EQ(params, 3);

    // HasRetVal into a byte: -1 does not fit, the variable keeps its value.
    std::uint8_t flag = 9;
    Outcome q;
    CallByName(disp.Get(), u"ILanguageExtender_HasRetVal", {I4(5), Ref(VT_UI1, &flag)}, q);
    // The failed conversion back is reported directly in hr here, whereas the Null case below
    // arrives as an exception with its code in scode.
    EXPECT_EQ(q.hr, DISP_E_OVERFLOW);
    EXPECT_EQ(flag, 9);

    // GetPropVal into a typed variable: Null cannot go there.
    std::int32_t typed = 4;
    Outcome r;
    CallByName(disp.Get(), u"ILanguageExtender_GetPropVal", {I4(0), Ref(VT_I4, &typed)}, r);
    EXPECT_EQ(r.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(r.scode, CTL_E_INVALIDUSEOFNULL);
    EXPECT_EQ(typed, 4);

    // GetNParams takes a method number and an output variable. With one argument the call is
    // refused for its count.
    Outcome wrongCount;
    CallByName(disp.Get(), u"ILanguageExtender_GetNParams", {I4(0)}, wrongCount);
    EXPECT_EQ(wrongCount.hr, DISP_E_BADPARAMCOUNT);
}

TEST_F(Pdf417, TermStringPicksOneHalfOfANamePair)
{
    struct Case {
        std::u16string name;
        std::int32_t alias;
        std::u16string expected;
    };
    // The name is split at the first comma only: "a,b,c" gives "a" for alias 0 and "b,c" for any
    // other alias. Without a comma both halves are empty, so a lone name is not returned as the
    // first half. In the long case 32766 letters put the comma at position 32767, the largest a
    // signed 16-bit number holds.
    const Case cases[] = {
        {u"Create,Создать", 0, u"Create"},
        {u"Create,Создать", 1, u"Создать"},
        {u"Create,Создать", -5, u"Создать"},
        {u"NoComma", 0, u""},
        {u"NoComma", 1, u""},
        {u"a,b,c", 0, u"a"},
        {u"a,b,c", 1, u"b,c"},
        {u",x", 0, u""},
        {u"x,", 1, u""},
        {u"", 0, u""},
        {std::u16string(32766, u'a') + u",tail", 1, u"tail"},  // the comma at position 32767
    };
    for (const Case& c : cases) {
        Bstr name(c.name);
        // A second copy of the pointer is passed by reference, so a replaced string shows when it
        // is compared with name.Get() afterwards.
        BSTR nameVar = name.Get();
        std::int32_t alias = c.alias;
        Outcome o;
        CallByName(disp.Get(), u"TermString", {Ref(VT_BSTR, &nameVar), Ref(VT_I4, &alias)}, o, true);
        // Only the first 20 characters go into the message, since one of the names is over 32000
        // long.
        ASSERT_EQ(o.hr, S_OK) << ToUtf8(c.name.substr(0, 20));
        ASSERT_EQ(o.result.vt, VT_BSTR);
        EXPECT_EQ(BstrView(o.result.bstrVal), c.expected) << ToUtf8(c.name.substr(0, 20));
        EXPECT_EQ(nameVar, name.Get());  // neither argument changes
        EXPECT_EQ(name.View(), c.name);
        EXPECT_EQ(alias, c.alias);
    }

    // A comma beyond position 32767 overflows the 16-bit position.
    Bstr tooFar(std::u16string(32767, u'a') + u",x");
    BSTR var = tooFar.Get();
    std::int32_t alias = 1;
    Outcome o;
    CallByName(disp.Get(), u"TermString", {Ref(VT_BSTR, &var), Ref(VT_I4, &alias)}, o, true);
    EXPECT_EQ(o.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(o.scode, DISP_E_OVERFLOW);
    EXPECT_EQ(o.description, u"Overflow");
    // A failed call must leave the result variable empty, not half filled.
    EXPECT_EQ(o.result.vt, VT_EMPTY);
}

TEST_F(Pdf417, CallAsFuncEncodesOrFailsLeavingRetValUntouched)
{
    const std::u16string digits = Encode(u"12345", -1, 5);
    // Guards the comparisons below: if the encoder returned nothing, a component returning nothing
    // would pass as well.
    ASSERT_FALSE(digits.empty());
    struct Case {
        const char* what;
        LONG lower;
        ULONG count;
        // Runs on a new array whose elements start out Empty. What a case doesn't fill stays
        // Empty, which is what the "empty level" case relies on.
        std::function<void(ParamArray&)> fill;
        HRESULT scode;            // S_OK: the call succeeds
        std::u16string expected;  // the code string on success
    };
    // Builds the usual call: the text, level -1 and 5 columns, both numbers as single bytes. The
    // inner function keeps its own copy of the text because it runs later, in the loop.
    auto app = [](std::u16string text) { return [text](ParamArray& a) { a.Text(0, text).I1(1, -1).I1(2, 5); }; };
    // Elements are addressed by index, not by position: bounds -1 to 2 work because 0, 1 and 2
    // exist, while 1 to 3 fail for want of 0. Numbers are converted to 16 bits with halves going
    // to the even neighbour, so 2.5 becomes 2 and 3.5 becomes 4, while 40000 and -32769 overflow.
    // Only spaces are trimmed from the text; tabs and line breaks are encoded.
    const Case cases[] = {
        {"the application's call", 0, 3, app(u"12345"), S_OK, digits},
        {"spaces around the text", 0, 3, app(u"  12345  "), S_OK, digits},
        {"tabs and line breaks stay", 0, 3, app(u"\t12345\n"), S_OK, Encode(u"\t12345\n", -1, 5)},
        {"empty text", 0, 3, app(u""), S_OK, u""},
        {"only spaces", 0, 3, app(u"   "), S_OK, u""},
        {"Cyrillic text", 0, 3, app(u"Проверка 123"), S_OK, Encode(u"Проверка 123", -1, 5)},
        {"level as text 2.5", 0, 3, [](ParamArray& a) { a.Text(0, u"12345").Text(1, u"2.5").I1(2, 5); }, S_OK,
         Encode(u"12345", 2, 5)},
        {"level as text 3.5", 0, 3, [](ParamArray& a) { a.Text(0, u"12345").Text(1, u" 3.5 ").I1(2, 5); }, S_OK,
         Encode(u"12345", 4, 5)},
        {"level as a double", 0, 3,
         [](ParamArray& a) {
             a.Text(0, u"12345").I1(2, 5);
             // ParamArray has no setter for doubles, so the element is filled by hand. It is still
             // Empty and holds nothing to release.
             a.At(1).vt = VT_R8;
             a.At(1).dblVal = 2.5;
         },
         S_OK, Encode(u"12345", 2, 5)},
        {"columns as text", 0, 3, [](ParamArray& a) { a.Text(0, u"12345").I1(1, -1).Text(2, u"3"); }, S_OK,
         Encode(u"12345", -1, 3)},
        {"lower bound below 0", -1, 4, [](ParamArray& a) { a.Text(0, u"12345").I1(1, -1).I1(2, 5); }, S_OK, digits},
        {"a fourth element is ignored", 0, 4, [](ParamArray& a) { a.Text(0, u"12345").I1(1, -1).I1(2, 5).Null(3); },
         S_OK, digits},
        {"two elements", 0, 2, [](ParamArray& a) { a.Text(0, u"12345").I1(1, -1); }, DISP_E_BADINDEX, {}},
        {"bounds 1 to 3", 1, 3, [](ParamArray& a) { a.Text(1, u"12345").I1(2, -1).I1(3, 5); }, DISP_E_BADINDEX, {}},
        {"Null text", 0, 3, [](ParamArray& a) { a.Null(0).I1(1, -1).I1(2, 5); }, CTL_E_INVALIDUSEOFNULL, {}},
        {"Null level", 0, 3, [](ParamArray& a) { a.Text(0, u"1").Null(1).I1(2, 5); }, CTL_E_INVALIDUSEOFNULL, {}},
        {"Null columns", 0, 3, [](ParamArray& a) { a.Text(0, u"1").I1(1, -1).Null(2); }, CTL_E_INVALIDUSEOFNULL, {}},
        {"blank level", 0, 3, [](ParamArray& a) { a.Text(0, u"1").Text(1, u"  ").I1(2, 5); }, DISP_E_TYPEMISMATCH, {}},
        {"empty level", 0, 3, [](ParamArray& a) { a.Text(0, u"1").I1(2, 5); }, DISP_E_TYPEMISMATCH, {}},
        {"non-numeric columns",
         0,
         3,
         [](ParamArray& a) { a.Text(0, u"1").I1(1, -1).Text(2, u"five"); },
         DISP_E_TYPEMISMATCH,
         {}},
        {"40000 columns", 0, 3, [](ParamArray& a) { a.Text(0, u"1").I1(1, -1).I4(2, 40000); }, DISP_E_OVERFLOW, {}},
        {"level -32769 as text",
         0,
         3,
         [](ParamArray& a) { a.Text(0, u"1").Text(1, u"-32769").I1(2, 5); },
         DISP_E_OVERFLOW,
         {}},
        {"text too long for the encoder", 0, 3, app(std::u16string(40000, u'a')), DISP_E_OVERFLOW, {}},
    };
    for (const Case& c : cases) {
        ParamArray params(c.lower, c.count);
        c.fill(params);
        AppCall call;
        CallAsFunc(call, params.Ref());
        if (c.scode == S_OK) {
            // Compared as names so that a failing test prints a readable code instead of a number.
            EXPECT_EQ(HresultName(call.outcome.hr), "S_OK") << c.what;
            EXPECT_EQ(call.retVal.View(), c.expected) << c.what;
        } else {
            // Each failure must show in three ways: the exception code in hr, the real cause in
            // scode with its standard text, and a return variable that still holds the marker.
            EXPECT_EQ(HresultName(call.outcome.hr), "DISP_E_EXCEPTION") << c.what;
            EXPECT_EQ(HresultName(call.outcome.scode), HresultName(c.scode)) << c.what;
            EXPECT_EQ(call.outcome.description, ErrorText(c.scode)) << c.what;
            EXPECT_EQ(call.retVal.View(), u"untouched") << c.what;
        }
    }
    // 2.5 and 3.5 really differ (the encoder used levels 2 and 4).
    EXPECT_NE(Encode(u"12345", 2, 5), Encode(u"12345", 4, 5));

    // A two-dimensional array has no element 0 for a single index.
    SAFEARRAYBOUND b[2] = {{3, 0}, {3, 0}};
    // Each bound is a count followed by a lower bound, so this is a 3 by 3 array starting at 0.
    // ParamArray takes it over and destroys it.
    ParamArray square(SafeArrayCreate(VT_VARIANT, 2, b));
    AppCall call;
    CallAsFunc(call, square.Ref());
    EXPECT_EQ(call.outcome.scode, DISP_E_BADINDEX);
    EXPECT_EQ(call.retVal.View(), u"untouched");

    // No array at all.
    SAFEARRAY* none = nullptr;
    AppCall noArray;
    // The pointer to the array variable is valid, but the variable itself is null. That is
    // answered like a missing element and not as a bad pointer.
    CallAsFunc(noArray, &none);
    EXPECT_EQ(noArray.outcome.scode, DISP_E_BADINDEX);
}

TEST_F(Pdf417, CallAsFuncForAnotherMethodDoesNothing)
{
    // Method 0 is the only one there is. Other numbers succeed silently, so the host can't tell
    // from hr that nothing was encoded.
    for (std::int8_t method : {1, -1, 100}) {
        ParamArray params(0, 3);
        params.Text(0, u"12345").I1(1, -1).I1(2, 5);
        AppCall call;
        CallAsFunc(call, params.Ref(), method);
        EXPECT_EQ(call.outcome.hr, S_OK);
        EXPECT_EQ(call.retVal.View(), u"untouched");
    }
    // Not even the array is looked at.
    SAFEARRAY* none = nullptr;
    Variant ret;
    ret.vt = VT_I4;
    ret.lVal = 7;
    // Called directly, without a conversion by IDispatch in between, so the 7 shows that the
    // member itself never wrote to the variable.
    EXPECT_EQ(ext->CallAsFunc(1, &ret, &none), S_OK);
    EXPECT_EQ(ret.lVal, 7);
}

TEST_F(Pdf417, CallAsFuncStoresIntoTheCallersVariableByItsType)
{
    // The same array serves three calls in a row, so the test also relies on the component leaving
    // its elements unchanged.
    ParamArray params(0, 3);
    params.Text(0, u"12345").I1(1, -1).I1(2, 5);
    // A VARIANT variable takes the string.
    Variant anyVar;
    // Set to a numeric type first to show that the type of the value already inside a VARIANT
    // doesn't matter. For a typed reference, as in the numeric case below, the type decides.
    anyVar.vt = VT_I4;
    VARIANT arr = Ref(VT_ARRAY | VT_VARIANT, params.Ref());
    Outcome a;
    CallByName(disp.Get(), u"ILanguageExtender_CallAsFunc", {I4(0), Ref(VT_VARIANT, &anyVar), arr}, a);
    ASSERT_EQ(a.hr, S_OK);
    ASSERT_EQ(anyVar.vt, VT_BSTR);
    EXPECT_EQ(BstrView(anyVar.bstrVal), Encode(u"12345", -1, 5));

    // A numeric variable cannot: type mismatch, the variable keeps its value.
    std::int32_t number = 5;
    Outcome b;
    CallByName(disp.Get(), u"ILanguageExtender_CallAsFunc", {I4(0), Ref(VT_I4, &number), arr}, b);
    EXPECT_EQ(b.hr, DISP_E_EXCEPTION);
    // The encoding itself succeeds here; the string just can't be turned into a number for the
    // caller's variable.
    EXPECT_EQ(b.scode, DISP_E_TYPEMISMATCH);
    EXPECT_EQ(number, 5);

    // Directly through ILanguageExtender, as the host calls it.
    Variant ret;
    ASSERT_EQ(ext->CallAsFunc(0, &ret, params.Ref()), S_OK);
    EXPECT_EQ(BstrView(ret.bstrVal), Encode(u"12345", -1, 5));
}

TEST_F(Pdf417, CodePageIsASettingInTheRegistry)
{
    // The Cyrillic part is what makes the code pages tell apart: "П" is byte 0xCF in 1251 and 0x8F
    // in 866, while digits and Latin letters are the same in both.
    const std::u16string text = u"Привет 12345 abc";
    ParamArray params(0, 3);
    params.Text(0, text).I1(1, -1).I1(2, 5);
    // Calls the same object with the same array each time, so a differing result can only come
    // from the setting.
    auto call = [&](Variant& ret) { return ext->CallAsFunc(0, &ret, params.Ref()); };

    // No CodePage value has been written yet, so the default of 1251 applies.
    Variant byDefault;
    ASSERT_EQ(call(byDefault), S_OK);
    EXPECT_EQ(BstrView(byDefault.bstrVal), Encode(text, -1, 5, 1251));

    ASSERT_EQ(RegEdit([](RegistryData& d) {
                  d.SetValue(glyphcoder::kSettingsKey, "CodePage", "866");
                  return S_OK;
              }),
              S_OK);
    Variant dos;
    // The object already existed when the value was written. The setting must therefore be looked
    // up again at the call and not kept from the object's creation.
    ASSERT_EQ(call(dos), S_OK);
    EXPECT_EQ(BstrView(dos.bstrVal), Encode(text, -1, 5, 866));
    EXPECT_NE(BstrView(dos.bstrVal), BstrView(byDefault.bstrVal));

    ASSERT_EQ(RegEdit([](RegistryData& d) {
                  // 65001 is UTF-8, which takes more than one byte for many characters. The call
                  // must fail with it and not quietly fall back to 1251.
                  d.SetValue(glyphcoder::kSettingsKey, "CodePage", "65001");
                  return S_OK;
              }),
              S_OK);
    Variant bad;
    bad.vt = VT_I4;
    // A direct call returns the code itself, and its text has to be fetched from the thread's
    // error information.
    EXPECT_EQ(call(bad), E_INVALIDARG);
    EXPECT_EQ(bad.vt, VT_I4);
    ErrorRecord rec;
    ASSERT_TRUE(TakeErrorInfo(rec));
    // Looks for a fragment only, so the wording of the message can change as long as it mentions
    // the code page.
    EXPECT_NE(rec.description.find(u"code page"), std::u16string::npos);
}

TEST_F(Pdf417, SaysWhichInterfacesLeaveTheirErrorText)
{
    ISupportErrorInfo* support = nullptr;
    ASSERT_EQ(ext->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)), S_OK);
    // A client asks this before it trusts the error information after a failed call. The class
    // factory's interface is not one the object answers for, hence S_FALSE below.
    for (const IID* iid : {&glyphcoder::IID__PDF417, &IID_ILanguageExtender, &IID_IInitDone})
        EXPECT_EQ(support->InterfaceSupportsErrorInfo(*iid), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IClassFactory), S_FALSE);
    support->Release();

    // A failure through the host's interface leaves its text, also for a null argument.
    EXPECT_EQ(ext->GetNProps(nullptr), E_POINTER);
    ErrorRecord rec;
    ASSERT_TRUE(TakeErrorInfo(rec));
    EXPECT_EQ(rec.description, u"Invalid pointer");
}

TEST_F(Pdf417, GetInfoWritesElementZeroOnly)
{
    ParamArray info(0, 3);
    // Element 1 gets a value and element 2 stays Empty, so a write beyond element 0 would show in
    // either.
    info.I4(1, 7);
    ASSERT_EQ(initDone->GetInfo(info.Ref()), S_OK);
    EXPECT_EQ(info.At(0).vt, VT_BSTR);
    EXPECT_EQ(BstrView(info.At(0).bstrVal), u"2000");
    EXPECT_EQ(info.At(1).lVal, 7);
    EXPECT_EQ(info.At(2).vt, VT_EMPTY);

    // Bounds -2 to 0: index 0 is the last element here, so writing to the first position would be
    // wrong.
    ParamArray below(-2, 3);
    ASSERT_EQ(initDone->GetInfo(below.Ref()), S_OK);
    EXPECT_EQ(BstrView(below.At(0).bstrVal), u"2000");

    ParamArray fromOne(1, 3);
    VARIANT arr = Ref(VT_ARRAY | VT_VARIANT, fromOne.Ref());
    Outcome o;
    CallByName(disp.Get(), u"IInitDone_GetInfo", {arr}, o);
    EXPECT_EQ(o.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(o.scode, DISP_E_BADINDEX);
    EXPECT_EQ(o.description, u"Subscript out of range");
    // The failed call must not have put the value into the first existing element instead.
    for (LONG i = 1; i <= 3; ++i) EXPECT_EQ(fromOne.At(i).vt, VT_EMPTY);

    // One element in each of two dimensions. The array isn't empty, but a single index doesn't
    // address it, and the direct call returns the code without the exception wrapping.
    SAFEARRAYBOUND b[2] = {{1, 0}, {1, 0}};
    ParamArray square(SafeArrayCreate(VT_VARIANT, 2, b));
    EXPECT_EQ(initDone->GetInfo(square.Ref()), DISP_E_BADINDEX);
}

TEST_F(Pdf417, ObjectsAndLocksKeepTheLibrary)
{
    // All three pointers refer to the same object, so the count reaches zero only after the last
    // of them is reset.
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);  // the fixture's object
    disp.Reset();
    ext.Reset();
    initDone.Reset();
    EXPECT_EQ(DllCanUnloadNow(), S_OK);

    IClassFactory* factory = nullptr;
    ASSERT_EQ(DllGetClassObject(glyphcoder::CLSID_PDF417, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    ASSERT_EQ(factory->LockServer(1), S_OK);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    ASSERT_EQ(factory->LockServer(0), S_OK);
    // The factory pointer is still held at this point, so a factory keeps the library loaded only
    // through LockServer and not by merely being referenced.
    EXPECT_EQ(DllCanUnloadNow(), S_OK);

    // A non-null start value shows that a failing call sets the output to null, so a caller can't
    // mistake an old pointer for a new object.
    void* p = reinterpret_cast<void*>(1);
    // Any non-null outer object will do to ask for aggregation, and the factory is at hand.
    IUnknown* outer = factory;
    EXPECT_EQ(factory->CreateInstance(outer, IID_IUnknown, &p), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(p, nullptr);
    // The dispatch interface identifier __PDF417 is registered but not implemented by the object.
    // The check after it shows that the object made for the failed request was not left counted.
    EXPECT_EQ(factory->CreateInstance(nullptr, glyphcoder::DIID___PDF417, &p), E_NOINTERFACE);
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
    factory->Release();
    // Any GUID other than the class's own serves as an unknown class here; that it names an
    // interface plays no part.
    EXPECT_EQ(DllGetClassObject(IID_IDispatch, IID_IClassFactory, &p), CLASS_E_CLASSNOTAVAILABLE);
}

TEST_F(Pdf417, InterfacesShareOneIdentity)
{
    // COM identifies an object by its IUnknown pointer, so asking through any of its interfaces
    // must give the same address. The pointer for _PDF417 in d is only requested and not compared,
    // as other interfaces may have addresses of their own.
    ComPtr<IUnknown> a, b, c, d;
    ASSERT_EQ(disp->QueryInterface(IID_IUnknown, a.OutVoid()), S_OK);
    ASSERT_EQ(ext->QueryInterface(IID_IUnknown, b.OutVoid()), S_OK);
    ASSERT_EQ(initDone->QueryInterface(IID_IUnknown, c.OutVoid()), S_OK);
    ASSERT_EQ(ext->QueryInterface(glyphcoder::IID__PDF417, d.OutVoid()), S_OK);
    EXPECT_EQ(a.Get(), b.Get());
    EXPECT_EQ(a.Get(), c.Get());
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(disp->QueryInterface(IID_IClassFactory, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
}
