#include "encodercall.h"

#include "automation/bstr.h"
#include "automation/comptr.h"
#include "automation/variant.h"

namespace bridge {

using namespace automation;

namespace {

// The parameter array the call passes by reference; destroyed with its elements on every path,
// also when the callee replaced it with an array of its own.
class ParameterArray {
public:
    ParameterArray() : array_(SafeArrayCreateVector(VT_VARIANT, 0, 3)) {}
    ~ParameterArray()
    {
        if (array_ != nullptr) SafeArrayDestroy(array_);
    }
    ParameterArray(const ParameterArray&) = delete;
    ParameterArray& operator=(const ParameterArray&) = delete;

    explicit operator bool() const { return array_ != nullptr; }
    SAFEARRAY** Address() { return &array_; }

    // The text, the automatic security level and five data columns; the array's destruction
    // frees the text.
    HRESULT Fill(std::u16string_view text)
    {
        VARIANT* elements = nullptr;
        const HRESULT hr = SafeArrayAccessData(array_, reinterpret_cast<void**>(&elements));
        if (FAILED(hr)) return hr;
        elements[0].vt = VT_BSTR;
        elements[0].bstrVal = AllocBstr(text);
        elements[1].vt = VT_I1;
        elements[1].cVal = -1;
        elements[2].vt = VT_I1;
        elements[2].cVal = 5;
        return SafeArrayUnaccessData(array_);
    }

private:
    SAFEARRAY* array_;
};

}  // namespace

EncoderCallResult CallEncoderComponent(std::u16string_view text)
{
    CLSID clsid;
    HRESULT hr = CLSIDFromProgID(kEncoderProgId, &clsid);
    if (FAILED(hr)) return {EncoderCallOutcome::NotCreated, hr, {}};
    ComPtr<IDispatch> object;
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch, object.OutVoid());
    if (FAILED(hr) || !object) return {EncoderCallOutcome::NotCreated, FAILED(hr) ? hr : E_POINTER, {}};

    DISPID dispid = DISPID_UNKNOWN;
    LPOLESTR name = const_cast<LPOLESTR>(kEncoderMember);
    hr = object->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &dispid);
    if (FAILED(hr)) return {EncoderCallOutcome::CallFailed, hr, {}};

    ParameterArray params;
    if (!params) return {EncoderCallOutcome::CallFailed, E_OUTOFMEMORY, {}};
    hr = params.Fill(text);
    if (FAILED(hr)) return {EncoderCallOutcome::CallFailed, hr, {}};
    Bstr codeString;  // the empty string, as an empty string variable holds it

    // Arguments go in reverse order: ParamVal, retVal, lMethodNum.
    VARIANT args[3];
    for (VARIANT& a : args) VariantInit(&a);
    args[0].vt = VT_ARRAY | VT_VARIANT | VT_BYREF;
    args[0].pparray = params.Address();
    args[1].vt = VT_BSTR | VT_BYREF;
    args[1].pbstrVal = codeString.Out();
    args[2].vt = VT_I1;
    args[2].cVal = 0;
    DISPPARAMS dp{args, nullptr, 3, 0};
    EXCEPINFO ei{};
    UINT argErr = 0;
    hr = object->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &dp, nullptr, &ei, &argErr);
    ClearExcepInfo(&ei);
    if (FAILED(hr)) return {EncoderCallOutcome::CallFailed, hr, {}};
    return {EncoderCallOutcome::Ok, hr, codeString.Str()};
}

}  // namespace bridge
