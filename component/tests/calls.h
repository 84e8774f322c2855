// Late-bound calls on the component as an automation client makes them.
#pragma once

#include <string>
#include <vector>

#include "automation/automation.h"

namespace calls {

using namespace automation;

// What one late-bound call gave back. When the name lookup itself fails, only hr is set and the
// rest keeps its initial values.
struct Outcome {
    HRESULT hr = S_OK;
    SCODE scode = S_OK;          // from EXCEPINFO when hr is DISP_E_EXCEPTION
    std::u16string description;  // likewise
    Variant result;
};

// Looks up name, then invokes it as a method with args given in call order.
inline void CallByName(IDispatch* d, const char16_t* name, std::vector<VARIANT> args, Outcome& out,
                       bool wantResult = false)
{
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR n = const_cast<LPOLESTR>(name);
    out.hr = d->GetIDsOfNames(IID_NULL, &n, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(out.hr)) return;
    // DISPPARAMS expects the last argument first, so {method, retVal, array} is passed as {array,
    // retVal, method}. The copies are shallow: strings and referenced variables still belong to
    // the caller and must outlive the call.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS dp{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    EXCEPINFO ei{};
    UINT argErr = 0;
    out.hr = d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &dp, wantResult ? &out.result : nullptr, &ei,
                       &argErr);
    out.scode = ei.scode;
    // The text is copied out before ClearExcepInfo disposes of the strings in ei.
    out.description.assign(BstrView(ei.bstrDescription));
    ClearExcepInfo(&ei);
}

inline VARIANT I1(std::int8_t v)
{
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_I1;
    x.cVal = v;
    return x;
}
inline VARIANT I4(std::int32_t v)
{
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_I4;
    x.lVal = v;
    return x;
}
// Makes a by-reference argument. The variable at p must have exactly the type vt and stay alive
// during the call, because the callee writes through the pointer. For an array, p is the address
// of the SAFEARRAY pointer.
inline VARIANT Ref(VARTYPE vt, void* p)
{
    VARIANT x;
    VariantInit(&x);
    x.vt = vt | VT_BYREF;
    x.byref = p;
    return x;
}

// A parameter array with chosen bounds whose elements the caller fills.
class ParamArray {
public:
    ParamArray(LONG lower, ULONG count) : psa_(SafeArrayCreateVector(VT_VARIANT, lower, count)) {}
    // Takes over the array: the destructor destroys it, so the caller must not. Copying is deleted
    // because two owners would destroy the same array.
    explicit ParamArray(SAFEARRAY* psa) : psa_(psa) {}
    ParamArray(const ParamArray&) = delete;
    ParamArray& operator=(const ParamArray&) = delete;
    ~ParamArray() { SafeArrayDestroy(psa_); }
    // The index counts from the array's own lower bound and must lie within it. One index is
    // passed, so the array must have one dimension.
    VARIANT& At(LONG i)
    {
        void* p = nullptr;
        SafeArrayPtrOfIndex(psa_, &i, &p);
        return *static_cast<VARIANT*>(p);
    }
    ParamArray& Text(LONG i, std::u16string_view s)
    {
        // The old value is cleared first so that a string already in the element is released. The
        // setters return the array, which lets a test fill it in one chain.
        VariantClear(&At(i));
        At(i).vt = VT_BSTR;
        At(i).bstrVal = AllocBstr(s);
        return *this;
    }
    ParamArray& I1(LONG i, std::int8_t v)
    {
        VariantClear(&At(i));
        At(i).vt = VT_I1;
        At(i).cVal = v;
        return *this;
    }
    ParamArray& I4(LONG i, std::int32_t v)
    {
        VariantClear(&At(i));
        At(i).vt = VT_I4;
        At(i).lVal = v;
        return *this;
    }
    ParamArray& Null(LONG i)
    {
        VariantClear(&At(i));
        At(i).vt = VT_NULL;
        return *this;
    }
    SAFEARRAY** Ref() { return &psa_; }

private:
    SAFEARRAY* psa_;
};

}  // namespace calls
