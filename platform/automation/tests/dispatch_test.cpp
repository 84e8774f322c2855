// Dispatch driven by a member description: lookup, argument conversion, by-reference write-back
// and error reporting, on a small object of the test's own.
#include <gtest/gtest.h>

#include "automation/automation.h"

using namespace automation;

namespace {

// Runs name lookup and invocation against a constant table of seven members whose bodies all sit
// in one function, Call. A test builds VARIANTs in call order and hands them to Invoke, which
// reverses them into DISPPARAMS and gathers status, result, exception info and argument index in
// an Invocation. Between the two, DispInvoke finds the id in kMembers, converts the arguments to
// the declared types, runs Call and stores changed by-reference values back. The named-argument
// test fills DISPPARAMS itself, because there the order in rgvarg is the point.
constexpr ParamDesc kSumParams[] = {{u"a", VT_I4, false}, {u"b", VT_I4, false}};
constexpr ParamDesc kBumpParams[] = {{u"n", VT_I4, true}};
constexpr ParamDesc kDecorateParams[] = {{u"s", VT_BSTR, true}, {u"v", VT_VARIANT, true}};
constexpr ParamDesc kFailParams[] = {{u"n", VT_I4, true}, {u"s", VT_BSTR, true}};
constexpr ParamDesc kCountParams[] = {{u"items", VT_ARRAY | VT_VARIANT, true}};
constexpr ParamDesc kIsObjectParams[] = {{u"obj", VT_DISPATCH, false}};
constexpr ParamDesc kLengthParams[] = {{u"text", VT_BSTR, false}};

// A row's position is the index that Call switches on, so rows and cases must keep the same order:
// id 0x10 is row 0 and runs case 0. Inserting a row in the middle shifts the cases after it.
constexpr MemberDesc kMembers[] = {
    {u"Sum", 0x10, kSumParams, VT_BSTR},
    {u"Bump", 0x11, kBumpParams, VT_EMPTY},
    {u"Decorate", 0x12, kDecorateParams, VT_EMPTY},
    {u"Fail", 0x13, kFailParams, VT_EMPTY},
    {u"Count", 0x14, kCountParams, VT_BSTR},
    {u"IsObject", 0x15, kIsObjectParams, VT_BSTR},
    {u"Length", 0x16, kLengthParams, VT_BSTR},
};

// Arguments arrive in declaration order and already in their declared type: a plain value for
// by-value parameters, a pointer for by-reference ones. The object pointer is not used, which is
// why the tests can pass nullptr for it.
HRESULT Call(void*, std::size_t index, DispArg* a, DispResult* r)
{
    switch (index) {
    // The first operand is widened to 64 bits before the addition, so 2147483647 + 1 gives
    // "2147483648" instead of overflowing.
    case 0: r->bstr = AllocBstr(FromUtf8(std::to_string(std::int64_t{a[0].i4} + a[1].i4))); return S_OK;
    case 1: *a[0].pi4 += 1; return S_OK;
    case 2: {
        std::u16string s(BstrView(*a[0].pbstr));
        s += u"!";
        // Replaces the BSTR behind the pointer, so the address the variable held before is no
        // longer valid afterwards. The new text is built in a separate string first.
        SysReAllocStringLen(a[0].pbstr, s.data(), static_cast<UINT>(s.size()));
        Variant v;
        v.vt = VT_BSTR;
        v.bstrVal = AllocBstr(u"77");
        // The second argument may itself still be a reference to a typed variable. Assigning
        // through it converts "77" to that variable's type; a plain store into the VARIANT would
        // not reach the caller.
        return AssignThroughRef(a[1].pvar, v);
    }
    case 3: return RaiseError(DISP_E_BADINDEX, u"Test", u"Subscript out of range");
    case 4: {
        // An array variable that was never dimensioned arrives as a null pointer. It is turned
        // away here because the bounds calls below need a real array, and lo and hi would stay
        // unset.
        if (!*a[0].pparray) return RaiseError(DISP_E_BADINDEX, u"Test", u"Subscript out of range");
        LONG lo, hi;
        SafeArrayGetLBound(*a[0].pparray, 1, &lo);
        SafeArrayGetUBound(*a[0].pparray, 1, &hi);
        // Both bounds are inclusive, hence the + 1: bounds 1 and 3 give 3 - 1 + 1 = 3 elements.
        r->bstr = AllocBstr(FromUtf8(std::to_string(hi - lo + 1)));
        return S_OK;
    }
    case 5: r->bstr = AllocBstr(a[0].disp ? u"yes" : u"no"); return S_OK;
    case 6: r->bstr = AllocBstr(FromUtf8(std::to_string(SysStringLen(a[0].bstr)))); return S_OK;
    }
    return E_UNEXPECTED;
}

struct Invocation {
    HRESULT hr;
    Variant result;
    EXCEPINFO ei{};
    // A value no call here reports, so a test can tell "argument index not written" from index 0
    // or 1.
    UINT argErr = 12345;
    ~Invocation() { ClearExcepInfo(&ei); }
};

// args in call order; they are reversed into DISPPARAMS as a caller must.
void Invoke(Invocation& out, DISPID id, std::vector<VARIANT> args, WORD flags = DISPATCH_METHOD,
            std::vector<DISPID> named = {})
{
    // Arguments (2, 3) become rgvarg[0] = 3 and rgvarg[1] = 2. The copies are shallow, so strings
    // and referenced variables remain the caller's. Names are not reversed and would have to be
    // given in rgvarg order.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS dp{reversed.data(), named.data(), static_cast<UINT>(reversed.size()), static_cast<UINT>(named.size())};
    out.hr = DispInvoke(kMembers, nullptr, Call, id, LCID_EN_US, flags, &dp, &out.result, &out.ei, &out.argErr);
}

VARIANT I1(std::int8_t v)
{
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_I1;
    x.cVal = v;
    return x;
}
VARIANT I4(std::int32_t v)
{
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_I4;
    x.lVal = v;
    return x;
}
// Stores only the address: p must point to a variable of exactly type vt that outlives the call.
VARIANT Ref(VARTYPE vt, void* p)
{
    VARIANT x;
    VariantInit(&x);
    x.vt = vt | VT_BYREF;
    x.byref = p;
    return x;
}
// A string argument; the BSTRs live until the end of the test program, like a caller's variables.
VARIANT Text(std::u16string_view text)
{
    static std::vector<Bstr> keep;
    keep.emplace_back(text);
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_BSTR;
    x.bstrVal = keep.back().Get();
    return x;
}

}  // namespace

// The first name is looked up among the members, the following ones among that member's
// parameters, where the id is the position: "B" is the second parameter of Sum and gives 1.
TEST(DispGetIDsOfNames, CaseInsensitiveNamesAndParameterNames)
{
    Bstr sum(u"sUM"), b(u"B"), nope(u"nope"), dec(u"DECORATE");
    LPOLESTR names[] = {sum.Get(), b.Get()};
    DISPID ids[2];
    ASSERT_EQ(DispGetIDsOfNames(kMembers, names, 2, ids), S_OK);
    EXPECT_EQ(ids[0], 0x10);
    EXPECT_EQ(ids[1], 1);

    LPOLESTR unknown[] = {nope.Get()};
    EXPECT_EQ(DispGetIDsOfNames(kMembers, unknown, 1, ids), DISP_E_UNKNOWNNAME);
    // ids[0] still held 0x10 from the lookup above, so this shows that a failed lookup overwrites
    // it.
    EXPECT_EQ(ids[0], DISPID_UNKNOWN);

    LPOLESTR badParam[] = {dec.Get(), nope.Get()};
    EXPECT_EQ(DispGetIDsOfNames(kMembers, badParam, 2, ids), DISP_E_UNKNOWNNAME);
    // An unknown parameter name fails the call, but the member's own id is still delivered.
    EXPECT_EQ(ids[0], 0x12);
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);
}

// In the table a null result means the call must fail and leave the result empty. The argument
// index counts in the reversed array, so of two arguments the last one is 0. A wrong argument
// count blames no argument and leaves 12345 in place.
TEST(DispInvoke, ConvertsArgumentsToDeclaredTypes)
{
    struct Case {
        std::vector<VARIANT> args;
        HRESULT hr;
        const char16_t* result;
        UINT argErr;
    };
    Case cases[] = {
        {{I1(2), I4(3)}, S_OK, u"5", 12345},
        {{Text(u" 5 "), I1(-1)}, S_OK, u"4", 12345},
        {{Text(u"2.5"), I4(0)}, S_OK, u"2", 12345},
        {{Text(u"x"), I4(0)}, DISP_E_TYPEMISMATCH, nullptr, 1},  // rgvarg index of "a"
        {{I4(0), Text(u"")}, DISP_E_TYPEMISMATCH, nullptr, 0},
        {{I4(1)}, DISP_E_BADPARAMCOUNT, nullptr, 12345},
        {{I4(1), I4(2), I4(3)}, DISP_E_BADPARAMCOUNT, nullptr, 12345},
    };
    for (Case& c : cases) {
        Invocation inv;
        Invoke(inv, 0x10, c.args);
        EXPECT_EQ(HresultName(inv.hr), HresultName(c.hr));
        EXPECT_EQ(inv.argErr, c.argErr);
        if (c.result) {
            // Must stop the test on failure: bstrVal may be read only when the type says it holds
            // a string.
            ASSERT_EQ(inv.result.vt, VT_BSTR);
            EXPECT_EQ(BstrView(inv.result.bstrVal), c.result);
        } else {
            EXPECT_EQ(inv.result.vt, VT_EMPTY);
        }
    }

    // Null has no integer value and is refused, whereas an empty VARIANT converts to 0, as the
    // by-reference test shows.
    VARIANT null;
    VariantInit(&null);
    null.vt = VT_NULL;
    Invocation inv;
    Invoke(inv, 0x10, {null, I4(1)});
    EXPECT_EQ(inv.hr, DISP_E_TYPEMISMATCH);
}

TEST(DispInvoke, MembersAreMethodsOnly)
{
    for (WORD flags : {WORD(DISPATCH_PROPERTYGET), WORD(DISPATCH_PROPERTYPUT)}) {
        Invocation inv;
        Invoke(inv, 0x10, {I4(1), I4(2)}, flags);
        EXPECT_EQ(inv.hr, DISP_E_MEMBERNOTFOUND);
    }
    Invocation both;
    // Callers that want a result commonly send both flags, so the method bit is enough even when
    // the property bit comes with it.
    Invoke(both, 0x10, {I4(1), I4(2)}, DISPATCH_METHOD | DISPATCH_PROPERTYGET);
    EXPECT_EQ(both.hr, S_OK);
    Invocation unknown;
    Invoke(unknown, 0x99, {});
    EXPECT_EQ(unknown.hr, DISP_E_MEMBERNOTFOUND);
}

TEST(DispInvoke, NamedArguments)
{
    // Sum(b:=7, a:=1): named arguments come first in rgvarg, matched by parameter index.
    VARIANT args[2] = {I4(7), I4(1)};
    // args[0] = 7 goes to parameter 1 and args[1] = 1 to parameter 0, which makes the sum 8.
    DISPID named[2] = {1, 0};
    DISPPARAMS dp{args, named, 2, 2};
    Variant result;
    ASSERT_EQ(DispInvoke(kMembers, nullptr, Call, 0x10, 0, DISPATCH_METHOD, &dp, &result, nullptr, nullptr), S_OK);
    EXPECT_EQ(BstrView(result.bstrVal), u"8");

    // Both values claim parameter 0. The first one takes it, so the error names rgvarg index 1,
    // the second.
    DISPID twice[2] = {0, 0};
    DISPPARAMS dup{args, twice, 2, 2};
    UINT argErr = 0;
    EXPECT_EQ(DispInvoke(kMembers, nullptr, Call, 0x10, 0, DISPATCH_METHOD, &dup, nullptr, nullptr, &argErr),
              DISP_E_PARAMNOTFOUND);
    EXPECT_EQ(argErr, 1u);
    // Only b is supplied. Parameter a stays unfilled and, not being optional, fails the call.
    DISPID onlyB[1] = {1};
    DISPPARAMS missing{args, onlyB, 1, 1};
    EXPECT_EQ(DispInvoke(kMembers, nullptr, Call, 0x10, 0, DISPATCH_METHOD, &missing, nullptr, nullptr, nullptr),
              DISP_E_PARAMNOTOPTIONAL);
}

TEST(DispInvoke, ByReferenceArgumentsOfOtherTypesAreWrittenBackConverted)
{
    // Exactly the declared type: the member works on the caller's variable itself.
    std::int32_t n4 = 1;
    Invocation a;
    Invoke(a, 0x11, {Ref(VT_I4, &n4)});
    EXPECT_EQ(a.hr, S_OK);
    EXPECT_EQ(n4, 2);

    // Another integer type: converted in and back out.
    std::int16_t n2 = 41;
    Invocation b;
    Invoke(b, 0x11, {Ref(VT_I2, &n2)});
    EXPECT_EQ(b.hr, S_OK);
    EXPECT_EQ(n2, 42);

    std::int8_t n1 = 127;  // 128 does not fit back: overflow, the variable keeps its value
    Invocation c;
    Invoke(c, 0x11, {Ref(VT_I1, &n1)});
    EXPECT_EQ(c.hr, DISP_E_OVERFLOW);
    EXPECT_EQ(n1, 127);

    BSTR text = AllocBstr(u"9");
    Invocation d;
    // The text "9" is converted to 9, raised to 10 and written back as a new string. The variable
    // then holds that new BSTR, and it is this one that is freed below.
    Invoke(d, 0x11, {Ref(VT_BSTR, &text)});
    EXPECT_EQ(d.hr, S_OK);
    EXPECT_EQ(BstrView(text), u"10");
    SysFreeString(text);

    Variant empty;  // a VARIANT reference takes the declared type
    Invocation e;
    Invoke(e, 0x11, {Ref(VT_VARIANT, &empty)});
    EXPECT_EQ(e.hr, S_OK);
    EXPECT_EQ(empty.vt, VT_I4);
    // Empty converts to 0 and Bump adds 1.
    EXPECT_EQ(empty.lVal, 1);

    // By value for a by-reference parameter: the member gets a copy, nothing comes back.
    Invocation f;
    VARIANT byValue = I4(5);
    Invoke(f, 0x11, {byValue});
    EXPECT_EQ(f.hr, S_OK);
}

TEST(DispInvoke, VariantReferenceParametersAssignThroughTheCallersReference)
{
    BSTR s = AllocBstr(u"hi");
    std::int32_t target = 0;
    Invocation inv;
    Invoke(inv, 0x12, {Ref(VT_BSTR, &s), Ref(VT_I4, &target)});
    ASSERT_EQ(inv.hr, S_OK);
    EXPECT_EQ(BstrView(s), u"hi!");
    EXPECT_EQ(target, 77);  // the string "77" stored converted into the caller's integer
    SysFreeString(s);

    // Here both references lead to VARIANTs. The string inside holder is edited in place, while
    // out, having no fixed type to convert to, receives "77" as a string.
    Variant holder;
    holder.vt = VT_BSTR;
    holder.bstrVal = AllocBstr(u"a");
    Variant out;
    Invocation viaVariant;
    Invoke(viaVariant, 0x12, {Ref(VT_VARIANT, &holder), Ref(VT_VARIANT, &out)});
    ASSERT_EQ(viaVariant.hr, S_OK);
    EXPECT_EQ(BstrView(holder.bstrVal), u"a!");
    EXPECT_EQ(out.vt, VT_BSTR);
}

TEST(DispInvoke, FailingMemberGivesExceptionInfoAndTouchesNothing)
{
    std::int16_t n = 3;
    BSTR s = AllocBstr(u"keep");
    Invocation inv;
    Invoke(inv, 0x13, {Ref(VT_I2, &n), Ref(VT_BSTR, &s)});
    // The caller sees the general exception code; the member's own code travels in scode.
    EXPECT_EQ(inv.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(inv.ei.scode, DISP_E_BADINDEX);
    EXPECT_EQ(BstrView(inv.ei.bstrDescription), u"Subscript out of range");
    EXPECT_EQ(BstrView(inv.ei.bstrSource), u"Test");
    EXPECT_EQ(n, 3);
    EXPECT_EQ(BstrView(s), u"keep");
    EXPECT_EQ(inv.result.vt, VT_EMPTY);
    SysFreeString(s);
}

TEST(DispInvoke, ArrayParameters)
{
    // Three elements with lower bound 1, so the indexes run from 1 to 3 and Count must answer "3".
    SAFEARRAYBOUND b{3, 1};
    SAFEARRAY* arr = SafeArrayCreate(VT_VARIANT, 1, &b);
    struct Case {
        VARIANT arg;
        HRESULT hr;
    };
    Variant holder;
    holder.vt = VT_ARRAY | VT_VARIANT;
    holder.parray = arr;
    SAFEARRAY* strings = SafeArrayCreateVector(VT_BSTR, 0, 1);
    SAFEARRAY* nothing = nullptr;
    VARIANT byValue;
    VariantInit(&byValue);
    byValue.vt = VT_ARRAY | VT_VARIANT;
    // Shares the array that holder already holds. Being a plain VARIANT, byValue releases nothing
    // when it goes out of scope.
    byValue.parray = arr;
    VARIANT wrongElements;
    VariantInit(&wrongElements);
    wrongElements.vt = VT_ARRAY | VT_BSTR | VT_BYREF;
    wrongElements.pparray = &strings;
    // Element types must match exactly: an array of strings is not converted to an array of
    // VARIANTs. The null array passes the type check and fails only inside the member, hence the
    // exception code in the last row.
    Case cases[] = {
        {Ref(VT_ARRAY | VT_VARIANT, &holder.parray), S_OK},
        {Ref(VT_VARIANT, &holder), S_OK},
        {byValue, S_OK},
        {wrongElements, DISP_E_TYPEMISMATCH},
        {I4(3), DISP_E_TYPEMISMATCH},
        {Ref(VT_ARRAY | VT_VARIANT, &nothing), DISP_E_EXCEPTION},
    };
    for (Case& c : cases) {
        Invocation inv;
        Invoke(inv, 0x14, {c.arg});
        EXPECT_EQ(HresultName(inv.hr), HresultName(c.hr)) << VarTypeName(c.arg.vt);
        if (SUCCEEDED(inv.hr)) {
            EXPECT_EQ(BstrView(inv.result.bstrVal), u"3");
        }
    }
    SafeArrayDestroy(strings);
}

TEST(DispInvoke, ObjectAndStringByValue)
{
    IDispatch* obj = SimpleDispatchBuilder().Create();
    VARIANT d;
    VariantInit(&d);
    d.vt = VT_DISPATCH;
    d.pdispVal = obj;
    Invocation yes;
    Invoke(yes, 0x15, {d});
    EXPECT_EQ(BstrView(yes.result.bstrVal), u"yes");
    Invocation no;
    // A zeroed VARIANT is VT_EMPTY, which an object parameter accepts as "no object"; an integer
    // is refused.
    Invoke(no, 0x15, {VARIANT{}});
    EXPECT_EQ(BstrView(no.result.bstrVal), u"no");
    Invocation mismatch;
    Invoke(mismatch, 0x15, {I4(1)});
    EXPECT_EQ(mismatch.hr, DISP_E_TYPEMISMATCH);
    obj->Release();

    Invocation number;
    // The integer becomes the string "12345", whose length is 5.
    Invoke(number, 0x16, {I4(12345)});
    EXPECT_EQ(BstrView(number.result.bstrVal), u"5");
}
