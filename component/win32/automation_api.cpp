// The helpers of automation_api.h on the system's OLE Automation.
#include "automation_api.h"

#include <cstring>

#include "automation/errortext.h"

namespace automation {

// Calls the conversion twice, first to measure and then to fill the string. An empty text returns
// early because the system call fails on a length of zero.
std::u16string FromUtf8(std::string_view text)
{
    if (text.empty()) return {};
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::u16string out(static_cast<std::size_t>(n > 0 ? n : 0), u'\0');
    if (n > 0)
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                              reinterpret_cast<wchar_t*>(out.data()), n);
    return out;
}

// Resetting the structure after freeing leaves null strings, which SysFreeString accepts, so a
// second call does no harm.
void ClearExcepInfo(EXCEPINFO* ei)
{
    if (!ei) return;
    ::SysFreeString(ei->bstrSource);
    ::SysFreeString(ei->bstrDescription);
    ::SysFreeString(ei->bstrHelpFile);
    *ei = EXCEPINFO{};
}

// Leaves an error object for the current thread and hands scode back, so a caller can return the
// result directly. A failure to build that object is ignored.
HRESULT RaiseError(SCODE scode, std::u16string_view source, std::u16string_view description)
{
    ICreateErrorInfo* create = nullptr;
    if (SUCCEEDED(::CreateErrorInfo(&create))) {
        // The views need not end in a null character; these copies do.
        std::u16string s(source), d(description);
        create->SetSource(const_cast<LPOLESTR>(OleChars(s.c_str())));
        create->SetDescription(const_cast<LPOLESTR>(OleChars(d.c_str())));
        IErrorInfo* info = nullptr;
        if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
            ::SetErrorInfo(0, info);
            info->Release();
        }
        create->Release();
    }
    return scode;
}

std::u16string ErrorText(HRESULT hr) { return std::u16string(detail::ErrorTextOf(hr)); }

namespace {
// The value itself when v refers to it (a VARIANT by reference, as array elements may be).
const VARIANT& Deref(const VARIANT& v)
{
    return V_VT(&v) == (VT_VARIANT | VT_BYREF) && V_VARIANTREF(&v) ? *V_VARIANTREF(&v) : v;
}
}  // namespace

HRESULT VarToText(const VARIANT& value, std::u16string& out)
{
    const VARIANT& v = Deref(value);
    if ((V_VT(&v) & VT_TYPEMASK) == VT_NULL) return CTL_E_INVALIDUSEOFNULL;
    VARIANT text;
    ::VariantInit(&text);
    HRESULT hr = ::VariantChangeType(&text, const_cast<VARIANT*>(&v), 0, VT_BSTR);
    if (FAILED(hr)) return hr;
    // Copied before the VariantClear below frees the string the view looks at.
    out.assign(BstrView(V_BSTR(&text)));
    ::VariantClear(&text);
    return S_OK;
}

HRESULT TextToI2(std::u16string_view text, std::int16_t& out)
{
    std::u16string s(text);
    SHORT value = 0;
    // Text outside -32768..32767, such as "40000", fails here with an overflow, and out keeps its
    // old value.
    HRESULT hr = ::VarI2FromStr(const_cast<LPOLESTR>(OleChars(s.c_str())), LOCALE_USER_DEFAULT, 0, &value);
    if (FAILED(hr)) return hr;
    out = value;
    return S_OK;
}

namespace {
// Bytes of a plain (not string, object or VARIANT) value of type vt, 0 for the others.
std::size_t ScalarSize(VARTYPE vt)
{
    switch (vt) {
    case VT_I1:
    case VT_UI1: return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL: return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR: return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_CY:
    case VT_DATE: return 8;
    // Arrays also end here, since their VT_ARRAY bit matches no case.
    default: return 0;
    }
}
// Puts a copy of value into variable; the variable stays as it was when the copy fails.
HRESULT Replace(VARIANT* variable, const VARIANT& value)
{
    VARIANT copy;
    ::VariantInit(&copy);
    // Copying before clearing also keeps value readable when it lives inside the variable being
    // replaced.
    HRESULT hr = ::VariantCopy(&copy, const_cast<VARIANT*>(&value));
    if (FAILED(hr)) return hr;
    ::VariantClear(variable);
    *variable = copy;
    return S_OK;
}
}  // namespace

HRESULT AssignThroughRef(VARIANT* target, const VARIANT& value)
{
    if (!target) return E_POINTER;
    // Without VT_BYREF the target itself is replaced and takes the type of value; a typed
    // reference below keeps its type and value is converted to it.
    if (!(V_VT(target) & VT_BYREF)) return Replace(target, value);
    const VARTYPE refType = V_VT(target) & ~VT_BYREF;
    if (refType == VT_VARIANT) return Replace(V_VARIANTREF(target), value);
    if (V_VT(&value) == VT_NULL) return CTL_E_INVALIDUSEOFNULL;
    VARIANT converted;
    ::VariantInit(&converted);
    HRESULT hr = ::VariantChangeType(&converted, const_cast<VARIANT*>(&value), 0, refType);
    if (FAILED(hr)) return hr;
    // Ownership of the new string passes to the caller's variable, so converted is not cleared.
    if (refType == VT_BSTR) {
        ::SysFreeString(*V_BSTRREF(target));
        *V_BSTRREF(target) = V_BSTR(&converted);
        return S_OK;
    }
    const std::size_t size = ScalarSize(refType);
    if (size == 0) {
        ::VariantClear(&converted);
        return DISP_E_TYPEMISMATCH;
    }
    // The union's members share one address, so the bytes start at V_UI1 for each scalar type: a
    // VT_I4 reference given the text "12" gets four bytes holding 12.
    std::memcpy(V_BYREF(target), &V_UI1(&converted), size);
    return S_OK;
}

}  // namespace automation
