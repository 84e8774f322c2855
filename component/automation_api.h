// The automation API the class is written against: on Windows the system's own OLE Automation
// (oaidl.h, oleauto.h), elsewhere the project's automation layer. The class source is the same
// for both; this header only bridges what differs in spelling: the Windows OLECHAR is wchar_t
// where the layer uses char16_t (both UTF-16), and a few helpers of the layer have no system
// counterpart.
#pragma once

#ifdef _WIN32

#include <windows.h>
#include <oaidl.h>
#include <oleauto.h>
#include <olectl.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "automation/guidliteral.h"

namespace automation {

using ::BSTR;
using ::DISPID;
using ::DISPPARAMS;
using ::EXCEPINFO;
using ::HRESULT;
using ::IClassFactory;
using ::IDispatch;
using ::ISupportErrorInfo;
using ::ITypeInfo;
using ::IUnknown;
using ::LCID;
using ::LONG;
using ::LPOLESTR;
using ::OLECHAR;
using ::SAFEARRAY;
using ::SCODE;
using ::UINT;
using ::ULONG;
using ::VARIANT;
using ::VARTYPE;
using ::WORD;
using GUID = ::GUID;
using IID = ::IID;
using CLSID = ::CLSID;

static_assert(sizeof(OLECHAR) == sizeof(char16_t));

// Run-time errors of the automation language that olectl.h leaves out (errors 91 and 438).
inline constexpr HRESULT CTL_E_OBJECTNOTSET = STD_CTL_SCODE(91);
inline constexpr HRESULT CTL_E_OBJECTDOESNTSUPPORT = STD_CTL_SCODE(438);

// A GUID from its registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", checked at compile time.
consteval GUID MakeGuid(const char (&s)[39]) { return detail::ParseGuidLiteral<GUID>(s); }

inline const OLECHAR* OleChars(const char16_t* s) { return reinterpret_cast<const OLECHAR*>(s); }
inline std::u16string_view BstrView(BSTR s)
{
    return {s ? reinterpret_cast<const char16_t*>(s) : u"", s ? ::SysStringLen(s) : 0u};
}
inline BSTR AllocBstr(std::u16string_view text)
{
    return ::SysAllocStringLen(OleChars(text.data()), static_cast<UINT>(text.size()));
}

// Owns one BSTR.
class Bstr {
public:
    explicit Bstr(std::u16string_view text) : s_(AllocBstr(text)) {}
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    ~Bstr() { ::SysFreeString(s_); }
    BSTR Get() const { return s_; }

private:
    BSTR s_ = nullptr;
};

std::u16string FromUtf8(std::string_view text);
void ClearExcepInfo(EXCEPINFO* ei);
// Records the error for the caller (SetErrorInfo) and returns scode.
HRESULT RaiseError(SCODE scode, std::u16string_view source, std::u16string_view description);
// The usual English text of an error code, or an empty string.
std::u16string ErrorText(HRESULT hr);
// The language run time's string form of a value; Null is CTL_E_INVALIDUSEOFNULL.
HRESULT VarToText(const VARIANT& v, std::u16string& out);
// Text to a 16-bit integer in the user's locale: nearest integer, ties to even.
HRESULT TextToI2(std::u16string_view text, std::int16_t& out);
// Stores value into the variable target stands for, as an assignment in the language does.
HRESULT AssignThroughRef(VARIANT* target, const VARIANT& value);

}  // namespace automation

#else

#include "automation/automation.h"

#ifndef STDMETHODCALLTYPE
#define STDMETHODCALLTYPE
#endif

namespace automation {
inline const OLECHAR* OleChars(const char16_t* s) { return s; }
}  // namespace automation

#endif
