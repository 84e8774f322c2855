/*
 * Serves late-bound calls from tables that describe an object's members. A caller first turns
 * names into ids, then invokes by id with arguments packed in DISPPARAMS. The invoke step maps the
 * arguments to parameters, prepares each in its declared type, runs one callback, and writes
 * converted values back through the caller's references. Prepared values live in per-call records
 * that the callback's arguments may point into, so these records are released only after the
 * callback and the write-back are done.
 */
#include "automation/typedispatch.h"

#include <algorithm>
#include <array>
#include <vector>

#include "automation/convert.h"
#include "automation/errorinfo.h"
#include "automation/valueref.h"

namespace automation {

namespace {

// Lowers ASCII and Russian capitals and leaves other characters as they are. For example U+0416
// becomes U+0436.
char16_t Fold(char16_t c)
{
    if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c - u'A' + u'a');
    if (c >= u'\x0410' && c <= u'\x042F') return static_cast<char16_t>(c + 0x20);  // Cyrillic
    // This letter sits outside the run above and its small form is 0x50 away, not 0x20.
    if (c == u'\x0401') return u'\x0451';
    return c;
}

std::size_t Length(const char16_t* s)
{
    std::size_t n = 0;
    while (s[n]) ++n;
    return n;
}

// Compared from the end: the members' names share long prefixes ("ILanguageExtender_").
bool SameName(std::u16string_view a, const OLECHAR* b, std::size_t bLength)
{
    // Unequal lengths settle most comparisons before a character is read, and make indexing both
    // strings by i valid.
    if (a.size() != bLength) return false;
    for (std::size_t i = bLength; i-- > 0;)
        if (a[i] != b[i] && Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

// Returns a pointer into the table itself, so DispInvoke can work out the member's position by
// subtraction.
const MemberDesc* FindMember(std::span<const MemberDesc> members, DISPID id)
{
    for (const MemberDesc& m : members)
        if (m.dispid == id) return &m;
    return nullptr;
}

// Everything prepared for one parameter, and what to do after the call.
struct Prepared {
    DispArg arg;
    VARIANT temp;                    // a converted or copied value the call works on (owned)
    VARIANT* writeBackTo = nullptr;  // the caller's by-reference argument to update
    // A local slot for an array passed by value; the callee gets its address and may replace the
    // pointer in it.
    SAFEARRAY* arrayCopy = nullptr;
    bool arrayByValue = false;
    Prepared() { VariantInit(&temp); }
};

// The VARIANT a by-reference VARIANT argument stands for, when it is one.
VARIANT* VariantTarget(VARIANT* arg) { return arg->vt == (VT_VARIANT | VT_BYREF) ? arg->pvarVal : nullptr; }

// Fills out.arg either with a direct pointer to the caller's storage, when the types match, or
// with a pointer into out.temp. Because of the second case the record must not move until the call
// is over. On failure the record may be half filled, and the caller still releases it.
HRESULT Prepare(const ParamDesc& p, VARIANT* arg, LCID lcid, Prepared& out)
{
    // This error value is how a caller marks an omitted argument, and no parameter here may be
    // omitted.
    if (arg->vt == VT_ERROR && arg->scode == DISP_E_PARAMNOTFOUND) return DISP_E_PARAMNOTOPTIONAL;
    // Checked first because the cases below follow the reference without looking again.
    if ((arg->vt & VT_BYREF) && !arg->byref) return E_POINTER;
    VARIANT* target = VariantTarget(arg);
    if (target && (target->vt & VT_BYREF)) target = nullptr;  // a reference to a reference

    switch (p.vt) {
    case VT_I4:
        if (!p.byRef) {
            HRESULT hr = VariantChangeTypeEx(&out.temp, arg, lcid, 0, VT_I4);
            // Read even when the conversion failed; DispInvoke then drops the value because hr
            // reports the failure.
            out.arg.i4 = out.temp.lVal;
            return hr;
        }
        // Same type on both sides: the callee writes straight into the caller's variable and no
        // write-back is needed.
        if (arg->vt == (VT_I4 | VT_BYREF)) {
            out.arg.pi4 = arg->plVal;
            return S_OK;
        }
        if (target && target->vt == VT_I4) {
            out.arg.pi4 = &target->lVal;
            return S_OK;
        }
        {
            HRESULT hr = VariantChangeTypeEx(&out.temp, arg, lcid, 0, VT_I4);
            if (FAILED(hr)) return hr;
            out.arg.pi4 = &out.temp.lVal;
            // Example: a VT_R8 reference given to a VT_I4 parameter. The callee works on the LONG
            // in temp, and WriteBack later turns it into a double again. For an argument passed by
            // value the change is dropped.
            if (arg->vt & VT_BYREF) out.writeBackTo = arg;
            return S_OK;
        }
    case VT_BSTR:
        if (!p.byRef) {
            if (arg->vt == VT_BSTR) {
                // Borrowed from the caller, not copied; temp stays empty, so Release does not free
                // the string.
                out.arg.bstr = arg->bstrVal;
                return S_OK;
            }
            if (arg->vt == (VT_BSTR | VT_BYREF)) {
                out.arg.bstr = *arg->pbstrVal;
                return S_OK;
            }
            HRESULT hr = VariantChangeTypeEx(&out.temp, arg, lcid, 0, VT_BSTR);
            out.arg.bstr = out.temp.bstrVal;
            return hr;
        }
        if (arg->vt == (VT_BSTR | VT_BYREF)) {
            out.arg.pbstr = arg->pbstrVal;
            return S_OK;
        }
        if (target && target->vt == VT_BSTR) {
            out.arg.pbstr = &target->bstrVal;
            return S_OK;
        }
        {
            HRESULT hr = VariantChangeTypeEx(&out.temp, arg, lcid, 0, VT_BSTR);
            if (FAILED(hr)) return hr;
            out.arg.pbstr = &out.temp.bstrVal;
            if (arg->vt & VT_BYREF) out.writeBackTo = arg;
            return S_OK;
        }
    case VT_DISPATCH: {
        // The flag keeps an object from being replaced by the value of its default property.
        HRESULT hr = VariantChangeTypeEx(&out.temp, arg, lcid, VARIANT_NOVALUEPROP, VT_DISPATCH);
        out.arg.disp = out.temp.pdispVal;
        return hr;
    }
    case VT_VARIANT:
        if (p.byRef && target) {
            out.arg.pvar = target;
            return S_OK;
        }
        if (p.byRef && (arg->vt & VT_BYREF)) {
            // The callee assigns through the reference the argument carries.
            out.temp = *arg;
            // The bitwise copy is of a by-reference VARIANT, which owns nothing, so clearing temp
            // later leaves the caller's data alone.
            out.arg.pvar = &out.temp;
            return S_OK;
        }
        // The callee gets a deep copy of its own; whatever it assigns there is discarded by
        // Release.
        out.arg.pvar = &out.temp;
        return VariantCopyInd(&out.temp, arg);
    case VT_ARRAY | VT_VARIANT: {
        constexpr VARTYPE kArray = VT_ARRAY | VT_VARIANT;
        if (arg->vt == (kArray | VT_BYREF)) {
            out.arg.pparray = arg->pparray;
            return S_OK;
        }
        if (target && target->vt == kArray) {
            out.arg.pparray = &target->parray;
            return S_OK;
        }
        // A reference to a reference: target was set to null above for this shape, so the inner
        // VARIANT is read from the argument again.
        if (arg->vt == VT_VARIANT + VT_BYREF && arg->pvarVal->vt == (kArray | VT_BYREF)) {
            out.arg.pparray = arg->pvarVal->pparray;
            return S_OK;
        }
        if (arg->vt == kArray) {
            // The elements are shared with the caller and only the pointer is local. If the callee
            // puts another array in the slot, Release destroys that one.
            out.arrayCopy = arg->parray;
            out.arrayByValue = true;
            out.arg.pparray = &out.arrayCopy;
            return S_OK;
        }
        return DISP_E_TYPEMISMATCH;
    }
    default: return DISP_E_BADVARTYPE;
    }
}

// Writes a converted copy back through the caller's reference, converted to the caller's type.
HRESULT WriteBack(const ParamDesc& p, Prepared& prep)
{
    VARIANT* arg = prep.writeBackTo;
    if (!arg) return S_OK;
    // Ownership moves from temp to value; resetting temp keeps Release from freeing the same data
    // twice.
    VARIANT value = prep.temp;  // the callee's latest value in the declared type
    VariantInit(&prep.temp);
    VARTYPE base = static_cast<VARTYPE>(arg->vt & ~VT_BYREF);
    // A VARIANT can hold a value of any type, so nothing is converted.
    if (base == VT_VARIANT) {
        detail::StoreIntoRef(arg->vt, arg->byref, value);
        return S_OK;
    }
    VARIANT converted;
    VariantInit(&converted);
    HRESULT hr = VariantChangeType(&converted, &value, 0, base);
    // Cleared before hr is tested, so the value is freed whether or not the conversion worked.
    VariantClear(&value);
    if (FAILED(hr)) return hr;
    detail::StoreIntoRef(arg->vt, arg->byref, converted);
    (void)p;
    return S_OK;
}

void Release(Prepared& prep, SAFEARRAY* original)
{
    VariantClear(&prep.temp);
    // An unchanged pointer is still the caller's array and must survive; a different one was put
    // there by the callee.
    if (prep.arrayByValue && prep.arrayCopy != original) SafeArrayDestroy(prep.arrayCopy);
}

}  // namespace

// The first name selects the member, and any further names are looked up among its parameters,
// whose ids are their zero-based positions. Those positions are what DispInvoke expects in
// rgdispidNamedArgs.
HRESULT DispGetIDsOfNames(std::span<const MemberDesc> members, LPOLESTR* names, UINT count, DISPID* ids)
{
    if (!names || !ids) return E_INVALIDARG;
    if (count == 0) return S_OK;
    if (!names[0]) return E_INVALIDARG;
    const MemberDesc* member = nullptr;
    const std::size_t length = Length(names[0]);
    for (const MemberDesc& m : members)
        if (SameName(m.name, names[0], length)) {
            member = &m;
            break;
        }
    if (!member) {
        for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    ids[0] = member->dispid;
    HRESULT hr = S_OK;
    for (UINT i = 1; i < count; ++i) {
        ids[i] = DISPID_UNKNOWN;
        const std::size_t len = names[i] ? Length(names[i]) : 0;
        for (std::size_t k = 0; k < member->params.size(); ++k)
            if (names[i] && SameName(member->params[k].name, names[i], len)) ids[i] = static_cast<DISPID>(k);
        // The search goes on after an unknown parameter name, so the ids of the remaining names
        // are still filled in.
        if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

HRESULT DispInvoke(std::span<const MemberDesc> members, void* object, DispCall call, DISPID dispid, LCID lcid,
                   WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr)
{
    const MemberDesc* m = FindMember(members, dispid);
    if (!m) return DISP_E_MEMBERNOTFOUND;
    // Every member is a method: a property access finds nothing.
    if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
    if (!params) return E_INVALIDARG;
    const UINT cArgs = params->cArgs;
    const UINT cNamed = params->cNamedArgs;
    const std::size_t nParams = m->params.size();
    // These checks come before any element is read, and the first also keeps cArgs - cNamed from
    // wrapping.
    if (cNamed > cArgs || (cArgs > 0 && !params->rgvarg) || (cNamed > 0 && !params->rgdispidNamedArgs))
        return E_INVALIDARG;
    if (cArgs > nParams) return DISP_E_BADPARAMCOUNT;

    // Which element of rgvarg (reversed, named ones first) feeds each parameter.
    // Members take few parameters: the working arrays live on the stack unless there are many.
    constexpr std::size_t kInline = 8;
    std::array<int, kInline> sourceLocal;
    std::array<Prepared, kInline> preparedLocal;
    std::array<DispArg, kInline> argsLocal;
    std::vector<int> sourceHeap;
    std::vector<Prepared> preparedHeap;
    std::vector<DispArg> argsHeap;
    // Sized once, before data() is taken: growing a vector later would invalidate the pointers to
    // its elements.
    if (nParams > kInline) {
        sourceHeap.resize(nParams);
        preparedHeap.resize(nParams);
        argsHeap.resize(nParams);
    }
    int* source = nParams > kInline ? sourceHeap.data() : sourceLocal.data();
    Prepared* prepared = nParams > kInline ? preparedHeap.data() : preparedLocal.data();
    DispArg* args = nParams > kInline ? argsHeap.data() : argsLocal.data();
    std::fill(source, source + nParams, -1);
    const UINT positional = cArgs - cNamed;
    // Positional arguments are stored last to first, after the named ones. With three arguments,
    // one of them named, parameter 0 comes from rgvarg[2], parameter 1 from rgvarg[1], and the
    // named one from rgvarg[0].
    for (UINT j = 0; j < positional; ++j) source[j] = static_cast<int>(cArgs - 1 - j);
    for (UINT k = 0; k < cNamed; ++k) {
        DISPID id = params->rgdispidNamedArgs[k];
        // Rejects negative ids, positions past the last parameter, and a parameter that already
        // has an argument.
        if (id < 0 || static_cast<std::size_t>(id) >= nParams || source[id] != -1) {
            if (argErr) *argErr = k;
            return DISP_E_PARAMNOTFOUND;
        }
        source[id] = static_cast<int>(k);
    }
    // Past this loop every source[j] is a valid index into rgvarg, which the code below relies on.
    for (std::size_t j = 0; j < nParams; ++j)
        if (source[j] == -1) return cNamed ? DISP_E_PARAMNOTOPTIONAL : DISP_E_BADPARAMCOUNT;

    // Can run after a partial preparation, since records not reached yet are empty. For a
    // by-reference array parray is not a real array pointer, but Release compares it only for
    // arrays passed by value.
    auto releaseAll = [&] {
        for (std::size_t j = 0; j < nParams; ++j)
            Release(prepared[j], params->rgvarg[source[j]].vt & VT_ARRAY ? params->rgvarg[source[j]].parray : nullptr);
    };
    for (std::size_t j = 0; j < nParams; ++j) {
        HRESULT hr = Prepare(m->params[j], &params->rgvarg[source[j]], lcid, prepared[j]);
        if (FAILED(hr)) {
            if (argErr) *argErr = static_cast<UINT>(source[j]);
            releaseAll();
            return hr;
        }
    }

    for (std::size_t j = 0; j < nParams; ++j) args[j] = prepared[j].arg;
    DispResult ret;
    // Drops any earlier error, so that a record found after a failure belongs to this call.
    ClearErrorInfo();
    // The callback receives the member's position in the table, not its dispatch id.
    HRESULT hr = call(object, static_cast<std::size_t>(m - members.data()), args, &ret);
    if (FAILED(hr)) {
        // On failure nothing is written back: converted by-reference values are released and the
        // caller's variables keep their contents.
        SysFreeString(ret.bstr);
        releaseAll();
        ErrorRecord rec;
        // Without a record from the member, one is built from the code and its standard text.
        if (!TakeErrorInfo(rec)) rec = ErrorRecord{hr, {}, ErrorText(hr)};
        if (excepInfo) FillExcepInfo(excepInfo, rec);
        return DISP_E_EXCEPTION;
    }
    HRESULT writeHr = S_OK;
    for (std::size_t j = 0; j < nParams; ++j) {
        HRESULT w = WriteBack(m->params[j], prepared[j]);
        // The first failure is the one reported, but the remaining parameters are still written
        // back.
        if (FAILED(w) && SUCCEEDED(writeHr)) {
            writeHr = w;
            if (argErr) *argErr = static_cast<UINT>(source[j]);
        }
    }
    releaseAll();
    if (result) {
        // The caller must pass an initialised VARIANT, because its old contents are freed here.
        VariantClear(result);
        if (m->result == VT_BSTR) {
            result->vt = VT_BSTR;
            result->bstrVal = ret.bstr;
            // The result owns the string now; the null keeps the SysFreeString below from freeing
            // it.
            ret.bstr = nullptr;
        }
    }
    SysFreeString(ret.bstr);
    return writeHr;
}

}  // namespace automation
