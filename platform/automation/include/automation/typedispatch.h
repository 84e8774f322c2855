// Dispatch driven by a description of an interface's members, as a type library drives the
// platform's standard IDispatch: name lookup (case-insensitive; further names are parameter
// names), argument count and named-argument checks, conversion of every argument to its declared
// type, by-reference arguments of another type passed through a converted copy and written back
// converted to the caller's type, the return value, and a failing member's error turned into
// DISP_E_EXCEPTION with its code and text in EXCEPINFO.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "interfaces.h"

namespace automation {

struct ParamDesc {
    std::u16string_view name;
    VARTYPE vt;  // VT_I4, VT_BSTR, VT_DISPATCH, VT_VARIANT or VT_ARRAY | VT_VARIANT
    bool byRef;
};

struct MemberDesc {
    std::u16string_view name;
    DISPID dispid;
    std::span<const ParamDesc> params;
    VARTYPE result;  // VT_EMPTY: none; VT_BSTR: a string result
};

// One argument as the member receives it; the field that matches its ParamDesc is set.
struct DispArg {
    std::int32_t i4 = 0;
    std::int32_t* pi4 = nullptr;
    BSTR bstr = nullptr;
    BSTR* pbstr = nullptr;
    IDispatch* disp = nullptr;
    VARIANT* pvar = nullptr;
    SAFEARRAY** pparray = nullptr;
};

// The member's result slot (for result == VT_BSTR the member stores a BSTR it allocated).
struct DispResult {
    BSTR bstr = nullptr;
};

// Calls member `index` of desc on the object with the prepared arguments.
using DispCall = HRESULT (*)(void* object, std::size_t index, DispArg* args, DispResult* result);

HRESULT DispGetIDsOfNames(std::span<const MemberDesc> members, LPOLESTR* names, UINT count, DISPID* ids);
HRESULT DispInvoke(std::span<const MemberDesc> members, void* object, DispCall call, DISPID dispid, LCID lcid,
                   WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr);

}  // namespace automation
