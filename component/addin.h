// The 1C:Enterprise external-component interfaces, declared from their slot order and
// identifiers as the host's type library AddInLib defines them. The host calls them directly
// (not through IDispatch); BOOL-like answers are 32-bit integers.
#pragma once

#include "automation_api.h"

namespace glyphcoder {

using automation::BSTR;
using automation::HRESULT;
using automation::IDispatch;
using automation::IUnknown;
using automation::LONG;
using automation::SAFEARRAY;
using automation::VARIANT;

inline constexpr automation::GUID LIBID_AddInLib = automation::MakeGuid("{4F0D4571-0E7B-11D1-A486-004095E1DAEA}");
inline constexpr automation::IID IID_IInitDone = automation::MakeGuid("{AB634001-F13D-11D0-A459-004095E1DAEA}");
inline constexpr automation::IID IID_ILanguageExtender = automation::MakeGuid("{AB634003-F13D-11D0-A459-004095E1DAEA}");

// The position of each virtual function is the contract: after the three slots of IUnknown, Init
// is slot 3 counted from 0, Done is 4 and GetInfo is 5. Adding, removing or reordering a method
// shifts the ones after it, and the host would then call the wrong function.
class IInitDone : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE Init(IDispatch* pConnection) = 0;
    virtual HRESULT STDMETHODCALLTYPE Done() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInfo(SAFEARRAY** pInfo) = 0;

protected:
    // Protected and non-virtual: code that holds an interface pointer cannot delete through it and
    // has to use Release, and the destructor adds no slot to the table the host calls.
    ~IInitDone() = default;
};

// The same fixed order applies here, from RegisterExtensionAs in slot 3 to CallAsFunc in slot 18.
// Members are addressed by number: FindProp or FindMethod turns a name into a number, which the
// other calls then take.
class ILanguageExtender : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE RegisterExtensionAs(BSTR* bstrExtensionName) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNProps(LONG* plProps) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindProp(BSTR bstrPropName, LONG* plPropNum) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPropName(LONG lPropNum, LONG lPropAlias, BSTR* pbstrPropName) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPropVal(LONG lPropNum, VARIANT* pvarPropVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPropVal(LONG lPropNum, VARIANT* varPropVal) = 0;
    // Pdf417Object writes these 32-bit answers as -1 for true and 0 for false.
    virtual HRESULT STDMETHODCALLTYPE IsPropReadable(LONG lPropNum, LONG* pboolPropRead) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsPropWritable(LONG lPropNum, LONG* pboolPropWrite) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNMethods(LONG* plMethods) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindMethod(BSTR bstrMethodName, LONG* plMethodNum) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMethodName(LONG lMethodNum, LONG lMethodAlias, BSTR* pbstrMethodName) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNParams(LONG lMethodNum, LONG* plParams) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetParamDefValue(LONG lMethodNum, LONG lParamNum, VARIANT* pvarParamDefValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE HasRetVal(LONG lMethodNum, LONG* pboolRetValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE CallAsProc(LONG lMethodNum, SAFEARRAY** paParams) = 0;
    virtual HRESULT STDMETHODCALLTYPE CallAsFunc(LONG lMethodNum, VARIANT* pvarRetValue, SAFEARRAY** paParams) = 0;

protected:
    ~ILanguageExtender() = default;
};

}  // namespace glyphcoder
