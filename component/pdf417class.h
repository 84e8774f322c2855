// The automation class PDF417: its identity, its default dual interface _PDF417 and the members'
// dispatch identifiers. The class is created through the class registry (programmatic identifier
// "AddIn.PDF417") or, in process, through CreatePdf417Object.
#pragma once

#include <string>
#include <string_view>

#include "addin.h"

namespace glyphcoder {

inline constexpr automation::GUID LIBID_AddIn = automation::MakeGuid("{95E1D8CF-3C56-4118-9B0D-22C1ED4B1113}");
inline constexpr automation::CLSID CLSID_PDF417 = automation::MakeGuid("{43659730-405A-4D14-B63F-67D850B57B13}");
inline constexpr automation::IID IID__PDF417 = automation::MakeGuid("{1DC25F6C-BD61-428E-BE82-5FDC23EDBE63}");
inline constexpr automation::IID DIID___PDF417 = automation::MakeGuid("{C2433C53-8173-4696-94CB-F17ACEA7FD58}");

inline constexpr const char* kProgId = "AddIn.PDF417";
inline constexpr const char* kClassName = "PDF417";
inline constexpr const char* kTypeLibName = "AddIn";
inline constexpr const char* kTypeLibVersion = "1.0";
inline constexpr const char* kClassVersion = "1.0";
inline constexpr const char16_t* kErrorSource = u"glyphcoder.PDF417";

// Type library enumerations.
enum Props { LastProp = 0 };
enum Methods { mPDF417 = 0, LastMethod = 1 };

// DISPID of member n of _PDF417.
constexpr automation::DISPID MemberDispid(int n) { return 0x60030000 + n; }

// The default interface: IDispatch, then the 20 members in this order.
class _PDF417 : public IDispatch {
public:
    virtual HRESULT STDMETHODCALLTYPE TermString(BSTR* strName, LONG* Alias, BSTR* result) = 0;
    virtual HRESULT STDMETHODCALLTYPE IInitDone_Init(IDispatch* Obj) = 0;
    virtual HRESULT STDMETHODCALLTYPE IInitDone_Done() = 0;
    virtual HRESULT STDMETHODCALLTYPE IInitDone_GetInfo(SAFEARRAY** pInfoItems) = 0;
    virtual HRESULT STDMETHODCALLTYPE ILanguageExtender_RegisterExtensionAs(BSTR* strExtName) = 0;
    virtual HRESULT STDMETHODCALLTYPE ILanguageExtender_GetNProps(LONG* lProps) = 0;
    virtual HRESULT STDMETHODCALLTYPE ILanguageExtender_FindProp(BSTR strPropName, LONG* lPropNum) = 0;
    virtual HRESULT STDMETHODCALLTYPE ILanguageExtender_GetPropName(LONG lPropNum, LONG lPropAlias,
                                                                    BSTR* strPropName) = 0;
    virtual HRESULT STDMETHODCALLTYPE ILanguageExtender_GetPropVal(LONG lPropNum, VARIANT* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE ILanguageExtender_SetPropVal(LONG lPropNum, VARIANT* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE ILanguageExtender_IsPropReadable(LONG lPropNum, LONG* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE ILanguageExtender_IsPropWritable(LONG lPropNum, LONG* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE ILanguageExtender_GetNMethods(LONG* lMethods) = 0;
    virtual HRESULT STDMETHODCALLTYPE ILanguageExtender_FindMethod(BSTR strMethodName, LONG* lMethodNum) = 0;
    virtual HRESULT STDMETHODCALLTYPE ILanguageExtender_GetMethodName(LONG lMethodNum, LONG MethAlias,
                                                                      BSTR* strMethodName) = 0;
    virtual HRESULT STDMETHODCALLTYPE ILanguageExtender_GetNParams(LONG lMethodNum, LONG* lMethodParams) = 0;
    virtual HRESULT STDMETHODCALLTYPE ILanguageExtender_GetParamDefValue(LONG lMethodNum, LONG lParamNum,
                                                                         VARIANT* retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE ILanguageExtender_HasRetVal(LONG lMethodNum, LONG* boolRet) = 0;
    virtual HRESULT STDMETHODCALLTYPE ILanguageExtender_CallAsProc(LONG lMethodNum, SAFEARRAY** ParamVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE ILanguageExtender_CallAsFunc(LONG lMethodNum, VARIANT* retVal,
                                                                   SAFEARRAY** ParamVal) = 0;

protected:
    ~_PDF417() = default;
};

// A new object (one reference) for riid: IUnknown, IDispatch, _PDF417, IInitDone or
// ILanguageExtender.
HRESULT CreatePdf417Object(const automation::IID& riid, void** ppv);
// The class factory (one reference).
HRESULT GetPdf417ClassFactory(const automation::IID& riid, void** ppv);
// Objects and factory locks outstanding: the library may unload when this is zero.
long OutstandingReferences();

// How the encoder reads texts: in the code page of the registry value CodePage of
// Software\glyphcoder, else 1251 (on Windows: the system's ANSI code page), through the
// encoder's own table or, for a code page it has none for, through toBytes (Windows only: the
// system's conversion of a single-byte code page). A non-empty problem says why no code page can
// be used (the encoding call then fails with it rather than encode in a code page nobody asked
// for).
inline constexpr const char* kSettingsKey = "Software\\glyphcoder";
inline constexpr const char* kCodePageValue = "CodePage";
struct TextCodePage {
    int codePage = 1251;
    std::string (*toBytes)(std::u16string_view text, int codePage) = nullptr;
    std::u16string problem;
};
TextCodePage ConfiguredCodePage();

}  // namespace glyphcoder
