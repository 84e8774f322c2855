// How the class answers IDispatch. On Windows the system's dispatch reads the class's type
// library; on the automation layer a description of the members plays that part.
#pragma once

#include "pdf417class.h"

namespace glyphcoder {

using automation::DISPID;
using automation::DISPPARAMS;
using automation::EXCEPINFO;
using automation::LCID;
using automation::LPOLESTR;
using automation::UINT;
using automation::WORD;

HRESULT DispatchTypeInfoCount(UINT* count);
HRESULT DispatchTypeInfo(UINT index, LCID lcid, automation::ITypeInfo** info);
HRESULT DispatchIDsOfNames(LPOLESTR* names, UINT count, LCID lcid, DISPID* ids);
HRESULT DispatchInvoke(_PDF417* object, DISPID id, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                       EXCEPINFO* excepInfo, UINT* argErr);

}  // namespace glyphcoder
