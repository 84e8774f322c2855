// A client of the registered component, as C++ programs and the 1C:Enterprise host reach it:
//   - through the registered type library (LoadRegTypeLib): the class, its interfaces, the 20
//     members with their DISPIDs and vtable slots, the enumerations;
//   - early bound: the vtable of _PDF417 called through ITypeInfo::Invoke, and IInitDone and
//     ILanguageExtender called directly, with a host object that answers RegisterProfileAs;
//   - late bound, with the collection application's exact call (VT_I1 numbers, the result
//     string and the parameter array by reference).
// Every code string is compared with the one the Linux encoder wrote for the same text.
//
// usage: glyphcoder_client TABLE
//   TABLE: UTF-8 lines "label<TAB>text<TAB>level<TAB>columns<TAB>code string", the code string's
//   line ends written as "|". Prints one line per failed check; exit status 0 when all pass.
// usage: glyphcoder_client --acp N --codepage CP
//   The texts are read in code page CP where the system's ANSI code page is N (the caller sets
//   the locale and the setting): every code string must be the encoder's on the bytes that the
//   system's own conversion gives (no best fit, "?" for what CP lacks); a multi-byte CP must
//   fail with a text that names the setting.
#include <oaidl.h>
#include <oleauto.h>
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "encoder/pdf417.h"
#include "pdf417class.h"

using namespace glyphcoder;

namespace {

// Drives the registered PDF417 class through COM and compares what it answers with expected
// values. With a table, wmain checks the type library, then creates one object and passes it
// through the dispatch, early-bound, host and error checks in that order. With --acp it runs
// CheckCodePage alone, where the expected strings come from the encoder linked into this program.
// Inputs take one path: Params or a literal list makes VARIANTs, MakeArray copies them into a
// SAFEARRAY, the class is called, and the caller frees everything. Check and CheckHr feed two
// counters that decide the exit status once the checks have run.
int g_failures = 0;
// Printed at the end; a run that left a section early shows a smaller number here than a full one.
int g_checks = 0;

// Asks for the length with no buffer first, then converts into a string of that size. The length
// is passed explicitly, so no terminator is counted and embedded zeros survive; "Создать" gives 14
// bytes. Empty input returns early because the system call fails on a length of 0.
std::string Narrow(std::wstring_view w)
{
    if (w.empty()) return {};
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

// The reverse of Narrow, with the same two calls and the same early return. The result counts
// UTF-16 units, so a character beyond U+FFFF takes two.
std::wstring Widen(std::string_view s)
{
    if (s.empty()) return {};
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

// Copies by the stored length, not up to the first zero. A null BSTR means the empty string in
// COM, so both give the same result here. The caller still owns b.
std::wstring View(BSTR b) { return b ? std::wstring(b, ::SysStringLen(b)) : std::wstring(); }

// Records a failure and lets the run go on. A caller that needs the tested pointer afterwards has
// to test it again itself.
void Check(bool ok, const std::string& what)
{
    ++g_checks;
    if (!ok) {
        ++g_failures;
        std::printf("FAIL: %s\n", what.c_str());
    }
}

void CheckHr(HRESULT hr, HRESULT expected, const std::string& what)
{
    // The longest text is 34 characters, since unsigned long has 32 bits on Windows and prints as
    // eight hex digits.
    char buf[64];
    std::snprintf(buf, sizeof buf, " (0x%08lX, expected 0x%08lX)", static_cast<unsigned long>(hr),
                  static_cast<unsigned long>(expected));
    Check(hr == expected, what + buf);
}

struct Row {
    std::string label;
    std::wstring text;
    // Kept as text because Params chooses the VARIANT type by how the number is written.
    std::string level;  // as the caller passes it: a number, or a text such as "2.5"
    int columns;
    std::wstring code;
};

std::vector<Row> ReadTable(const char* path)
{
    // Binary mode leaves a CR at the end of the last field, where it would become part of the code
    // string, so the table needs bare LF line ends.
    std::ifstream in(path, std::ios::binary);
    std::vector<Row> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> f;
        std::stringstream ss(line);
        std::string field;
        while (std::getline(ss, field, '\t')) f.push_back(field);
        // getline yields no field after a final tab, so a line whose code string is empty has four
        // fields and is skipped. An empty field in the middle is kept.
        if (f.size() != 5) continue;
        std::wstring code;
        // "ab|cd" in the table becomes "ab", CR, LF, "cd", the line ends that the class returns.
        for (wchar_t c : Widen(f[4])) code += c == L'|' ? std::wstring(L"\r\n") : std::wstring(1, c);
        // std::stoi throws when the columns field does not start with a number, which ends the
        // program.
        rows.push_back({f[0], Widen(f[1]), f[2], std::stoi(f[3]), code});
    }
    return rows;
}

// A one-dimensional array of VARIANT with the given bounds; element i holds values[i].
SAFEARRAY* MakeArray(LONG lower, const std::vector<VARIANT>& values)
{
    // The element count comes first and the lower bound second: three values with lower 1 give the
    // indexes 1 to 3.
    SAFEARRAYBOUND bound{static_cast<ULONG>(values.size()), lower};
    SAFEARRAY* a = ::SafeArrayCreate(VT_VARIANT, 1, &bound);
    for (LONG i = 0; i < static_cast<LONG>(values.size()); ++i) {
        // SafeArrayPutElement takes an index within the array's own bounds, not an offset from 0.
        // It stores a copy of the VARIANT with its string, so array and values have to be freed
        // separately.
        LONG index = lower + i;
        ::SafeArrayPutElement(a, &index, const_cast<VARIANT*>(&values[static_cast<std::size_t>(i)]));
    }
    return a;
}

// The returned VARIANT owns its string; the caller has to pass it to VariantClear, directly or
// through Clear.
VARIANT Text(const std::wstring& s)
{
    VARIANT v;
    ::VariantInit(&v);
    V_VT(&v) = VT_BSTR;
    V_BSTR(&v) = ::SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
    return v;
}

VARIANT I1(int value)
{
    VARIANT v;
    ::VariantInit(&v);
    V_VT(&v) = VT_I1;
    // VT_I1 holds -128 to 127, which is enough for the levels and columns passed here. A larger
    // number needs another type, as the 40000 column cases show.
    V_I1(&v) = static_cast<CHAR>(value);
    return v;
}

// The parameter array's elements as the application makes them: the text, then the level and
// the columns as VT_I1; a level written with a decimal point goes as text.
std::vector<VARIANT> Params(const Row& r)
{
    // "2" goes as the number 2 in VT_I1, while "2.5" goes as a string that the class has to
    // convert.
    VARIANT level = r.level.find('.') == std::string::npos ? I1(std::stoi(r.level)) : Text(Widen(r.level));
    // The list copies level bit by bit, so a string in it is shared with the local variable. The
    // returned vector is its one owner, and clearing level here as well would free the string
    // twice.
    return {Text(r.text), level, I1(r.columns)};
}

void Clear(std::vector<VARIANT>& values)
{
    // VariantClear frees a string and leaves VT_EMPTY behind, so a second Clear of the same vector
    // does no harm.
    for (VARIANT& v : values) ::VariantClear(&v);
}

// GetErrorInfo hands over the thread's error object and removes it from the thread. A second call
// without a new failure finds nothing and gives an empty string.
std::wstring ErrorDescription()
{
    IErrorInfo* info = nullptr;
    std::wstring text;
    if (::GetErrorInfo(0, &info) == S_OK && info) {
        BSTR d = nullptr;
        info->GetDescription(&d);
        text = View(d);
        ::SysFreeString(d);
        info->Release();
    }
    return text;
}

// ---- The host's connection object: an IDispatch with the one method RegisterProfileAs. ----
class Host final : public IDispatch {
public:
    std::wstring profile;
    // Counts calls even when the argument has the wrong shape, so a wrong argument shows up in
    // profile and not as a missing call.
    int calls = 0;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        // Both interfaces answer with the same pointer, and the count goes up because
        // QueryInterface returns a reference that the caller must release.
        if (riid == IID_IUnknown || riid == IID_IDispatch) {
            *ppv = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
    // Host lives on the stack of CheckHostInterfaces, so reaching 0 must not delete it; the count
    // is there to be read by the checks.
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refs); }
    // A count of 0 tells the caller that there is no type information, in step with E_NOTIMPL from
    // GetTypeInfo below.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override
    {
        *n = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        // lstrcmpiW ignores letter case, as name lookup through IDispatch does. A request that
        // adds argument names has a count above 1 and is refused.
        if (count == 1 && ::lstrcmpiW(names[0], L"RegisterProfileAs") == 0) {
            ids[0] = 1;
            return S_OK;
        }
        // Fills the whole output array, so a caller that looks at the ids finds no leftover value
        // after the error.
        for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*, UINT*) override
    {
        if (id != 1) return DISP_E_MEMBERNOTFOUND;
        ++calls;
        // A string passed by reference has VT_BYREF in its type and does not match, so profile
        // would stay empty and the check after Init would fail.
        if (p->cArgs == 1 && V_VT(&p->rgvarg[0]) == VT_BSTR) profile = View(V_BSTR(&p->rgvarg[0]));
        return S_OK;
    }

    // Starts at 1 for the local variable itself, so a value above 1 means that somebody else holds
    // the object.
    long refs = 1;
};

// ---- The registered type library ----
void CheckTypeLibrary()
{
    ITypeLib* lib = nullptr;
    HRESULT hr = ::LoadRegTypeLib(LIBID_AddIn, 1, 0, 0x0409, &lib);
    CheckHr(hr, S_OK, "LoadRegTypeLib(AddIn 1.0)");
    // Everything below reads from lib, so nothing more can be checked without it.
    if (FAILED(hr)) return;

    TLIBATTR* la = nullptr;
    lib->GetLibAttr(&la);
    Check(la->lcid == 0x0409 && la->wMajorVerNum == 1 && la->wMinorVerNum == 0,
          "type library: version 1.0, locale 0x0409");
    // The attribute block belongs to the library and has to go back to the same ITypeLib that lent
    // it, after the last use of la.
    lib->ReleaseTLibAttr(la);
    BSTR name = nullptr, doc = nullptr;
    // Index -1 asks about the library itself and not about one of the types in it.
    lib->GetDocumentation(-1, &name, &doc, nullptr, nullptr);
    Check(View(name) == L"AddIn" && View(doc) == L"AddIn", "type library: name and help string AddIn");
    ::SysFreeString(name);
    ::SysFreeString(doc);

    // The class and what it implements.
    ITypeInfo* cls = nullptr;
    hr = lib->GetTypeInfoOfGuid(CLSID_PDF417, &cls);
    CheckHr(hr, S_OK, "type library: class PDF417 under its CLSID");
    if (SUCCEEDED(hr)) {
        TYPEATTR* ta = nullptr;
        cls->GetTypeAttr(&ta);
        Check(ta->typekind == TKIND_COCLASS && (ta->wTypeFlags & TYPEFLAG_FCANCREATE), "PDF417 is a creatable class");
        // Compared position by position, so the order counts. There are two defaults because one
        // is for calls into the object and the other, marked as a source, is for events that the
        // object sends out.
        const std::vector<std::pair<std::wstring, int>> expected = {
            {L"_PDF417", IMPLTYPEFLAG_FDEFAULT},
            {L"IInitDone", 0},
            {L"ILanguageExtender", 0},
            {L"__PDF417", IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}};
        Check(ta->cImplTypes == expected.size(), "PDF417 implements four interfaces");
        // Both limits are needed: after a wrong count, reported just above, the loop must not run
        // past the shorter of the two lists.
        for (UINT i = 0; i < ta->cImplTypes && i < expected.size(); ++i) {
            HREFTYPE ref = 0;
            INT flags = 0;
            ITypeInfo* impl = nullptr;
            // The first call yields a handle that has meaning within cls alone; GetRefTypeInfo
            // turns it into type information for the interface.
            cls->GetRefTypeOfImplType(i, &ref);
            cls->GetImplTypeFlags(i, &flags);
            cls->GetRefTypeInfo(ref, &impl);
            BSTR n = nullptr;
            // If the interface cannot be loaded, n stays null, View gives an empty string and the
            // name check reports the position.
            if (impl) impl->GetDocumentation(MEMBERID_NIL, &n, nullptr, nullptr, nullptr);
            Check(View(n) == expected[i].first && flags == expected[i].second,
                  "PDF417 interface " + std::to_string(i) + ": " + Narrow(View(n)));
            ::SysFreeString(n);
            if (impl) impl->Release();
        }
        cls->ReleaseTypeAttr(ta);
        cls->Release();
    }

    // The host's interfaces keep the host's IIDs.
    for (const IID* iid : {&IID_IInitDone, &IID_ILanguageExtender}) {
        ITypeInfo* t = nullptr;
        CheckHr(lib->GetTypeInfoOfGuid(*iid, &t), S_OK, "type library: host interface by its IID");
        if (t) t->Release();
    }

    // _PDF417: dual, hidden, the 20 members in vtable order with DISPID 0x60030000 + n.
    static const wchar_t* const kMemberNames[] = {L"TermString",
                                                  L"IInitDone_Init",
                                                  L"IInitDone_Done",
                                                  L"IInitDone_GetInfo",
                                                  L"ILanguageExtender_RegisterExtensionAs",
                                                  L"ILanguageExtender_GetNProps",
                                                  L"ILanguageExtender_FindProp",
                                                  L"ILanguageExtender_GetPropName",
                                                  L"ILanguageExtender_GetPropVal",
                                                  L"ILanguageExtender_SetPropVal",
                                                  L"ILanguageExtender_IsPropReadable",
                                                  L"ILanguageExtender_IsPropWritable",
                                                  L"ILanguageExtender_GetNMethods",
                                                  L"ILanguageExtender_FindMethod",
                                                  L"ILanguageExtender_GetMethodName",
                                                  L"ILanguageExtender_GetNParams",
                                                  L"ILanguageExtender_GetParamDefValue",
                                                  L"ILanguageExtender_HasRetVal",
                                                  L"ILanguageExtender_CallAsProc",
                                                  L"ILanguageExtender_CallAsFunc"};
    ITypeInfo* dual = nullptr;
    hr = lib->GetTypeInfoOfGuid(IID__PDF417, &dual);
    CheckHr(hr, S_OK, "type library: _PDF417 under its IID");
    if (SUCCEEDED(hr)) {
        TYPEATTR* ta = nullptr;
        dual->GetTypeAttr(&ta);
        Check((ta->wTypeFlags & TYPEFLAG_FDUAL) && (ta->wTypeFlags & TYPEFLAG_FHIDDEN) &&
                  (ta->wTypeFlags & TYPEFLAG_FNONEXTENSIBLE),
              "_PDF417 is dual, hidden and non-extensible");
        // ta is used again for the vtable view below, so the first block has to be returned before
        // the pointer is overwritten.
        dual->ReleaseTypeAttr(ta);
        HREFTYPE ref = 0;
        ITypeInfo* vt = nullptr;
        // For a dual interface the IID leads to the dispatch view. The special index -1 leads to
        // its partner, the vtable view, where members have real slot offsets.
        dual->GetRefTypeOfImplType(static_cast<UINT>(-1), &ref);
        dual->GetRefTypeInfo(ref, &vt);
        if (vt) {
            vt->GetTypeAttr(&ta);
            Check(ta->cFuncs == 20, "_PDF417 has 20 members");
            for (UINT i = 0; i < ta->cFuncs && i < 20; ++i) {
                FUNCDESC* fd = nullptr;
                vt->GetFuncDesc(i, &fd);
                // Member 0 sits in slot 7, at offset 56 with 8-byte pointers or 28 with 4-byte
                // ones; member 19 sits in slot 26, at 208 or 104. A member added or moved in the
                // middle shifts the ones behind it and breaks callers compiled earlier.
                BSTR n = nullptr;
                vt->GetDocumentation(fd->memid, &n, nullptr, nullptr, nullptr);
                // Seven slots of IUnknown and IDispatch come first.
                Check(View(n) == kMemberNames[i] && fd->memid == MemberDispid(static_cast<int>(i)) &&
                          fd->oVft == static_cast<SHORT>((7 + i) * sizeof(void*)),
                      "_PDF417 member " + std::to_string(i) + ": " + Narrow(View(n)) + " memid " +
                          std::to_string(fd->memid) + " slot offset " + std::to_string(fd->oVft));
                ::SysFreeString(n);
                vt->ReleaseFuncDesc(fd);
            }
            vt->ReleaseTypeAttr(ta);
            vt->Release();
        }
        dual->Release();
    }

    // The enumerations give the extension's counts.
    for (auto [enumName, member, value] : {std::tuple{L"Props", L"LastProp", 0}, std::tuple{L"Methods", L"mPDF417", 0},
                                           std::tuple{L"Methods", L"LastMethod", 1}}) {
        // The enumeration is looked up by name among all types of the library, and the check fails
        // if no type or no constant matches.
        bool found = false;
        for (UINT i = 0; i < lib->GetTypeInfoCount(); ++i) {
            BSTR n = nullptr;
            lib->GetDocumentation(static_cast<INT>(i), &n, nullptr, nullptr, nullptr);
            // The comparison is stored first so that the name can be freed on both paths, before
            // the continue.
            const bool match = View(n) == enumName;
            ::SysFreeString(n);
            if (!match) continue;
            ITypeInfo* e = nullptr;
            lib->GetTypeInfo(i, &e);
            TYPEATTR* ta = nullptr;
            e->GetTypeAttr(&ta);
            for (UINT k = 0; k < ta->cVars; ++k) {
                VARDESC* vd = nullptr;
                e->GetVarDesc(k, &vd);
                BSTR vn = nullptr;
                e->GetDocumentation(vd->memid, &vn, nullptr, nullptr, nullptr);
                // lpvarValue is valid just for constants, so varkind has to be tested before V_I4
                // reads through it.
                if (View(vn) == member && vd->varkind == VAR_CONST && V_I4(vd->lpvarValue) == value) found = true;
                ::SysFreeString(vn);
                e->ReleaseVarDesc(vd);
            }
            e->ReleaseTypeAttr(ta);
            e->Release();
        }
        // These values agree with what the object reports later in CheckHostInterfaces: 0
        // properties and 1 method.
        Check(found, "enumeration " + Narrow(enumName) + "." + Narrow(member) + " = " + std::to_string(value));
    }
    lib->Release();
}

// ---- IDispatch through the type library, and the application's call ----
void CheckDispatch(IDispatch* disp, const std::vector<Row>& rows)
{
    UINT count = 0;
    disp->GetTypeInfoCount(&count);
    Check(count == 1, "GetTypeInfoCount answers 1");
    ITypeInfo* info = nullptr;
    CheckHr(disp->GetTypeInfo(0, 0x0409, &info), S_OK, "GetTypeInfo(0)");
    if (info) {
        BSTR n = nullptr;
        info->GetDocumentation(MEMBERID_NIL, &n, nullptr, nullptr, nullptr);
        Check(View(n) == L"_PDF417", "GetTypeInfo describes _PDF417");
        ::SysFreeString(n);
        info->Release();
    }

    // Names are looked up without regard to case.
    DISPID id = 0;
    LPOLESTR name = const_cast<LPOLESTR>(L"ilanguageextender_callasfunc");
    CheckHr(disp->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id), S_OK, "GetIDsOfNames in lower case");
    // The members are numbered from 0x60030000 and this is the last of 20, so its number is 19,
    // which is 0x13. The calls below use the id found here.
    Check(id == 0x60030013, "ILanguageExtender_CallAsFunc is DISPID 0x60030013");

    for (const Row& r : rows) {
        // Method number VT_I1 0; the result variable VT_BSTR | VT_BYREF holding the empty
        // string; the parameter array VT_ARRAY | VT_VARIANT | VT_BYREF. Arguments go last first.
        BSTR result = ::SysAllocString(L"");
        std::vector<VARIANT> values = Params(r);
        // The class reads the elements at indexes 0, 1 and 2, so the lower bound has to be 0 for a
        // call that should succeed.
        SAFEARRAY* array = MakeArray(0, values);
        VARIANT args[3];
        V_VT(&args[2]) = VT_I1;
        V_I1(&args[2]) = 0;
        V_VT(&args[1]) = VT_BSTR | VT_BYREF;
        V_BSTRREF(&args[1]) = &result;
        V_VT(&args[0]) = VT_ARRAY | VT_VARIANT | VT_BYREF;
        V_ARRAYREF(&args[0]) = &array;
        // args[2] is the first argument and args[0] the last; there are three arguments and none
        // is named.
        DISPPARAMS dp{args, nullptr, 3, 0};
        EXCEPINFO ei{};
        UINT argErr = 0;
        const HRESULT hr = disp->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &dp, nullptr, &ei, &argErr);
        CheckHr(hr, S_OK, "application's call, " + r.label);
        // The class may free the old string and store a new one in result. That is why the
        // variable starts as an allocated BSTR and not a literal, and is freed through its current
        // value.
        Check(View(result) == r.code, "application's call gives the Linux code string, " + r.label);
        ::SysFreeString(result);
        ::SafeArrayDestroy(array);
        Clear(values);
    }

    // A failure arrives as DISP_E_EXCEPTION with the code and text in EXCEPINFO, and leaves the
    // caller's variable alone. Bounds 1 to 3 miss index 0.
    {
        // A text that no successful call would give, so a variable overwritten on failure is
        // noticed.
        BSTR result = ::SysAllocString(L"kept");
        std::vector<VARIANT> values = Params(rows.front());
        SAFEARRAY* array = MakeArray(1, values);
        VARIANT args[3];
        V_VT(&args[2]) = VT_I1;
        V_I1(&args[2]) = 0;
        V_VT(&args[1]) = VT_BSTR | VT_BYREF;
        V_BSTRREF(&args[1]) = &result;
        V_VT(&args[0]) = VT_ARRAY | VT_VARIANT | VT_BYREF;
        V_ARRAYREF(&args[0]) = &array;
        DISPPARAMS dp{args, nullptr, 3, 0};
        EXCEPINFO ei{};
        const HRESULT hr = disp->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &dp, nullptr, &ei, nullptr);
        CheckHr(hr, DISP_E_EXCEPTION, "bounds 1 to 3: DISP_E_EXCEPTION");
        // The return value says just that the class raised an error; the cause is in scode. The
        // strings in ei belong to the caller, who frees them below, and the zeroed structure makes
        // that harmless when a field was not filled.
        CheckHr(ei.scode, DISP_E_BADINDEX, "bounds 1 to 3: scode");
        Check(View(ei.bstrDescription) == L"Subscript out of range",
              "bounds 1 to 3: description, got '" + Narrow(View(ei.bstrDescription)) + "'");
        Check(View(result) == L"kept", "bounds 1 to 3: the result variable is untouched");
        ::SysFreeString(ei.bstrSource);
        ::SysFreeString(ei.bstrDescription);
        ::SysFreeString(ei.bstrHelpFile);
        ::SysFreeString(result);
        ::SafeArrayDestroy(array);
        Clear(values);
    }
}

// ---- Early binding: _PDF417's vtable through the registered ITypeInfo ----
void CheckEarlyBinding(IDispatch* disp, const std::vector<Row>& rows)
{
    ITypeLib* lib = nullptr;
    // Leaves without a message because CheckTypeLibrary has already made the same call and counted
    // its failure.
    if (FAILED(::LoadRegTypeLib(LIBID_AddIn, 1, 0, 0x0409, &lib))) return;
    ITypeInfo* dual = nullptr;
    ITypeInfo* vt = nullptr;
    HREFTYPE ref = 0;
    lib->GetTypeInfoOfGuid(IID__PDF417, &dual);
    dual->GetRefTypeOfImplType(static_cast<UINT>(-1), &ref);
    dual->GetRefTypeInfo(ref, &vt);
    // vt holds its own reference, so the dispatch view and the library can be released while vt
    // stays in use.
    dual->Release();
    lib->Release();

    _PDF417* object = nullptr;
    CheckHr(disp->QueryInterface(IID__PDF417, reinterpret_cast<void**>(&object)), S_OK, "QueryInterface(_PDF417)");
    if (!object || !vt) return;

    // TermString through the type information (by-reference arguments, BSTR result).
    {
        BSTR pair = ::SysAllocString(L"Create,Создать");
        // Alias 1 selects the second name of the pair. The pair is the first argument and so goes
        // into args[1].
        LONG alias = 1;
        VARIANT args[2], result;
        ::VariantInit(&result);
        V_VT(&args[1]) = VT_BSTR | VT_BYREF;
        V_BSTRREF(&args[1]) = &pair;
        V_VT(&args[0]) = VT_I4 | VT_BYREF;
        V_I4REF(&args[0]) = &alias;
        DISPPARAMS dp{args, nullptr, 2, 0};
        // ITypeInfo::Invoke finds the slot from the member's description and makes a true vtable
        // call, with the BSTR return value placed in result. It calls through the pointer it is
        // given, so that must be the _PDF417 interface and not another one of the object.
        CheckHr(vt->Invoke(object, MemberDispid(0), DISPATCH_METHOD, &dp, &result, nullptr, nullptr), S_OK,
                "ITypeInfo::Invoke(TermString)");
        Check(V_VT(&result) == VT_BSTR && View(V_BSTR(&result)) == L"Создать",
              "TermString(\"Create,Создать\", 1) gives Создать");
        ::VariantClear(&result);
        ::SysFreeString(pair);
    }

    // CallAsFunc straight through the vtable, as a caller compiled against the interface does.
    for (const Row& r : rows) {
        std::vector<VARIANT> values = Params(r);
        SAFEARRAY* array = MakeArray(0, values);
        VARIANT result;
        ::VariantInit(&result);
        // Here the class's own HRESULT comes back, with no DISP_E_EXCEPTION and no EXCEPINFO
        // around it; error text travels through GetErrorInfo instead.
        CheckHr(object->ILanguageExtender_CallAsFunc(0, &result, &array), S_OK, "vtable CallAsFunc, " + r.label);
        Check(V_VT(&result) == VT_BSTR && View(V_BSTR(&result)) == r.code,
              "vtable CallAsFunc gives the Linux code string, " + r.label);
        ::VariantClear(&result);
        ::SafeArrayDestroy(array);
        Clear(values);
    }

    // 40000 columns do not fit a 16-bit integer: overflow, recorded for the caller.
    {
        std::vector<VARIANT> values = {Text(L"x"), I1(-1), I1(0)};
        // I1(0) was a placeholder. VT_I4 is needed to carry 40000, which is beyond 32767, the top
        // of a signed 16-bit integer.
        V_VT(&values[2]) = VT_I4;
        V_I4(&values[2]) = 40000;
        SAFEARRAY* array = MakeArray(0, values);
        VARIANT result;
        ::VariantInit(&result);
        CheckHr(object->ILanguageExtender_CallAsFunc(0, &result, &array), DISP_E_OVERFLOW,
                "vtable CallAsFunc with 40000 columns");
        // Read before any other call into COM, which could replace or remove the thread's error
        // object; CheckHr in between does nothing but format and print.
        Check(ErrorDescription() == L"Overflow", "overflow is described as Overflow");
        Check(V_VT(&result) == VT_EMPTY, "overflow leaves the result alone");
        ::SafeArrayDestroy(array);
        Clear(values);
    }
    object->Release();
    vt->Release();
}

// ---- The 1C:Enterprise host's road: IInitDone and ILanguageExtender ----
void CheckHostInterfaces(IUnknown* unknown, const std::vector<Row>& rows)
{
    IInitDone* init = nullptr;
    ILanguageExtender* ext = nullptr;
    CheckHr(unknown->QueryInterface(IID_IInitDone, reinterpret_cast<void**>(&init)), S_OK, "QueryInterface(IInitDone)");
    CheckHr(unknown->QueryInterface(IID_ILanguageExtender, reinterpret_cast<void**>(&ext)), S_OK,
            "QueryInterface(ILanguageExtender)");
    if (!init || !ext) return;

    // The object keeps a pointer to this local variable from Init to Done, so Done has to run
    // before the function returns. The early return above comes before Init and is not affected.
    Host host;
    CheckHr(init->Init(&host), S_OK, "Init");
    Check(host.calls == 1 && host.profile == L"PDF417", "Init calls RegisterProfileAs(\"PDF417\")");
    // The exact number is left open, since an object may take more than one reference. After Done
    // it has to be exactly 1 again.
    Check(host.refs > 1, "Init holds the host object");

    // GetInfo writes into an array that the caller provides. Element 0 starts as an empty string,
    // so finding "2000" there proves the write.
    std::vector<VARIANT> info = {Text(L"")};
    SAFEARRAY* infoArray = MakeArray(0, info);
    CheckHr(init->GetInfo(&infoArray), S_OK, "GetInfo");
    VARIANT first;
    ::VariantInit(&first);
    // SafeArrayGetElement copies the element out, so first has to be cleared on its own, apart
    // from the array.
    LONG zero = 0;
    ::SafeArrayGetElement(infoArray, &zero, &first);
    Check(V_VT(&first) == VT_BSTR && View(V_BSTR(&first)) == L"2000", "GetInfo gives \"2000\"");
    ::VariantClear(&first);
    ::SafeArrayDestroy(infoArray);
    Clear(info);

    BSTR ext_name = nullptr;
    CheckHr(ext->RegisterExtensionAs(&ext_name), S_OK, "RegisterExtensionAs");
    Check(View(ext_name) == L"PDF417", "the extension is PDF417");
    ::SysFreeString(ext_name);

    // 7 is not an answer expected from any of these calls, so a call that returns without writing
    // n is noticed.
    LONG n = 7;
    ext->GetNProps(&n);
    Check(n == 0, "GetNProps gives 0");
    ext->GetNMethods(&n);
    Check(n == 1, "GetNMethods gives 1");
    // FindMethod compares exactly, letter case included.
    for (auto [name, expected] : {std::pair{L"Create", 0}, std::pair{L"Создать", 0}, std::pair{L"create", -1}}) {
        // FindMethod gets a real BSTR, since a plain literal has no length stored in front of it.
        BSTR b = ::SysAllocString(name);
        n = 7;
        ext->FindMethod(b, &n);
        Check(n == expected, "FindMethod(" + Narrow(name) + ")");
        ::SysFreeString(b);
    }
    // Alias 0 gives the first name, and both 1 and 7 give the second. Method 1 is past the last
    // one and gives an empty name, yet the call still succeeds.
    for (auto [method, alias, expected] : {std::tuple{0, 0, L"Create"}, std::tuple{0, 1, L"Создать"},
                                           std::tuple{0, 7, L"Создать"}, std::tuple{1, 0, L""}}) {
        BSTR b = nullptr;
        CheckHr(ext->GetMethodName(method, alias, &b), S_OK, "GetMethodName");
        Check(View(b) == expected,
              "GetMethodName(" + std::to_string(method) + ", " + std::to_string(alias) + ") gives " + Narrow(expected));
        ::SysFreeString(b);
    }
    ext->GetNParams(0, &n);
    Check(n == 3, "GetNParams(0) gives 3");
    ext->HasRetVal(5, &n);
    // -1 is true as a VARIANT_BOOL, all bits set. The answer is true even for method 5, which does
    // not exist, and n held 3 before, so the value was written by this call.
    Check(n == -1, "HasRetVal(5) gives true");

    for (const Row& r : rows) {
        std::vector<VARIANT> values = Params(r);
        SAFEARRAY* array = MakeArray(0, values);
        VARIANT result;
        ::VariantInit(&result);
        // The same rows as in CheckDispatch and CheckEarlyBinding, now through the host's own
        // interface: all three ways in must give the same strings.
        CheckHr(ext->CallAsFunc(0, &result, &array), S_OK, "host CallAsFunc, " + r.label);
        Check(V_VT(&result) == VT_BSTR && View(V_BSTR(&result)) == r.code,
              "host CallAsFunc gives the Linux code string, " + r.label);
        ::VariantClear(&result);
        ::SafeArrayDestroy(array);
        Clear(values);
    }
    // Method 1 does not exist: success, and the result stays as it was.
    {
        std::vector<VARIANT> values = Params(rows.front());
        SAFEARRAY* array = MakeArray(0, values);
        // Filled beforehand, because an empty result would look the same whether or not the call
        // had touched it.
        VARIANT result = Text(L"kept");
        CheckHr(ext->CallAsFunc(1, &result, &array), S_OK, "CallAsFunc(1)");
        Check(View(V_BSTR(&result)) == L"kept", "CallAsFunc(1) leaves the result alone");
        ::VariantClear(&result);
        ::SafeArrayDestroy(array);
        Clear(values);
    }

    CheckHr(init->Done(), S_OK, "Done");
    // If a reference were left, the object would go on holding a pointer to host after this
    // function had returned.
    Check(host.refs == 1, "Done releases the host object");
    ext->Release();
    init->Release();
}

// ---- Error information for callers through the vtable ----
struct ErrorInfoText {
    std::wstring source, description;
};

// Like ErrorDescription, but with the source as well, and it too removes the error object from the
// thread. Without an error both strings are empty.
ErrorInfoText TakeErrorInfo()
{
    ErrorInfoText out;
    IErrorInfo* info = nullptr;
    if (::GetErrorInfo(0, &info) == S_OK && info) {
        BSTR s = nullptr, d = nullptr;
        info->GetSource(&s);
        info->GetDescription(&d);
        out = {View(s), View(d)};
        ::SysFreeString(s);
        ::SysFreeString(d);
        info->Release();
    }
    return out;
}

// VT_NULL is a value in its own right and not the same as VT_EMPTY; the class must refuse it as
// text with its own error code.
VARIANT Null()
{
    VARIANT v;
    ::VariantInit(&v);
    V_VT(&v) = VT_NULL;
    return v;
}

// Checks first which interfaces promise error text, then provokes five failures through two
// interfaces. S_FALSE is a success code to FAILED, so the answers have to be compared exactly. A
// caller asks this question because the thread's error text could otherwise stem from an unrelated
// call.
void CheckErrorInfo(IUnknown* unknown)
{
    ISupportErrorInfo* support = nullptr;
    CheckHr(unknown->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)), S_OK,
            "QueryInterface(ISupportErrorInfo)");
    if (!support) return;
    // The interfaces whose failures leave their text; others (the class factory's, say) do not.
    for (auto [iid, name, expected] :
         {std::tuple{&IID__PDF417, "_PDF417", S_OK}, std::tuple{&IID_ILanguageExtender, "ILanguageExtender", S_OK},
          std::tuple{&IID_IInitDone, "IInitDone", S_OK}, std::tuple{&IID_IClassFactory, "IClassFactory", S_FALSE}})
        CheckHr(support->InterfaceSupportsErrorInfo(*iid), expected,
                std::string("InterfaceSupportsErrorInfo(") + name + ")");
    support->Release();

    _PDF417* object = nullptr;
    ILanguageExtender* ext = nullptr;
    unknown->QueryInterface(IID__PDF417, reinterpret_cast<void**>(&object));
    unknown->QueryInterface(IID_ILanguageExtender, reinterpret_cast<void**>(&ext));
    if (!object || !ext) return;
    // Each case owns its VARIANTs until the Clear at the end of its turn; the arrays built from
    // them hold copies.
    struct Case {
        const char* what;
        LONG lower;
        std::vector<VARIANT> values;
        HRESULT code;
        const wchar_t* text;
    };
    // Holds no string, so copying it into the case below shares nothing that would need freeing.
    VARIANT columns40000 = I1(0);
    V_VT(&columns40000) = VT_I4;
    V_I4(&columns40000) = 40000;
    std::vector<Case> cases;
    cases.push_back({"bounds 1 to 3", 1, {Text(L"x"), I1(-1), I1(5)}, DISP_E_BADINDEX, L"Subscript out of range"});
    // Here index 2 is missing, while in the case before it was index 0; both ends of the range
    // give the same error.
    cases.push_back({"two elements", 0, {Text(L"x"), I1(-1)}, DISP_E_BADINDEX, L"Subscript out of range"});
    cases.push_back({"Null text", 0, {Null(), I1(-1), I1(5)}, CTL_E_INVALIDUSEOFNULL, L"Invalid use of Null"});
    cases.push_back(
        {"level not a number", 0, {Text(L"x"), Text(L"abc"), I1(5)}, DISP_E_TYPEMISMATCH, L"Type mismatch"});
    cases.push_back({"40000 columns", 0, {Text(L"x"), I1(-1), columns40000}, DISP_E_OVERFLOW, L"Overflow"});
    for (Case& c : cases) {
        // Both roads into the class: the dual interface and the host's interface.
        for (int road = 0; road < 2; ++road) {
            // Built anew for each road, so nothing that the first call did to its array can reach
            // the second.
            SAFEARRAY* array = MakeArray(c.lower, c.values);
            VARIANT result;
            ::VariantInit(&result);
            ::SetErrorInfo(0, nullptr);
            // The thread's error object was cleared just before, so the text read afterwards comes
            // from this call. Otherwise the text of the first road could pass for that of the
            // second.
            const HRESULT hr = road == 0 ? object->ILanguageExtender_CallAsFunc(0, &result, &array)
                                         : ext->CallAsFunc(0, &result, &array);
            const std::string where = std::string(road == 0 ? "_PDF417 " : "ILanguageExtender ") + c.what;
            CheckHr(hr, c.code, where);
            const ErrorInfoText info = TakeErrorInfo();
            Check(info.description == c.text && info.source == L"glyphcoder.PDF417",
                  where + ": GetErrorInfo gives '" + Narrow(info.source) + "' '" + Narrow(info.description) + "'");
            ::VariantClear(&result);
            ::SafeArrayDestroy(array);
        }
        Clear(c.values);
    }
    object->Release();
    ext->Release();
}

// ---- Code pages without a table: the system's conversion ----
// The bytes the system gives for text in codePage, with the encoder's rules: no best fit, "?"
// for what the code page lacks, a surrogate pair as one character.
std::string SystemBytes(const std::wstring& text, UINT codePage)
{
    std::wstring folded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A pair is folded into one "?" before the system sees it, so it cannot come out as two
        // characters. The two units of U+1F600 become one byte; half a pair on its own is left to
        // the system.
        if (IS_HIGH_SURROGATE(text[i]) && i + 1 < text.size() && IS_LOW_SURROGATE(text[i + 1])) {
            folded += L'?';
            ++i;
        } else {
            folded += text[i];
        }
    }
    // One byte for each unit is enough because the function is used with single-byte code pages
    // alone.
    std::string bytes(folded.size(), '\0');
    const int n = ::WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, folded.data(), static_cast<int>(folded.size()),
                                        bytes.data(), static_cast<int>(bytes.size()), "?", nullptr);
    // The call returns 0 when it fails and for empty text; both give an empty string here.
    bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return bytes;
}

std::wstring EncoderCode(std::string_view bytes)
{
    // The same level and columns that CheckCodePage passes to the class. They have to be changed
    // together, or the two sides would describe different symbols.
    std::int16_t level = -1, columns = 5, error = 0;
    const std::u16string code = EncodePdf417Bytes(bytes, level, columns, error);
    // Copied unit by unit, which loses nothing because wchar_t has 16 bits on Windows, as char16_t
    // does.
    return std::wstring(code.begin(), code.end());
}

int CheckCodePage(UINT acp, UINT codePage)
{
    // The system's code page is set up by whoever starts the program. A wrong one counts as a
    // failure, but the checks below still run.
    Check(::GetACP() == acp,
          "the system's ANSI code page is " + std::to_string(acp) + ", got " + std::to_string(::GetACP()));
    IDispatch* disp = nullptr;
    CheckHr(
        ::CoCreateInstance(CLSID_PDF417, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&disp)),
        S_OK, "CoCreateInstance");
    _PDF417* object = nullptr;
    if (disp) disp->QueryInterface(IID__PDF417, reinterpret_cast<void**>(&object));
    if (!object) return 1;
    // Makes one call with automatic level and 5 columns and frees all it allocated. code is empty
    // unless a string came back, so a failed call never leaves the text of an earlier one.
    auto call = [&](const std::wstring& text, std::wstring& code) {
        std::vector<VARIANT> values = {Text(text), I1(-1), I1(5)};
        SAFEARRAY* array = MakeArray(0, values);
        VARIANT result;
        ::VariantInit(&result);
        const HRESULT hr = object->ILanguageExtender_CallAsFunc(0, &result, &array);
        code = V_VT(&result) == VT_BSTR ? View(V_BSTR(&result)) : L"";
        ::VariantClear(&result);
        ::SafeArrayDestroy(array);
        Clear(values);
        return hr;
    };

    CPINFO info{};
    // MaxCharSize is the most bytes that one character can take: 1 for 1250, 2 for 932. A code
    // page that the system does not know takes this branch too, and the class is expected to
    // refuse it in the same way.
    if (!::GetCPInfo(codePage, &info) || info.MaxCharSize != 1) {
        // No single byte per character: the call fails and says which setting to make.
        std::wstring code;
        CheckHr(call(L"PDF417", code), E_INVALIDARG, "multi-byte code page " + std::to_string(codePage));
        // Has to follow the failed call directly, because the text sits in the thread's error
        // object until it is taken or replaced.
        const std::wstring text = TakeErrorInfo().description;
        Check(text.find(L"CodePage") != std::wstring::npos && text.find(L"Software\\glyphcoder") != std::wstring::npos,
              "the error names the setting: " + Narrow(text));
    } else {
        // Texts of the code pages without a table, and characters none of them has.
        const wchar_t* const texts[] = {
            L"Zażółć gęślą jaźń, Příliš žluťoučký kůň",  // Central European (1250)
            L"Ąžuolas, šešėlis, ūkis; Rīga, Tallinn",    // Baltic (1257)
            L"Καλημέρα κόσμε",                           // Greek (1253)
            L"İstanbul'da çığ düştü",                    // Turkish (1254)
            L"Привет, мир",                              // Cyrillic: "?" outside 1251
            L"Ā ſ ‘quotes’ € – 12345",                   // best-fit candidates, the euro sign
            L"中文 \U0001F600 end",                      // none has these; a pair is one "?"
        };
        for (const wchar_t* t : texts) {
            std::wstring code;
            CheckHr(call(t, code), S_OK, "call in code page " + std::to_string(codePage));
            // The left side is the class converting by itself under the setting. The right side
            // converts with the system and gives the bytes straight to the encoder, so a
            // difference points to the class's conversion.
            Check(code == EncoderCode(SystemBytes(t, codePage)),
                  "code page " + std::to_string(codePage) + ": the system's bytes of " + Narrow(t));
        }
        // No look-alike: a character the code page lacks is "?", not its nearest letter (the
        // system maps Ā to A in its best fit of 1250 and 1252), unless the code page has it.
        std::wstring macron, question;
        call(L"Ā", macron);
        call(L"?", question);
        // The letter is sent to the code page and back to learn from the system whether the page
        // has it.
        wchar_t back = 0;
        char byte = 0;
        BOOL usedDefault = FALSE;
        ::WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, L"Ā", 1, &byte, 1, "?", &usedDefault);
        ::MultiByteToWideChar(codePage, 0, &byte, 1, &back, 1);
        // In 1257 the letter survives the trip, so its symbol must differ from that of "?". In
        // 1252 it comes back as "?", so the two symbols must be equal. Comparing the two
        // conditions covers both kinds of code page with one check.
        Check((macron == question) == (back != L'Ā'), "Ā is \"?\" exactly where the code page lacks it");
        std::wstring pair;
        call(L"\U0001F600", pair);
        Check(pair == question, "a surrogate pair is one \"?\"");
    }
    object->Release();
    disp->Release();
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    // The four arguments have fixed places: --acp must come first and --codepage third.
    if (argc == 5 && std::wstring(argv[1]) == L"--acp" && std::wstring(argv[3]) == L"--codepage") {
        ::CoInitialize(nullptr);
        CheckCodePage(static_cast<UINT>(std::wcstoul(argv[2], nullptr, 10)),
                      static_cast<UINT>(std::wcstoul(argv[4], nullptr, 10)));
        ::CoUninitialize();
        std::printf("glyphcoder_client: %d checks, %d failed\n", g_checks, g_failures);
        return g_failures == 0 ? 0 : 1;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: glyphcoder_client TABLE | --acp N --codepage CP\n");
        // 64 for a wrong command line and 66 for a table without rows differ from 1, which means
        // that checks were made and some failed.
        return 64;
    }
    const std::vector<Row> rows = ReadTable(Narrow(argv[1]).c_str());
    // Later checks take rows.front(), so an empty table must not get past this point. A file that
    // cannot be opened ends up here too.
    if (rows.empty()) {
        std::fprintf(stderr, "glyphcoder_client: no rows in %s\n", Narrow(argv[1]).c_str());
        return 66;
    }
    ::CoInitialize(nullptr);

    CLSID clsid{};
    CheckHr(::CLSIDFromProgID(L"Addin.PDF417", &clsid), S_OK, "CLSIDFromProgID(\"Addin.PDF417\")");
    // The object is created below from the class identifier read through the name, so the
    // registered name is put to use and not just compared.
    Check(clsid == CLSID_PDF417, "the programmatic identifier leads to the class");
    CheckTypeLibrary();

    IDispatch* disp = nullptr;
    // Accepts a server in this process or in one of its own, whereas CheckCodePage asks for one in
    // this process alone.
    const HRESULT hr = ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                          reinterpret_cast<void**>(&disp));
    CheckHr(hr, S_OK, "CoCreateInstance(IDispatch)");
    if (disp) {
        CheckDispatch(disp, rows);
        CheckEarlyBinding(disp, rows);
        CheckHostInterfaces(disp, rows);
        // Runs after CheckHostInterfaces has called Done on the same object, so the class must
        // still answer calls at that point.
        CheckErrorInfo(disp);
        // The last reference has to go before CoUninitialize, which may unload the library that
        // holds the object's code.
        disp->Release();
    }
    ::CoUninitialize();
    std::printf("glyphcoder_client: %d checks, %d failed\n", g_checks, g_failures);
    return g_failures == 0 ? 0 : 1;
}
