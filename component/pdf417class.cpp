/*
 * Implements the automation object that encodes text for a PDF417 barcode, and the class factory
 * that creates it. A caller gets the static factory, creates an object, calls Init with its
 * connection object, finds the one supported method by name and runs it through CallAsFunc, which
 * reads text, security level and column count from an array. The IInitDone and ILanguageExtender
 * methods forward to the prefixed members of _PDF417, so direct and IDispatch callers share one
 * implementation. Done gives up the connection that Init stored for the thread. Counts of objects
 * and locks tell whether the library is still in use.
 */
#include "pdf417class.h"

#include <atomic>
#include <new>
#include <string>

#include "dispatch.h"
#include "encoder/pdf417.h"

namespace glyphcoder {

using namespace automation;

namespace {

// Raised by the constructor of Pdf417Object and lowered by its destructor, so it counts living
// objects, not references to them. Atomic, because objects may be created and released on
// different threads.
std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};

// The host's connection object, one per thread (set by Init, emptied by Done). A plain pointer:
// a thread_local with a destructor would pin this library in memory for good.
thread_local IDispatch* t_hostObject = nullptr;

// Records the error text and returns the same code, so a failing member can end with one return
// statement. A code that comes from a helper which already used Fail is returned as it is, without
// a second record.
HRESULT Fail(HRESULT code) { return RaiseError(code, kErrorSource, ErrorText(code)); }

// Replaces the string in *target and frees the previous one, so *target has to be null or a valid
// BSTR on entry. An uninitialized pointer would be freed as if it were a string.
HRESULT SetText(BSTR* target, std::u16string_view text)
{
    if (!SysReAllocStringLen(target, OleChars(text.data()), static_cast<UINT>(text.size()))) return Fail(E_OUTOFMEMORY);
    return S_OK;
}

// Stores Null by assignment through the target, so when the VARIANT is a reference, the variable
// behind it receives the value.
HRESULT SetNull(VARIANT* target)
{
    if (!target) return Fail(E_POINTER);
    VARIANT null;
    VariantInit(&null);
    null.vt = VT_NULL;
    HRESULT hr = AssignThroughRef(target, null);
    return FAILED(hr) ? Fail(hr) : S_OK;
}

// Removes U+0020 only; tabs, line breaks and other white space stay. The result is a view into the
// same characters, so "  a b " gives "a b" without a copy.
std::u16string_view TrimSpaces(std::u16string_view s)
{
    while (!s.empty() && s.front() == u' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == u' ') s.remove_suffix(1);
    return s;
}

// Element `index` of a parameter array, as the language indexes it: a one-dimensional array
// whose bounds hold the index, else "subscript out of range".
HRESULT ArrayElement(SAFEARRAY** array, LONG index, VARIANT*& out)
{
    // A null array and one with several dimensions are reported in the same way as an index out of
    // bounds.
    if (!array || !*array || SafeArrayGetDim(*array) != 1) return Fail(DISP_E_BADINDEX);
    // Starts as VT_EMPTY because the result of the query is not checked: a query that fails and
    // writes nothing ends in the type mismatch below.
    VARTYPE vt = VT_EMPTY;
    SafeArrayGetVartype(*array, &vt);
    if (vt != VT_VARIANT) return Fail(DISP_E_TYPEMISMATCH);
    void* p = nullptr;
    // Checks the index against the bounds of the array and yields a pointer into its data. The
    // array still owns the element, so out must not be used after the array is destroyed or
    // resized.
    if (FAILED(SafeArrayPtrOfIndex(*array, &index, &p))) return Fail(DISP_E_BADINDEX);
    out = static_cast<VARIANT*>(p);
    return S_OK;
}

// The string form of an element: a view of the element's own string when it holds one, else
// the converted text kept in storage.
HRESULT ElementText(SAFEARRAY** array, LONG index, std::u16string& storage, std::u16string_view& out)
{
    VARIANT* v = nullptr;
    HRESULT hr = ArrayElement(array, index, v);
    if (FAILED(hr)) return hr;
    // No copy is made here: out stays valid only while the element keeps this string. A null BSTR
    // reads as empty text.
    if (v->vt == VT_BSTR) {
        out = BstrView(v->bstrVal);
        return S_OK;
    }
    hr = VarToText(*v, storage);
    if (FAILED(hr)) return Fail(hr);
    // From here out points into storage, so the caller has to keep storage alive and unchanged as
    // long as it uses the view.
    out = storage;
    return S_OK;
}

// An integer element's string form is its decimal digits, which read back as the same value:
// the value is taken directly, with the same overflow check.
bool IntegerValue(const VARIANT& v, std::int64_t& out)
{
    // Only plain integer types are taken here. Strings, floating-point values, booleans and
    // references return false, which sends ElementInt16 down the text route.
    switch (v.vt) {
    case VT_I1: out = v.cVal; return true;
    case VT_UI1: out = v.bVal; return true;
    case VT_I2: out = v.iVal; return true;
    case VT_UI2: out = v.uiVal; return true;
    case VT_I4:
    case VT_INT: out = v.lVal; return true;
    case VT_UI4:
    case VT_UINT: out = v.ulVal; return true;
    case VT_I8: out = v.llVal; return true;
    default: return false;
    }
}

// Reads an element as a 16-bit integer by one of two routes: integer types are range-checked
// directly, and other values are turned into text, trimmed and parsed. With the rounding of
// TextToI2, a text that stands for 2.5 gives 2 and one for 3.5 gives 4.
HRESULT ElementInt16(SAFEARRAY** array, LONG index, std::int16_t& out)
{
    VARIANT* v = nullptr;
    HRESULT hr = ArrayElement(array, index, v);
    if (FAILED(hr)) return hr;
    if (std::int64_t value; IntegerValue(*v, value)) {
        // The check has to come before the cast, which would wrap silently: 40000 would become
        // -25536 instead of an overflow error.
        if (value < -32768 || value > 32767) return Fail(DISP_E_OVERFLOW);
        out = static_cast<std::int16_t>(value);
        return S_OK;
    }
    std::u16string storage;
    std::u16string_view text;
    if (FAILED(hr = ElementText(array, index, storage, text))) return hr;
    hr = TextToI2(TrimSpaces(text), out);
    return FAILED(hr) ? Fail(hr) : S_OK;
}

// One object with four interface bases, each with its own IUnknown part. The single AddRef,
// Release and QueryInterface here override all of them, so references taken through different
// interfaces share one count.
class Pdf417Object final : public _PDF417, public IInitDone, public ILanguageExtender, public ISupportErrorInfo {
public:
    Pdf417Object() { ++g_objects; }

    // ---- IUnknown ----
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        // IUnknown always has to yield the same pointer, since COM compares these pointers to tell
        // objects apart. The route through _PDF417 also settles which of the four IUnknown bases
        // is meant.
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID__PDF417)
            *ppv = static_cast<_PDF417*>(this);
        else if (riid == IID_IInitDone)
            *ppv = static_cast<IInitDone*>(this);
        else if (riid == IID_ILanguageExtender)
            *ppv = static_cast<ILanguageExtender*>(this);
        else if (riid == IID_ISupportErrorInfo)
            *ppv = static_cast<ISupportErrorInfo*>(this);
        else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        // The pointer handed out carries its own reference, which the caller gives back with
        // Release. The refused case above returns before this line, so it adds none.
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The new count is kept in a local variable because refs_ no longer exists after delete
        // this.
        ULONG n = --refs_;
        if (n == 0) delete this;
        return n;
    }

    // ---- IDispatch ----
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { return DispatchTypeInfoCount(count); }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, automation::ITypeInfo** info) override
    {
        return DispatchTypeInfo(index, lcid, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override
    {
        if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
        return DispatchIDsOfNames(names, count, lcid, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* excepInfo, UINT* argErr) override
    {
        if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
        // Here this converts to _PDF417*, the type CallMember casts back to.
        return DispatchInvoke(this, id, lcid, flags, params, result, excepInfo, argErr);
    }

    // ---- _PDF417 ----
    HRESULT STDMETHODCALLTYPE TermString(BSTR* strName, LONG* Alias, BSTR* result) override
    {
        // Picks one half of a "first,second" pair at the first comma: Alias 0 gives the left part,
        // any other value the right part. For "Create,Создать" the comma is at index 6, so Alias 0
        // yields "Create" and Alias 1 yields "Создать". Without a comma the result is an empty
        // string.
        if (!strName || !Alias || !result) return Fail(E_POINTER);
        *result = nullptr;
        std::u16string_view name = BstrView(*strName);
        std::size_t comma = name.find(u',');
        std::u16string_view part;
        if (comma != std::u16string_view::npos) {
            // The position is counted in a 16-bit integer.
            if (comma + 1 > 32767) return Fail(DISP_E_OVERFLOW);
            // Only the first comma separates, so "a,b,c" with a nonzero Alias gives "b,c".
            part = *Alias == 0 ? name.substr(0, comma) : name.substr(comma + 1);
        }
        *result = AllocBstr(part);
        // An empty part is still an allocated BSTR of length 0; a null pointer here means that
        // memory ran out.
        return *result ? S_OK : Fail(E_OUTOFMEMORY);
    }

    HRESULT STDMETHODCALLTYPE IInitDone_Init(IDispatch* Obj) override
    {
        // The new object is referenced before the old one is released. If both are the same
        // object, the reverse order could drop its last reference and destroy it.
        if (Obj) Obj->AddRef();
        if (t_hostObject) t_hostObject->Release();
        t_hostObject = Obj;
        // Comes after the exchange, so a null Obj also releases the previous connection before the
        // call fails. If a later step fails, the new object stays stored until Done or the next
        // Init on this thread.
        if (!Obj) return Fail(CTL_E_OBJECTNOTSET);

        LPOLESTR name = const_cast<LPOLESTR>(OleChars(u"RegisterProfileAs"));
        DISPID id = DISPID_UNKNOWN;
        HRESULT hr = Obj->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id);
        // A host without this method is reported as "object doesn't support this property or
        // method" (error 438) instead of an unknown name; other codes pass unchanged.
        if (FAILED(hr)) return Fail(hr == DISP_E_UNKNOWNNAME ? CTL_E_OBJECTDOESNTSUPPORT : hr);
        Bstr profile(u"PDF417");
        VARIANT arg;
        VariantInit(&arg);
        arg.vt = VT_BSTR;
        // The argument only borrows the string. profile frees it at the end of the function, so
        // arg must not be cleared as well.
        arg.bstrVal = profile.Get();
        DISPPARAMS dp{&arg, nullptr, 1, 0};
        EXCEPINFO ei{};
        hr = Obj->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &dp, nullptr, &ei, nullptr);
        if (hr == DISP_E_EXCEPTION) {
            // A callee may postpone filling in the error details; this call completes them before
            // they are read.
            if (ei.pfnDeferredFillIn) ei.pfnDeferredFillIn(&ei);
            SCODE code = ei.scode ? ei.scode : E_FAIL;
            // The texts are copied out because the BSTRs in ei are given up on the next line. An
            // empty source or description is replaced by this class's own source name or the usual
            // text for the code.
            std::u16string source(BstrView(ei.bstrSource)), text(BstrView(ei.bstrDescription));
            ClearExcepInfo(&ei);
            return RaiseError(code, source.empty() ? kErrorSource : source, text.empty() ? ErrorText(code) : text);
        }
        ClearExcepInfo(&ei);
        return FAILED(hr) ? Fail(hr) : S_OK;
    }

    HRESULT STDMETHODCALLTYPE IInitDone_Done() override
    {
        // The stored pointer is emptied before Release, so a call that comes back in during the
        // release finds no connection. A second Done does nothing. The pointer is per thread, so
        // Done has to run on the thread that called Init.
        if (IDispatch* host = t_hostObject) {
            t_hostObject = nullptr;
            host->Release();
        }
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE IInitDone_GetInfo(SAFEARRAY** pInfoItems) override
    {
        VARIANT* first = nullptr;
        HRESULT hr = ArrayElement(pInfoItems, 0, first);
        if (FAILED(hr)) return hr;
        VARIANT version;
        VariantInit(&version);
        version.vt = VT_BSTR;
        version.bstrVal = AllocBstr(u"2000");
        // Frees what the element held before it is overwritten. The plain copy below moves the
        // string into the array, so version is not cleared afterwards.
        VariantClear(first);
        *first = version;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE ILanguageExtender_RegisterExtensionAs(BSTR* strExtName) override
    {
        if (!strExtName) return Fail(E_POINTER);
        return SetText(strExtName, u"PDF417");
    }
    HRESULT STDMETHODCALLTYPE ILanguageExtender_GetNProps(LONG* lProps) override
    {
        if (!lProps) return Fail(E_POINTER);
        *lProps = LastProp;
        return S_OK;
    }
    // A name that is not found is no error: the number is -1 and the call succeeds. That is the
    // answer for every name here.
    HRESULT STDMETHODCALLTYPE ILanguageExtender_FindProp(BSTR, LONG* lPropNum) override
    {
        if (!lPropNum) return Fail(E_POINTER);
        *lPropNum = -1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ILanguageExtender_GetPropName(LONG, LONG, BSTR* strPropName) override
    {
        if (!strPropName) return Fail(E_POINTER);
        return SetText(strPropName, u"");
    }
    HRESULT STDMETHODCALLTYPE ILanguageExtender_GetPropVal(LONG, VARIANT* retVal) override { return SetNull(retVal); }
    HRESULT STDMETHODCALLTYPE ILanguageExtender_SetPropVal(LONG, VARIANT*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ILanguageExtender_IsPropReadable(LONG, LONG* retVal) override
    {
        if (!retVal) return Fail(E_POINTER);
        *retVal = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ILanguageExtender_IsPropWritable(LONG, LONG* retVal) override
    {
        if (!retVal) return Fail(E_POINTER);
        *retVal = -1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ILanguageExtender_GetNMethods(LONG* lMethods) override
    {
        if (!lMethods) return Fail(E_POINTER);
        *lMethods = LastMethod;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ILanguageExtender_FindMethod(BSTR strMethodName, LONG* lMethodNum) override
    {
        if (!lMethodNum) return Fail(E_POINTER);
        // The comparison is exact and case-sensitive: "create" gives -1. A null name reads as
        // empty text and gives -1 too.
        std::u16string_view name = BstrView(strMethodName);
        *lMethodNum = name == u"Create" || name == u"Создать" ? mPDF417 : -1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ILanguageExtender_GetMethodName(LONG lMethodNum, LONG MethAlias,
                                                              BSTR* strMethodName) override
    {
        if (!strMethodName) return Fail(E_POINTER);
        // The empty name is stored first, which makes it the answer for each number other than
        // mPDF417 and also frees the caller's old string.
        HRESULT hr = SetText(strMethodName, u"");
        if (FAILED(hr) || lMethodNum != mPDF417) return hr;
        // Through the object's own interface, as a caller of TermString would.
        _PDF417* self = this;
        Bstr pair(u"Create,Создать");
        BSTR name = nullptr;
        BSTR pairText = pair.Get();
        // TermString takes its arguments by address, so the alias goes into a local variable. 0
        // selects the English name, any other value the Russian one.
        LONG alias = MethAlias;
        hr = self->TermString(&pairText, &alias, &name);
        if (FAILED(hr)) {
            SysFreeString(name);
            return hr;
        }
        // Frees the empty string stored above; the caller then owns the one TermString allocated.
        SysFreeString(*strMethodName);
        *strMethodName = name;
        return S_OK;
    }
    // The three parameters are the elements CallAsFunc reads: 0 is the text, 1 the security level
    // and 2 the number of columns.
    HRESULT STDMETHODCALLTYPE ILanguageExtender_GetNParams(LONG lMethodNum, LONG* lMethodParams) override
    {
        if (!lMethodParams) return Fail(E_POINTER);
        *lMethodParams = lMethodNum == mPDF417 ? 3 : 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ILanguageExtender_GetParamDefValue(LONG, LONG, VARIANT* retVal) override
    {
        return SetNull(retVal);
    }
    HRESULT STDMETHODCALLTYPE ILanguageExtender_HasRetVal(LONG, LONG* boolRet) override
    {
        if (!boolRet) return Fail(E_POINTER);
        *boolRet = -1;
        return S_OK;
    }
    // Succeeds without encoding anything or reading the parameters; the encoded string is
    // available only through CallAsFunc.
    HRESULT STDMETHODCALLTYPE ILanguageExtender_CallAsProc(LONG, SAFEARRAY**) override { return S_OK; }

    HRESULT STDMETHODCALLTYPE ILanguageExtender_CallAsFunc(LONG lMethodNum, VARIANT* retVal,
                                                           SAFEARRAY** ParamVal) override
    {
        // Any other method number succeeds and leaves retVal untouched.
        if (lMethodNum != mPDF417) return S_OK;
        // Declared in this scope because text may point into it until the encoder has run.
        std::u16string storage;
        std::u16string_view text;
        HRESULT hr = ElementText(ParamVal, 0, storage, text);
        if (FAILED(hr)) return hr;
        std::int16_t securityLevel = 0, columns = 0, errorCode = 0;
        // The array is read in full before retVal is checked, so a bad parameter is reported ahead
        // of a missing result pointer.
        if (FAILED(hr = ElementInt16(ParamVal, 1, securityLevel))) return hr;
        if (FAILED(hr = ElementInt16(ParamVal, 2, columns))) return hr;
        if (!retVal) return Fail(E_POINTER);

        // Asked for on each call, so a changed registry setting takes effect with the next
        // encoding. An unsupported setting stops the call with its own message instead of falling
        // back to the default.
        const TextCodePage codePage = ConfiguredCodePage();
        if (!codePage.problem.empty()) return RaiseError(E_INVALIDARG, kErrorSource, codePage.problem);
        VARIANT result;
        VariantInit(&result);
        // Exceptions are turned into error codes here because they must not cross a COM interface.
        // std::bad_alloc derives from std::exception, so its handler has to stay ahead of the
        // general one.
        try {
            const std::u16string_view trimmed = TrimSpaces(text);
            std::u16string code =
                codePage.toBytes
                    ? EncodePdf417(trimmed, securityLevel, columns, errorCode,
                                   [&](std::u16string_view t) { return codePage.toBytes(t, codePage.codePage); })
                    : EncodePdf417(trimmed, securityLevel, columns, errorCode, codePage.codePage);
            result.bstrVal = AllocBstr(code);
            if (!result.bstrVal) return Fail(E_OUTOFMEMORY);
            // The type is set only after the allocation succeeded, so until then result counts as
            // empty.
            result.vt = VT_BSTR;
        } catch (const Pdf417Overflow&) {
            return Fail(DISP_E_OVERFLOW);
        } catch (const std::bad_alloc&) {
            return Fail(E_OUTOFMEMORY);
        } catch (const std::exception& e) {
            return RaiseError(E_FAIL, kErrorSource, FromUtf8(e.what()));
        }
        if (retVal->vt == (VT_BSTR | VT_BYREF) && retVal->pbstrVal) {
            // The caller's string variable takes the new string itself.
            SysFreeString(*retVal->pbstrVal);
            *retVal->pbstrVal = result.bstrVal;
            // Ownership of the string has passed to the caller's variable. Clearing result on this
            // path would free a string still in use.
            return S_OK;
        }
        hr = AssignThroughRef(retVal, result);
        // On this path result still owns its string, which is freed whether or not the assignment
        // worked.
        VariantClear(&result);
        return FAILED(hr) ? Fail(hr) : S_OK;
    }

    // ---- IInitDone ----
    HRESULT STDMETHODCALLTYPE Init(IDispatch* pConnection) override { return IInitDone_Init(pConnection); }
    HRESULT STDMETHODCALLTYPE Done() override { return IInitDone_Done(); }
    HRESULT STDMETHODCALLTYPE GetInfo(SAFEARRAY** pInfo) override { return IInitDone_GetInfo(pInfo); }

    // ---- ILanguageExtender ----
    HRESULT STDMETHODCALLTYPE RegisterExtensionAs(BSTR* name) override
    {
        return ILanguageExtender_RegisterExtensionAs(name);
    }
    HRESULT STDMETHODCALLTYPE GetNProps(LONG* n) override { return ILanguageExtender_GetNProps(n); }
    HRESULT STDMETHODCALLTYPE FindProp(BSTR name, LONG* n) override { return ILanguageExtender_FindProp(name, n); }
    HRESULT STDMETHODCALLTYPE GetPropName(LONG n, LONG alias, BSTR* name) override
    {
        return ILanguageExtender_GetPropName(n, alias, name);
    }
    HRESULT STDMETHODCALLTYPE GetPropVal(LONG n, VARIANT* v) override { return ILanguageExtender_GetPropVal(n, v); }
    HRESULT STDMETHODCALLTYPE SetPropVal(LONG n, VARIANT* v) override { return ILanguageExtender_SetPropVal(n, v); }
    HRESULT STDMETHODCALLTYPE IsPropReadable(LONG n, LONG* r) override
    {
        return ILanguageExtender_IsPropReadable(n, r);
    }
    HRESULT STDMETHODCALLTYPE IsPropWritable(LONG n, LONG* r) override
    {
        return ILanguageExtender_IsPropWritable(n, r);
    }
    HRESULT STDMETHODCALLTYPE GetNMethods(LONG* n) override { return ILanguageExtender_GetNMethods(n); }
    HRESULT STDMETHODCALLTYPE FindMethod(BSTR name, LONG* n) override { return ILanguageExtender_FindMethod(name, n); }
    HRESULT STDMETHODCALLTYPE GetMethodName(LONG n, LONG alias, BSTR* name) override
    {
        return ILanguageExtender_GetMethodName(n, alias, name);
    }
    HRESULT STDMETHODCALLTYPE GetNParams(LONG n, LONG* count) override
    {
        return ILanguageExtender_GetNParams(n, count);
    }
    HRESULT STDMETHODCALLTYPE GetParamDefValue(LONG n, LONG p, VARIANT* v) override
    {
        return ILanguageExtender_GetParamDefValue(n, p, v);
    }
    HRESULT STDMETHODCALLTYPE HasRetVal(LONG n, LONG* r) override { return ILanguageExtender_HasRetVal(n, r); }
    HRESULT STDMETHODCALLTYPE CallAsProc(LONG n, SAFEARRAY** p) override { return ILanguageExtender_CallAsProc(n, p); }
    HRESULT STDMETHODCALLTYPE CallAsFunc(LONG n, VARIANT* r, SAFEARRAY** p) override
    {
        return ILanguageExtender_CallAsFunc(n, r, p);
    }

    // ---- ISupportErrorInfo ----
    // Every failing member of these interfaces records its text before it returns.
    HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) override
    {
        // IUnknown and IDispatch answer S_FALSE, so a caller should rely on recorded error texts
        // only for the three interfaces named here.
        return riid == IID__PDF417 || riid == IID_IInitDone || riid == IID_ILanguageExtender ? S_OK : S_FALSE;
    }

private:
    // Private, so an object can end only through delete this in Release, not on the stack or by a
    // delete from outside.
    ~Pdf417Object() { --g_objects; }

    // Starts at 1, the reference of the creator; CreatePdf417Object gives it up once
    // QueryInterface has run.
    std::atomic<ULONG> refs_{1};
};

class Pdf417Factory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        // No AddRef is needed before handing out the pointer, since the factory's count is a
        // constant.
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *ppv = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The factory is a static object: references to it do not keep the library, locks do.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        // The object cannot become part of an outer one, so a request for aggregation is refused
        // before anything is created.
        if (outer) return CLASS_E_NOAGGREGATION;
        return CreatePdf417Object(riid, ppv);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override
    {
        // An unlock without a matching lock leaves the count at 0, so it cannot cancel out a
        // living object in OutstandingReferences.
        if (lock)
            ++g_locks;
        else if (g_locks > 0)
            --g_locks;
        return S_OK;
    }
};

Pdf417Factory g_factory;

}  // namespace

HRESULT CreatePdf417Object(const IID& riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    auto* object = new (std::nothrow) Pdf417Object;
    if (!object) return E_OUTOFMEMORY;
    // On success the count goes from 1 to 2, and Release brings it back to 1, the caller's
    // reference. If the interface is refused, Release takes it from 1 to 0 and deletes the object,
    // so both outcomes need the same line.
    HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
}

HRESULT GetPdf417ClassFactory(const IID& riid, void** ppv) { return g_factory.QueryInterface(riid, ppv); }

// Zero means no living object and no server lock. Pointers to the factory are not counted, so a
// caller that needs the library to stay loaded for them has to use LockServer.
long OutstandingReferences() { return g_objects + g_locks; }

}  // namespace glyphcoder
