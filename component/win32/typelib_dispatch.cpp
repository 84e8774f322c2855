// IDispatch of the class through its type library, the system's way: the library is read from
// this DLL's own TYPELIB resource, so it answers also before (or without) registration.
#include <vector>

#include "dispatch.h"
#include "module.h"

namespace glyphcoder {

namespace {

// The vtable half of the dual interface _PDF417, loaded once per process and kept: the type
// information belongs to oleaut32, which outlives this DLL.
ITypeInfo* LoadClassTypeInfo()
{
    const std::wstring path = ThisModulePath();
    ITypeLib* lib = nullptr;
    if (path.empty() || FAILED(::LoadTypeLibEx(path.c_str(), REGKIND_NONE, &lib))) return nullptr;
    ITypeInfo* dual = nullptr;
    ITypeInfo* vtable = nullptr;
    if (SUCCEEDED(lib->GetTypeInfoOfGuid(IID__PDF417, &dual))) {
        HREFTYPE ref = 0;
        // For a dual interface, index -1 leads from the dispatch half to the vtable half.
        if (SUCCEEDED(dual->GetRefTypeOfImplType(static_cast<UINT>(-1), &ref))) dual->GetRefTypeInfo(ref, &vtable);
        dual->Release();
    }
    lib->Release();
    return vtable;
}

ITypeInfo* ClassTypeInfo()
{
    static ITypeInfo* volatile cached = nullptr;
    if (ITypeInfo* info = cached) return info;
    ITypeInfo* info = LoadClassTypeInfo();
    if (!info) return nullptr;
    if (::InterlockedCompareExchangePointer(reinterpret_cast<void* volatile*>(&cached), info, nullptr) != nullptr) {
        info->Release();
    }
    return cached;
}

// Script languages pass a variable by reference as a reference to the variable's VARIANT
// (VT_VARIANT | VT_BYREF) and a constant by value, whatever type the member declares; the
// system's dispatch wants an exact reference (VT_BSTR | VT_BYREF for a BSTR*, VT_ARRAY |
// VT_VARIANT | VT_BYREF for a SAFEARRAY(VARIANT)*) and refuses the rest as a type mismatch.
// This turns such arguments into exact references, as late binding does for its callers: into
// the caller's variable itself where it already holds the declared type, else into a converted
// copy whose value goes back into the variable, converted to its type, when the call succeeds.
class ByRefArguments {
public:
    ByRefArguments() = default;
    ByRefArguments(const ByRefArguments&) = delete;
    ByRefArguments& operator=(const ByRefArguments&) = delete;
    ~ByRefArguments()
    {
        for (Copy& c : copies_) ::VariantClear(&c.value);
    }

    HRESULT Adapt(ITypeInfo* t, DISPID id, DISPPARAMS* in, DISPPARAMS& out, UINT* argErr)
    {
        if (!in) return E_INVALIDARG;
        out = *in;
        if (in->cNamedArgs != 0 || in->cArgs == 0) return S_OK;
        std::vector<VARTYPE> declared;
        if (!DeclaredByRefTypes(t, id, declared) || declared.size() < in->cArgs) return S_OK;

        args_.assign(in->rgvarg, in->rgvarg + in->cArgs);
        copies_.reserve(in->cArgs);
        for (UINT i = 0; i < in->cArgs; ++i) {
            VARIANT& arg = args_[in->cArgs - 1 - i];  // arguments come last first
            const VARTYPE want = declared[i];
            if (want == VT_EMPTY || want == VT_VARIANT || V_VT(&arg) == (want | VT_BYREF)) continue;
            VARIANT* variable = nullptr;  // the caller's variable, when arg refers to one
            if (V_VT(&arg) == (VT_VARIANT | VT_BYREF)) {
                variable = V_VARIANTREF(&arg);
                if (V_VT(variable) == want) {
                    V_VT(&arg) = want | VT_BYREF;
                    V_BYREF(&arg) = &V_BYREF(variable);  // the union's storage of the value
                    continue;
                }
                if (V_VT(variable) == (want | VT_BYREF)) {
                    arg = *variable;
                    continue;
                }
            } else if (V_VT(&arg) & VT_BYREF) {
                continue;  // a typed reference of another type: the system converts or refuses
            }
            copies_.push_back({});
            Copy& c = copies_.back();
            ::VariantInit(&c.value);
            c.variable = variable;
            const VARIANT& source = variable ? *variable : arg;
            HRESULT hr = want == (VT_ARRAY | VT_VARIANT)
                             ? (V_VT(&source) == want ? ::VariantCopy(&c.value, const_cast<VARIANT*>(&source))
                                                      : DISP_E_TYPEMISMATCH)
                             : ::VariantChangeType(&c.value, const_cast<VARIANT*>(&source), 0, want);
            if (FAILED(hr)) {
                if (argErr) *argErr = in->cArgs - 1 - i;
                return hr == DISP_E_OVERFLOW ? hr : DISP_E_TYPEMISMATCH;
            }
            V_VT(&arg) = want | VT_BYREF;
            V_BYREF(&arg) = &V_BYREF(&c.value);
        }
        out.rgvarg = args_.data();
        return S_OK;
    }

    // Copies of a caller's variable go back into it.
    void WriteBack()
    {
        for (Copy& c : copies_) {
            if (!c.variable) continue;
            VARIANT converted;
            ::VariantInit(&converted);
            const VARTYPE type = V_VT(c.variable);
            if (type == VT_EMPTY || type == VT_NULL || FAILED(::VariantChangeType(&converted, &c.value, 0, type))) {
                ::VariantCopy(&converted, &c.value);
            }
            ::VariantClear(c.variable);
            *c.variable = converted;
        }
    }

private:
    // The type each parameter of the member refers to (VT_EMPTY for a parameter by value).
    static bool DeclaredByRefTypes(ITypeInfo* t, DISPID id, std::vector<VARTYPE>& out)
    {
        TYPEATTR* ta = nullptr;
        if (FAILED(t->GetTypeAttr(&ta))) return false;
        const WORD count = ta->cFuncs;
        t->ReleaseTypeAttr(ta);
        for (WORD i = 0; i < count; ++i) {
            FUNCDESC* fd = nullptr;
            if (FAILED(t->GetFuncDesc(i, &fd))) continue;
            if (fd->memid == id) {
                for (SHORT p = 0; p < fd->cParams; ++p) {
                    const TYPEDESC& td = fd->lprgelemdescParam[p].tdesc;
                    VARTYPE vt = VT_EMPTY;
                    if (td.vt == VT_PTR && td.lptdesc) {
                        vt = td.lptdesc->vt;
                        if (vt == VT_SAFEARRAY) vt = VT_ARRAY | td.lptdesc->lptdesc->vt;
                    }
                    out.push_back(vt);
                }
                t->ReleaseFuncDesc(fd);
                return true;
            }
            t->ReleaseFuncDesc(fd);
        }
        return false;
    }

    struct Copy {
        VARIANT value;
        VARIANT* variable;
    };
    std::vector<VARIANT> args_;
    std::vector<Copy> copies_;
};

}  // namespace

HRESULT DispatchTypeInfoCount(UINT* count)
{
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
}

HRESULT DispatchTypeInfo(UINT index, LCID, ITypeInfo** info)
{
    if (!info) return E_POINTER;
    *info = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    ITypeInfo* t = ClassTypeInfo();
    if (!t) return TYPE_E_CANTLOADLIBRARY;
    t->AddRef();
    *info = t;
    return S_OK;
}

HRESULT DispatchIDsOfNames(LPOLESTR* names, UINT count, LCID, DISPID* ids)
{
    ITypeInfo* t = ClassTypeInfo();
    if (!t) return TYPE_E_CANTLOADLIBRARY;
    return ::DispGetIDsOfNames(t, names, count, ids);
}

HRESULT DispatchInvoke(_PDF417* object, DISPID id, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                       EXCEPINFO* excepInfo, UINT* argErr)
{
    ITypeInfo* t = ClassTypeInfo();
    if (!t) return TYPE_E_CANTLOADLIBRARY;
    ByRefArguments byRef;
    DISPPARAMS adapted{};
    HRESULT hr = byRef.Adapt(t, id, params, adapted, argErr);
    if (FAILED(hr)) return hr;
    // A member's failure reaches the caller as DISP_E_EXCEPTION with the error it recorded;
    // an older record of this thread must not stand in for it.
    ::SetErrorInfo(0, nullptr);
    hr = ::DispInvoke(object, t, id, flags, &adapted, result, excepInfo, argErr);
    if (SUCCEEDED(hr)) byRef.WriteBack();
    return hr;
}

}  // namespace glyphcoder
