// libFuzzer target over autoinvoke's argument syntax ("TYPE[@BOUNDS][&]:VALUE", arrays nested in
// brackets): the text a user or a script hands the tool on its command line.
//
// Input: the bytes of one argument. Beside the sanitizers, a run checks what the parser promises:
// an argument is read or refused with UsageError, nothing else escapes; a value read is a VARIANT
// the layer can copy and clear; an array is never deeper than the nesting limit allows.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "arguments.h"

using namespace automation;

namespace {

[[noreturn]] void Finding(const char* what, const std::string& input)
{
    std::fprintf(stderr, "FINDING: %s (%zu bytes)\n", what, input.size());
    std::abort();
}

// How deep arrays hold arrays within the value, counting every dimension as a level.
int Depth(const VARIANT& v)
{
    if (!(v.vt & VT_ARRAY) || !v.parray) return 0;
    SAFEARRAY* psa = v.parray;
    const int dims = static_cast<int>(SafeArrayGetDim(psa));
    int inner = 0;
    VARTYPE vt = VT_EMPTY;
    SafeArrayGetVartype(psa, &vt);
    std::size_t count = 1;
    for (UINT d = 1; d <= static_cast<UINT>(dims); ++d) {
        LONG lo = 0, hi = -1;
        SafeArrayGetLBound(psa, d, &lo);
        SafeArrayGetUBound(psa, d, &hi);
        count *= static_cast<std::size_t>(hi - lo + 1);
    }
    void* data = nullptr;
    if (vt == VT_VARIANT && SUCCEEDED(SafeArrayAccessData(psa, &data))) {
        for (std::size_t i = 0; i < count; ++i) {
            const int d = Depth(static_cast<const VARIANT*>(data)[i]);
            if (d > inner) inner = d;
        }
        SafeArrayUnaccessData(psa);
    }
    return dims + inner;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    autoinvoke::Argument a;
    try {
        autoinvoke::ParseArgument(text, a);
    } catch (const autoinvoke::UsageError&) {
        return 0;
    }
    if (Depth(a.variable) > autoinvoke::kMaxArrayNesting) Finding("an array deeper than the limit was read", text);
    Variant copy;
    if (FAILED(VariantCopy(&copy, &a.variable))) Finding("a value read cannot be copied", text);
    return 0;
}
