/*
 * Asks a registered automation component, by late binding, to turn text into a code string. The
 * programmatic identifier leads to a CLSID, the CLSID to an object and a member name to a DISPID;
 * Invoke then fills a string variable passed by reference. COM must already be initialised on the
 * calling thread.
 */
#include "automation/encodercall.h"

#include "automation/bstr.h"
#include "automation/variant.h"

namespace automation {

EncoderCallResult CallEncoderComponent(std::u16string_view text) {
    CLSID clsid;
    HRESULT hr = CLSIDFromProgID(kEncoderProgId, &clsid);
    if (FAILED(hr)) return {EncoderCallOutcome::NotCreated, hr, {}};
    IDispatch* disp = nullptr;
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch,
                          reinterpret_cast<void**>(&disp));
    // A success code with a null object becomes E_POINTER, so NotCreated still carries a failure
    // code.
    if (FAILED(hr) || !disp) return {EncoderCallOutcome::NotCreated, FAILED(hr) ? hr : E_POINTER, {}};

    EncoderCallResult out{EncoderCallOutcome::CallFailed, S_OK, {}};
    DISPID dispid = DISPID_UNKNOWN;
    LPOLESTR name = const_cast<LPOLESTR>(kEncoderMember);
    hr = disp->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &dispid);
    if (FAILED(hr)) {
        out.hr = hr;
        disp->Release();
        return out;
    }

    // The array owns the text BSTR stored in element 0, so destroying the array also frees that
    // string.
    SAFEARRAY* params = SafeArrayCreateVector(VT_VARIANT, 0, 3);
    BSTR codeString = nullptr;  // the empty string, as an empty string variable holds it
    if (!params) {
        disp->Release();
        return {EncoderCallOutcome::CallFailed, E_OUTOFMEMORY, {}};
    }
    VARIANT* elements = nullptr;
    SafeArrayAccessData(params, reinterpret_cast<void**>(&elements));
    elements[0].vt = VT_BSTR;
    elements[0].bstrVal = AllocBstr(text);
    elements[1].vt = VT_I1;
    elements[1].cVal = -1;  // automatic security level
    elements[2].vt = VT_I1;
    elements[2].cVal = 5;   // five data columns
    SafeArrayUnaccessData(params);

    // Arguments go in reverse order: ParamVal, retVal, lMethodNum.
    VARIANT args[3];
    for (VARIANT& a : args) VariantInit(&a);
    args[0].vt = VT_ARRAY | VT_VARIANT | VT_BYREF;
    // Passes the address of the array pointer, so params must outlive the call; it is destroyed
    // below, not by clearing args.
    args[0].pparray = &params;
    args[1].vt = VT_BSTR | VT_BYREF;
    args[1].pbstrVal = &codeString;
    args[2].vt = VT_I1;
    args[2].cVal = 0;
    DISPPARAMS dp{args, nullptr, 3, 0};
    EXCEPINFO ei{};
    UINT argErr = 0;
    hr = disp->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &dp, nullptr, &ei,
                      &argErr);
    ClearExcepInfo(&ei);
    out.hr = hr;
    // The text is copied out before codeString is freed; after a failed call the result stays
    // empty, but the string is freed all the same.
    if (SUCCEEDED(hr)) {
        out.outcome = EncoderCallOutcome::Ok;
        out.codeString.assign(BstrView(codeString));
    }
    SysFreeString(codeString);
    SafeArrayDestroy(params);
    disp->Release();
    return out;
}

}  // namespace automation
