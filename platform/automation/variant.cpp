/*
 * Implements the value types that cross an interface: VARIANT, SAFEARRAY and the clearing of
 * EXCEPINFO. Variants and arrays call each other, since a variant may own an array whose elements
 * are variants, so copying and clearing recurse through both halves. An owned value is copied
 * deeply for strings and arrays and by reference count for interfaces, while a by-reference
 * variant owns nothing. Array access goes through one function that turns indices into an element
 * address, and a lock count keeps an array from being destroyed while in use.
 */
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "automation/interfaces.h"
#include "automation/variant.h"

namespace automation {

// ---- VARIANT ---------------------------------------------------------------------------------

void VariantInit(VARIANT* v)
{
    if (!v) return;
    std::memset(static_cast<void*>(v), 0, sizeof(VARIANT));
    v->vt = VT_EMPTY;
}

// Frees what the variant owns according to its type and leaves it VT_EMPTY. A by-reference variant
// is reset without touching its target. The variant must be initialised, because its type decides
// what is freed.
HRESULT VariantClear(VARIANT* v)
{
    if (!v) return E_INVALIDARG;
    if (!(v->vt & VT_BYREF)) {
        if (v->vt & VT_ARRAY) {
            if (v->parray) {
                HRESULT hr = SafeArrayDestroy(v->parray);
                // A locked array cannot be destroyed; the variant is left unchanged and still
                // holds it.
                if (FAILED(hr)) return hr;
            }
        } else {
            switch (v->vt) {
            case VT_BSTR: SysFreeString(v->bstrVal); break;
            case VT_DISPATCH:
                if (v->pdispVal) v->pdispVal->Release();
                break;
            case VT_UNKNOWN:
                if (v->punkVal) v->punkVal->Release();
                break;
            default: break;
            }
        }
    }
    // Zeroing also drops the freed pointer, so clearing the same variant again does nothing
    // harmful.
    VariantInit(v);
    return S_OK;
}

namespace {
// Copies src (not by reference) into a fresh variant.
HRESULT CopyValue(VARIANT& out, const VARIANT& src)
{
    VariantInit(&out);
    // The reference itself is copied, so both variants then point to the same target.
    if (src.vt & VT_BYREF) {
        out = src;
        return S_OK;
    }
    if (src.vt & VT_ARRAY) {
        SAFEARRAY* copy = nullptr;
        if (src.parray) {
            HRESULT hr = SafeArrayCopy(src.parray, &copy);
            if (FAILED(hr)) return hr;
        }
        out.vt = src.vt;
        out.parray = copy;
        return S_OK;
    }
    switch (src.vt) {
    case VT_BSTR:
        out.vt = VT_BSTR;
        // A null BSTR counts as an empty string and stays null in the copy instead of being
        // reported as lack of memory.
        if (src.bstrVal) {
            out.bstrVal = SysAllocStringLen(src.bstrVal, SysStringLen(src.bstrVal));
            if (!out.bstrVal) {
                out.vt = VT_EMPTY;
                return E_OUTOFMEMORY;
            }
        }
        return S_OK;
    case VT_DISPATCH:
    case VT_UNKNOWN:
        out = src;
        // Both interface types share this slot of the union, so one AddRef serves either; the copy
        // holds its own reference.
        if (src.punkVal) src.punkVal->AddRef();
        return S_OK;
    default: out = src; return S_OK;
    }
}
}  // namespace

// Copies into a local before clearing dst. A failed copy therefore leaves dst as it was, and src
// may even lie inside an array that dst owns.
HRESULT VariantCopy(VARIANT* dst, const VARIANT* src)
{
    if (!dst || !src) return E_INVALIDARG;
    if (dst == src) return S_OK;
    VARIANT copy;
    HRESULT hr = CopyValue(copy, *src);
    if (FAILED(hr)) return hr;
    VariantClear(dst);
    *dst = copy;
    return S_OK;
}

// Like VariantCopy, but follows one level of reference, so dst ends up holding the value and not a
// pointer to it.
HRESULT VariantCopyInd(VARIANT* dst, const VARIANT* src)
{
    if (!dst || !src) return E_INVALIDARG;
    if (!(src->vt & VT_BYREF)) return VariantCopy(dst, src);
    if (!src->byref) return E_INVALIDARG;
    VARTYPE base = static_cast<VARTYPE>(src->vt & ~VT_BYREF);
    if (base == VT_VARIANT) {
        // Only one level is followed; a reference to another reference is refused.
        if (src->pvarVal->vt & VT_BYREF) return E_INVALIDARG;
        return VariantCopy(dst, src->pvarVal);
    }
    VARIANT value;
    // This variant only borrows the referenced data. It must not be cleared, because VariantCopy
    // below makes the copy that dst owns.
    VariantInit(&value);
    value.vt = base;
    if (base & VT_ARRAY) {
        value.parray = *src->pparray;
    } else {
        switch (base) {
        case VT_I1:
        case VT_UI1: value.bVal = *src->pbVal; break;
        case VT_I2:
        case VT_UI2:
        case VT_BOOL: value.uiVal = *src->puiVal; break;
        case VT_I4:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
        case VT_ERROR:
        // Types of equal width share a case: the raw bits are moved through the union, so a float
        // keeps its exact pattern with no numeric conversion.
        case VT_R4: value.ulVal = *src->pulVal; break;
        case VT_I8:
        case VT_UI8:
        case VT_R8:
        case VT_DATE:
        case VT_CY: value.ullVal = *src->pullVal; break;
        case VT_BSTR: value.bstrVal = *src->pbstrVal; break;
        case VT_DISPATCH:
        case VT_UNKNOWN: value.punkVal = *src->ppunkVal; break;
        default: return DISP_E_BADVARTYPE;
        }
    }
    return VariantCopy(dst, &value);
}

// ---- SAFEARRAY -------------------------------------------------------------------------------

namespace {
// Zero marks a type that cannot be an array element, and SafeArrayCreate refuses it on that basis.
ULONG ElementSize(VARTYPE vt)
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
    case VT_DATE:
    case VT_CY: return 8;
    case VT_BSTR: return sizeof(BSTR);
    case VT_DISPATCH:
    case VT_UNKNOWN: return sizeof(void*);
    case VT_VARIANT: return sizeof(VARIANT);
    default: return 0;
    }
}

// Records the element kind for readers of the descriptor; the code here picks its copy and release
// paths by vt instead.
USHORT FeaturesOf(VARTYPE vt)
{
    switch (vt) {
    case VT_BSTR: return FADF_BSTR;
    case VT_DISPATCH: return FADF_DISPATCH;
    case VT_UNKNOWN: return FADF_UNKNOWN;
    case VT_VARIANT: return FADF_VARIANT;
    default: return 0;
    }
}

// The product over all dimensions, so a single empty dimension makes the whole count zero.
// SafeArrayCreate has already checked that it does not overflow.
std::size_t ElementCount(const SAFEARRAY* psa)
{
    std::size_t n = 1;
    for (USHORT i = 0; i < psa->cDims; ++i) n *= psa->rgsabound[i].cElements;
    return n;
}

// The struct already has room for one bound, so two dimensions add one more. cDims must be at
// least 1, or the subtraction wraps. Zeroed memory means no locks and no data yet.
SAFEARRAY* AllocDescriptor(UINT cDims)
{
    std::size_t size = sizeof(SAFEARRAY) + (cDims - 1) * sizeof(SAFEARRAYBOUND);
    auto* psa = static_cast<SAFEARRAY*>(std::calloc(1, size));
    if (psa) psa->cDims = static_cast<USHORT>(cDims);
    return psa;
}

// Releases what the elements own but not the block that holds them, which is left to the caller.
// Plain numeric types need no work.
void DestroyElements(SAFEARRAY* psa)
{
    if (!psa->pvData) return;
    std::size_t n = ElementCount(psa);
    switch (psa->vt) {
    case VT_VARIANT: {
        auto* v = static_cast<VARIANT*>(psa->pvData);
        for (std::size_t i = 0; i < n; ++i) VariantClear(&v[i]);
        break;
    }
    case VT_BSTR: {
        auto* s = static_cast<BSTR*>(psa->pvData);
        for (std::size_t i = 0; i < n; ++i) {
            SysFreeString(s[i]);
            s[i] = nullptr;
        }
        break;
    }
    case VT_DISPATCH:
    case VT_UNKNOWN: {
        auto* p = static_cast<IUnknown**>(psa->pvData);
        for (std::size_t i = 0; i < n; ++i)
            if (p[i]) {
                p[i]->Release();
                p[i] = nullptr;
            }
        break;
    }
    default: break;
    }
}
}  // namespace

// Returns null for bad arguments, for a size that overflows and for lack of memory alike. The
// bounds come in order from dimension 1.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, const SAFEARRAYBOUND* bounds)
{
    ULONG elemSize = ElementSize(vt);
    // The dimension count is stored in 16 bits, hence the upper limit.
    if (cDims == 0 || cDims > 0xFFFF || !bounds || elemSize == 0) return nullptr;
    std::size_t count = 1;
    for (UINT i = 0; i < cDims; ++i) {
        std::size_t n = bounds[i].cElements;
        // Dividing the limit avoids overflow in the check itself, and testing n first avoids
        // dividing by zero.
        if (n != 0 && count > std::numeric_limits<std::size_t>::max() / elemSize / n) return nullptr;
        count *= n;
    }
    SAFEARRAY* psa = AllocDescriptor(cDims);
    if (!psa) return nullptr;
    psa->vt = vt;
    psa->cbElements = elemSize;
    psa->fFeatures = FeaturesOf(vt);
    // Stored in reverse, so bounds {d1, d2} become {d2, d1}. This matches index arrays, which list
    // the rightmost dimension first.
    for (UINT i = 0; i < cDims; ++i) psa->rgsabound[cDims - 1 - i] = bounds[i];
    // An empty array keeps a null data pointer, and no index into it passes the range check.
    if (count > 0) {
        psa->pvData = std::calloc(count, elemSize);
        if (!psa->pvData) {
            std::free(psa);
            return nullptr;
        }
        if (vt == VT_VARIANT) {
            auto* v = static_cast<VARIANT*>(psa->pvData);
            for (std::size_t i = 0; i < count; ++i) VariantInit(&v[i]);
        }
    }
    return psa;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements)
{
    SAFEARRAYBOUND b{cElements, lLbound};
    return SafeArrayCreate(vt, 1, &b);
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa)
{
    if (!psa) return S_OK;
    // Refusing here protects code that still holds a pointer from SafeArrayAccessData.
    if (psa->cLocks > 0) return DISP_E_ARRAYISLOCKED;
    // Must come before the block is freed, as it reads the strings and interface pointers stored
    // there.
    DestroyElements(psa);
    std::free(psa->pvData);
    std::free(psa);
    return S_OK;
}

UINT SafeArrayGetDim(const SAFEARRAY* psa) { return psa ? psa->cDims : 0; }
UINT SafeArrayGetElemsize(const SAFEARRAY* psa) { return psa ? psa->cbElements : 0; }

HRESULT SafeArrayGetVartype(const SAFEARRAY* psa, VARTYPE* vt)
{
    if (!psa || !vt) return E_INVALIDARG;
    *vt = psa->vt;
    return S_OK;
}

HRESULT SafeArrayGetLBound(const SAFEARRAY* psa, UINT nDim, LONG* lbound)
{
    if (!psa || !lbound) return E_INVALIDARG;
    // Dimensions count from 1 and are stored in reverse: of two, dimension 1 is rgsabound[1] and
    // dimension 2 is rgsabound[0].
    if (nDim < 1 || nDim > psa->cDims) return DISP_E_BADINDEX;
    *lbound = psa->rgsabound[psa->cDims - nDim].lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(const SAFEARRAY* psa, UINT nDim, LONG* ubound)
{
    if (!psa || !ubound) return E_INVALIDARG;
    if (nDim < 1 || nDim > psa->cDims) return DISP_E_BADINDEX;
    // For bound {2, -1} the result is -1+2-1 = 0. The sum is done in 64 bits because a negative
    // lower bound mixed with an unsigned count would go wrong in 32. An empty dimension gives one
    // less than its lower bound.
    const SAFEARRAYBOUND& b = psa->rgsabound[psa->cDims - nDim];
    *ubound = static_cast<LONG>(static_cast<std::int64_t>(b.lLbound) + b.cElements - 1);
    return S_OK;
}

// Gives the address of the element in place, not a copy, and takes no lock; it is valid as long as
// the array is.
HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, const LONG* indices, void** ppv)
{
    if (!psa || !indices || !ppv) return E_INVALIDARG;
    // The leftmost dimension (the last of rgsabound) varies fastest.
    std::size_t offset = 0;
    std::size_t stride = 1;
    // Example with dimension 1 as 1..3, dimension 2 as -1..0 and indices {0, 3}: k=1 gives 3-1 = 2
    // with stride 1, then k=0 gives 0+1 = 1 with stride 3, so the offset is 5, the last of six
    // elements. k is signed so that the loop can end below zero.
    for (int k = psa->cDims - 1; k >= 0; --k) {
        const SAFEARRAYBOUND& b = psa->rgsabound[k];
        std::int64_t rel = static_cast<std::int64_t>(indices[k]) - b.lLbound;
        // An empty dimension rejects every index, so a null data pointer is not used for an
        // address.
        if (rel < 0 || rel >= static_cast<std::int64_t>(b.cElements)) return DISP_E_BADINDEX;
        offset += static_cast<std::size_t>(rel) * stride;
        stride *= b.cElements;
    }
    *ppv = static_cast<char*>(psa->pvData) + offset * psa->cbElements;
    return S_OK;
}

// Hands out a copy that the caller owns: a new string, an added reference or a deep VARIANT copy.
// Earlier contents of pv are overwritten without being freed.
HRESULT SafeArrayGetElement(SAFEARRAY* psa, const LONG* indices, void* pv)
{
    if (!pv) return E_INVALIDARG;
    void* elem;
    HRESULT hr = SafeArrayPtrOfIndex(psa, indices, &elem);
    if (FAILED(hr)) return hr;
    switch (psa->vt) {
    case VT_VARIANT:
        // pv may be uninitialised memory, and VariantCopy would otherwise try to free whatever it
        // seems to hold.
        VariantInit(static_cast<VARIANT*>(pv));
        return VariantCopy(static_cast<VARIANT*>(pv), static_cast<VARIANT*>(elem));
    case VT_BSTR: {
        BSTR s = *static_cast<BSTR*>(elem);
        BSTR copy = s ? SysAllocStringLen(s, SysStringLen(s)) : nullptr;
        if (s && !copy) return E_OUTOFMEMORY;
        *static_cast<BSTR*>(pv) = copy;
        return S_OK;
    }
    case VT_DISPATCH:
    case VT_UNKNOWN: {
        IUnknown* p = *static_cast<IUnknown**>(elem);
        if (p) p->AddRef();
        *static_cast<IUnknown**>(pv) = p;
        return S_OK;
    }
    default: std::memcpy(pv, elem, psa->cbElements); return S_OK;
    }
}

// Stores a copy, so the caller keeps ownership of what it passed. The element's former value is
// released.
HRESULT SafeArrayPutElement(SAFEARRAY* psa, const LONG* indices, const void* pv)
{
    void* elem;
    HRESULT hr = SafeArrayPtrOfIndex(psa, indices, &elem);
    if (FAILED(hr)) return hr;
    switch (psa->vt) {
    case VT_VARIANT:
        if (!pv) return E_INVALIDARG;
        return VariantCopy(static_cast<VARIANT*>(elem), static_cast<const VARIANT*>(pv));
    case VT_BSTR: {
        // As on the platform, pv is the BSTR itself.
        auto s = static_cast<BSTR>(const_cast<void*>(pv));
        BSTR copy = s ? SysAllocStringLen(s, SysStringLen(s)) : nullptr;
        if (s && !copy) return E_OUTOFMEMORY;
        // The old string is freed after the copy has succeeded, so running out of memory leaves
        // the element intact and storing an element's own string works.
        SysFreeString(*static_cast<BSTR*>(elem));
        *static_cast<BSTR*>(elem) = copy;
        return S_OK;
    }
    case VT_DISPATCH:
    case VT_UNKNOWN: {
        auto* p = static_cast<IUnknown*>(const_cast<void*>(pv));
        // The new reference is taken before the old one is dropped; otherwise storing the same
        // object again could destroy it in between.
        if (p) p->AddRef();
        IUnknown*& slot = *static_cast<IUnknown**>(elem);
        if (slot) slot->Release();
        slot = p;
        return S_OK;
    }
    default:
        if (!pv) return E_INVALIDARG;
        std::memcpy(elem, pv, psa->cbElements);
        return S_OK;
    }
}

HRESULT SafeArrayLock(SAFEARRAY* psa)
{
    if (!psa) return E_INVALIDARG;
    // Locks are counted and do not block other threads: each one needs its own unlock before the
    // array can be destroyed.
    ++psa->cLocks;
    return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* psa)
{
    if (!psa) return E_INVALIDARG;
    if (psa->cLocks == 0) return E_UNEXPECTED;
    --psa->cLocks;
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppv)
{
    if (!psa || !ppv) return E_INVALIDARG;
    // The pointer stays usable while this lock is held, so each successful call needs a matching
    // SafeArrayUnaccessData. For an empty array the pointer is null.
    ++psa->cLocks;
    *ppv = psa->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) { return SafeArrayUnlock(psa); }

HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** out)
{
    if (!psa || !out) return E_INVALIDARG;
    *out = nullptr;
    // The new descriptor starts with no locks even when the source is locked, which also lets the
    // error paths below destroy it.
    SAFEARRAY* copy = AllocDescriptor(psa->cDims);
    if (!copy) return E_OUTOFMEMORY;
    copy->vt = psa->vt;
    copy->cbElements = psa->cbElements;
    // These flags describe an array living on the stack or in static storage, while the copy is on
    // the heap.
    copy->fFeatures = static_cast<USHORT>(psa->fFeatures & ~(FADF_AUTO | FADF_STATIC));
    // The source is already in stored order, so the bounds are copied straight across, unlike in
    // SafeArrayCreate.
    for (USHORT i = 0; i < psa->cDims; ++i) copy->rgsabound[i] = psa->rgsabound[i];
    std::size_t n = ElementCount(psa);
    if (n > 0 && psa->pvData) {
        copy->pvData = std::calloc(n, psa->cbElements);
        if (!copy->pvData) {
            std::free(copy);
            return E_OUTOFMEMORY;
        }
        switch (psa->vt) {
        case VT_VARIANT: {
            auto* from = static_cast<const VARIANT*>(psa->pvData);
            auto* to = static_cast<VARIANT*>(copy->pvData);
            for (std::size_t i = 0; i < n; ++i) {
                VariantInit(&to[i]);
                HRESULT hr = VariantCopy(&to[i], &from[i]);
                if (FAILED(hr)) {
                    // Elements not reached yet are still zero from calloc, so the partial copy can
                    // be destroyed like a complete one.
                    SafeArrayDestroy(copy);
                    return hr;
                }
            }
            break;
        }
        case VT_BSTR: {
            auto* from = static_cast<BSTR*>(psa->pvData);
            auto* to = static_cast<BSTR*>(copy->pvData);
            for (std::size_t i = 0; i < n; ++i) {
                // Null strings stay null, so a null from the allocation below can only mean lack
                // of memory.
                if (!from[i]) continue;
                to[i] = SysAllocStringLen(from[i], SysStringLen(from[i]));
                if (!to[i]) {
                    SafeArrayDestroy(copy);
                    return E_OUTOFMEMORY;
                }
            }
            break;
        }
        case VT_DISPATCH:
        case VT_UNKNOWN: {
            auto* from = static_cast<IUnknown**>(psa->pvData);
            auto* to = static_cast<IUnknown**>(copy->pvData);
            // Interface elements are shared, not cloned: each non-null pointer gains one reference
            // for the copy.
            for (std::size_t i = 0; i < n; ++i)
                if ((to[i] = from[i])) to[i]->AddRef();
            break;
        }
        default: std::memcpy(copy->pvData, psa->pvData, n * psa->cbElements); break;
        }
    }
    *out = copy;
    return S_OK;
}

// ---- EXCEPINFO ----------------------------------------------------------------------------------

void ClearExcepInfo(EXCEPINFO* ei)
{
    if (!ei) return;
    SysFreeString(ei->bstrSource);
    SysFreeString(ei->bstrDescription);
    SysFreeString(ei->bstrHelpFile);
    // Zeroing after the three strings are freed makes a repeated call harmless. The structure
    // itself belongs to the caller and is not freed.
    std::memset(static_cast<void*>(ei), 0, sizeof(EXCEPINFO));
}

}  // namespace automation
