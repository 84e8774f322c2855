/*
 * Builds an IDispatch object from a list of named callables, so that late-bound callers can look a
 * method up by name and run it by number. GetIDsOfNames turns a name into its list position plus
 * one, and Invoke turns that number back into the position and runs the callable. Create copies
 * the builder's list and the object does not change its copy, so an id stays valid for the
 * object's lifetime. The object starts with one reference, which belongs to the caller of Create,
 * and the final Release deletes it.
 */
#include "automation/simpledispatch.h"

#include <atomic>

#include "automation/errorinfo.h"

namespace automation {

namespace {

// Folds only A to Z; other characters must match exactly. Both strings must also end together:
// "Run" against "Runs" leaves the loop with i at 3 and b[3] still set, so the result is false.
bool SameName(std::u16string_view a, const OLECHAR* b)
{
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
        if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y - u'A' + u'a');
        if (x != y) return false;
    }
    return i == a.size() && !b[i];
}

class SimpleDispatch final : public IDispatch {
public:
    explicit SimpleDispatch(std::vector<std::pair<std::u16string, SimpleMethod>> methods) : methods_(std::move(methods))
    {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDispatch) {
            *ppv = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        ULONG n = --refs_;
        if (n == 0) delete this;
        return n;
    }
    HRESULT GetTypeInfoCount(UINT* n) override
    {
        if (!n) return E_POINTER;
        *n = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** p) override
    {
        if (p) *p = nullptr;
        return DISP_E_BADINDEX;
    }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        if (!names || !ids) return E_INVALIDARG;
        // Preset so that the failing returns below leave no id unset.
        for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
        if (count == 0) return S_OK;
        for (std::size_t k = 0; k < methods_.size(); ++k)
            if (SameName(methods_[k].first, names[0])) {
                ids[0] = static_cast<DISPID>(k + 1);
                // Names after the first are argument names, which Invoke does not accept; ids[0]
                // is still filled in.
                return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
            }
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* ei,
                   UINT*) override
    {
        if (id < 1 || static_cast<std::size_t>(id) > methods_.size() ||
            !(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)))
            return DISP_E_MEMBERNOTFOUND;
        if (!params) return E_INVALIDARG;
        if (params->cNamedArgs) return DISP_E_NONAMEDARGS;
        std::vector<VARIANT*> args(params->cArgs);
        // rgvarg holds the arguments last first: for f(a, b), args[0] points at rgvarg[1], which
        // is a.
        for (UINT i = 0; i < params->cArgs; ++i) args[i] = &params->rgvarg[params->cArgs - 1 - i];
        // Drops an older record, which would otherwise be taken below as this call's error.
        ClearErrorInfo();
        HRESULT hr = methods_[static_cast<std::size_t>(id - 1)].second(args, result);
        if (FAILED(hr)) {
            ErrorRecord rec;
            if (!TakeErrorInfo(rec)) rec = ErrorRecord{hr, {}, ErrorText(hr)};
            if (ei) FillExcepInfo(ei, rec);
            return DISP_E_EXCEPTION;
        }
        return hr;
    }

private:
    ~SimpleDispatch() = default;
    // Starts at one, so Create needs no AddRef.
    std::atomic<ULONG> refs_{1};
    std::vector<std::pair<std::u16string, SimpleMethod>> methods_;
};

}  // namespace

SimpleDispatchBuilder& SimpleDispatchBuilder::Method(std::u16string name, SimpleMethod body)
{
    methods_.emplace_back(std::move(name), std::move(body));
    return *this;
}

IDispatch* SimpleDispatchBuilder::Create() const { return new SimpleDispatch(methods_); }

}  // namespace automation
