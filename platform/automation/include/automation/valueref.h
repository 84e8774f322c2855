// Inside the layer: moving values into the variables that by-reference VARIANTs point to.
#pragma once

#include "variant.h"

namespace automation::detail {

// Moves owned, a value whose type is refVt without VT_BYREF, into the variable at ref, freeing
// what that variable held. owned is left VT_EMPTY.
void StoreIntoRef(VARTYPE refVt, void* ref, VARIANT& owned);

}  // namespace automation::detail
