// IDispatch of the class on the automation layer, which has no type libraries: the members as
// the type library describes them, and the call of each member by its index.
#include "dispatch.h"

namespace glyphcoder {

using namespace automation;

namespace {

// The members of _PDF417 as the type library describes them.
constexpr ParamDesc kTermString[] = {{u"strName", VT_BSTR, true}, {u"Alias", VT_I4, true}};
// The third field says whether the argument is passed by reference, and it has to match the field
// CallMember reads: false goes with a value (disp, bstr, i4), true with a pointer (pbstr, pi4,
// pvar, pparray).
constexpr ParamDesc kInit[] = {{u"Obj", VT_DISPATCH, false}};
constexpr ParamDesc kGetInfo[] = {{u"pInfoItems", VT_ARRAY | VT_VARIANT, true}};
constexpr ParamDesc kRegisterExtensionAs[] = {{u"strExtName", VT_BSTR, true}};
constexpr ParamDesc kGetNProps[] = {{u"lProps", VT_I4, true}};
constexpr ParamDesc kFindProp[] = {{u"strPropName", VT_BSTR, false}, {u"lPropNum", VT_I4, true}};
constexpr ParamDesc kGetPropName[] = {
    {u"lPropNum", VT_I4, false}, {u"lPropAlias", VT_I4, false}, {u"strPropName", VT_BSTR, true}};
// Serves both the GetPropVal and the SetPropVal row, since each takes a number and a pointer to a
// VARIANT; a change here alters both members.
constexpr ParamDesc kGetPropVal[] = {{u"lPropNum", VT_I4, false}, {u"retVal", VT_VARIANT, true}};
constexpr ParamDesc kIsProp[] = {{u"lPropNum", VT_I4, false}, {u"retVal", VT_I4, true}};
constexpr ParamDesc kGetNMethods[] = {{u"lMethods", VT_I4, true}};
constexpr ParamDesc kFindMethod[] = {{u"strMethodName", VT_BSTR, false}, {u"lMethodNum", VT_I4, true}};
constexpr ParamDesc kGetMethodName[] = {
    {u"lMethodNum", VT_I4, false}, {u"MethAlias", VT_I4, false}, {u"strMethodName", VT_BSTR, true}};
constexpr ParamDesc kGetNParams[] = {{u"lMethodNum", VT_I4, false}, {u"lMethodParams", VT_I4, true}};
constexpr ParamDesc kGetParamDefValue[] = {
    {u"lMethodNum", VT_I4, false}, {u"lParamNum", VT_I4, false}, {u"retVal", VT_VARIANT, true}};
constexpr ParamDesc kHasRetVal[] = {{u"lMethodNum", VT_I4, false}, {u"boolRet", VT_I4, true}};
constexpr ParamDesc kCallAsProc[] = {{u"lMethodNum", VT_I4, false}, {u"ParamVal", VT_ARRAY | VT_VARIANT, true}};
constexpr ParamDesc kCallAsFunc[] = {
    {u"lMethodNum", VT_I4, false}, {u"retVal", VT_VARIANT, true}, {u"ParamVal", VT_ARRAY | VT_VARIANT, true}};

// The position of a row, the number given to MemberDispid and the case label in CallMember have to
// agree. ILanguageExtender_FindMethod, for example, is row 13 with MemberDispid(13), and case 13
// passes a[0].bstr and a[1].pi4, the two parameters kFindMethod describes. The last column is the
// type of the value the member returns besides its HRESULT; VT_EMPTY means there is none.
constexpr MemberDesc kMembers[] = {
    {u"TermString", MemberDispid(0), kTermString, VT_BSTR},
    {u"IInitDone_Init", MemberDispid(1), kInit, VT_EMPTY},
    {u"IInitDone_Done", MemberDispid(2), {}, VT_EMPTY},
    {u"IInitDone_GetInfo", MemberDispid(3), kGetInfo, VT_EMPTY},
    {u"ILanguageExtender_RegisterExtensionAs", MemberDispid(4), kRegisterExtensionAs, VT_EMPTY},
    {u"ILanguageExtender_GetNProps", MemberDispid(5), kGetNProps, VT_EMPTY},
    {u"ILanguageExtender_FindProp", MemberDispid(6), kFindProp, VT_EMPTY},
    {u"ILanguageExtender_GetPropName", MemberDispid(7), kGetPropName, VT_EMPTY},
    {u"ILanguageExtender_GetPropVal", MemberDispid(8), kGetPropVal, VT_EMPTY},
    {u"ILanguageExtender_SetPropVal", MemberDispid(9), kGetPropVal, VT_EMPTY},
    {u"ILanguageExtender_IsPropReadable", MemberDispid(10), kIsProp, VT_EMPTY},
    {u"ILanguageExtender_IsPropWritable", MemberDispid(11), kIsProp, VT_EMPTY},
    {u"ILanguageExtender_GetNMethods", MemberDispid(12), kGetNMethods, VT_EMPTY},
    {u"ILanguageExtender_FindMethod", MemberDispid(13), kFindMethod, VT_EMPTY},
    {u"ILanguageExtender_GetMethodName", MemberDispid(14), kGetMethodName, VT_EMPTY},
    {u"ILanguageExtender_GetNParams", MemberDispid(15), kGetNParams, VT_EMPTY},
    {u"ILanguageExtender_GetParamDefValue", MemberDispid(16), kGetParamDefValue, VT_EMPTY},
    {u"ILanguageExtender_HasRetVal", MemberDispid(17), kHasRetVal, VT_EMPTY},
    {u"ILanguageExtender_CallAsProc", MemberDispid(18), kCallAsProc, VT_EMPTY},
    {u"ILanguageExtender_CallAsFunc", MemberDispid(19), kCallAsFunc, VT_EMPTY},
};
// Catches a row added or dropped without a look at the switch below, but not two rows swapped: the
// order has to be checked by hand.
static_assert(std::size(kMembers) == 20);

// Calls one member with its arguments laid out in declared order, so a[0] is the first parameter
// of the matching row in kMembers. The HRESULT of the member goes back unchanged.
HRESULT CallMember(void* object, std::size_t index, DispArg* a, DispResult* r)
{
    // The cast from void* is right only while DispatchInvoke passes a _PDF417*; a pointer to
    // another base of the object would not be adjusted here.
    auto* o = static_cast<_PDF417*>(object);
    switch (index) {
    // The only member that fills r: its string result goes to r->bstr, which is what VT_BSTR in
    // its row announces.
    case 0: return o->TermString(a[0].pbstr, a[1].pi4, &r->bstr);
    case 1: return o->IInitDone_Init(a[0].disp);
    case 2: return o->IInitDone_Done();
    case 3: return o->IInitDone_GetInfo(a[0].pparray);
    case 4: return o->ILanguageExtender_RegisterExtensionAs(a[0].pbstr);
    case 5: return o->ILanguageExtender_GetNProps(a[0].pi4);
    case 6: return o->ILanguageExtender_FindProp(a[0].bstr, a[1].pi4);
    case 7: return o->ILanguageExtender_GetPropName(a[0].i4, a[1].i4, a[2].pbstr);
    case 8: return o->ILanguageExtender_GetPropVal(a[0].i4, a[1].pvar);
    case 9: return o->ILanguageExtender_SetPropVal(a[0].i4, a[1].pvar);
    case 10: return o->ILanguageExtender_IsPropReadable(a[0].i4, a[1].pi4);
    case 11: return o->ILanguageExtender_IsPropWritable(a[0].i4, a[1].pi4);
    case 12: return o->ILanguageExtender_GetNMethods(a[0].pi4);
    case 13: return o->ILanguageExtender_FindMethod(a[0].bstr, a[1].pi4);
    case 14: return o->ILanguageExtender_GetMethodName(a[0].i4, a[1].i4, a[2].pbstr);
    case 15: return o->ILanguageExtender_GetNParams(a[0].i4, a[1].pi4);
    case 16: return o->ILanguageExtender_GetParamDefValue(a[0].i4, a[1].i4, a[2].pvar);
    case 17: return o->ILanguageExtender_HasRetVal(a[0].i4, a[1].pi4);
    case 18: return o->ILanguageExtender_CallAsProc(a[0].i4, a[1].pparray);
    case 19: return o->ILanguageExtender_CallAsFunc(a[0].i4, a[1].pvar, a[2].pparray);
    default: return DISP_E_MEMBERNOTFOUND;
    }
}

}  // namespace

// A count of 0 tells the caller that there is no type information to ask for, in step with
// DispatchTypeInfo, which refuses each index.
HRESULT DispatchTypeInfoCount(UINT* count)
{
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

// Clears the caller's pointer before failing, so that it does not keep a stale value; a null info
// is tolerated.
HRESULT DispatchTypeInfo(UINT, LCID, automation::ITypeInfo** info)
{
    if (info) *info = nullptr;
    return DISP_E_BADINDEX;
}

// Names are resolved against kMembers, so the ids handed out are the ones DispatchInvoke looks up
// in the same table. The locale plays no part.
HRESULT DispatchIDsOfNames(LPOLESTR* names, UINT count, LCID, DISPID* ids)
{
    return DispGetIDsOfNames(kMembers, names, count, ids);
}

// Hands DispInvoke the table together with CallMember, which makes the actual call on the object.
HRESULT DispatchInvoke(_PDF417* object, DISPID id, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                       EXCEPINFO* excepInfo, UINT* argErr)
{
    return DispInvoke(kMembers, object, &CallMember, id, lcid, flags, params, result, excepInfo, argErr);
}

}  // namespace glyphcoder
