// Per-thread error information: a failing member records its code and text here before it
// returns, and the dispatch layer hands them to the late-bound caller in EXCEPINFO.
#pragma once

#include <string>
#include <string_view>

#include "variant.h"

namespace automation {

struct ErrorRecord {
    SCODE scode = S_OK;
    std::u16string source;
    std::u16string description;
};

// Records the error and returns scode, so that a member can `return RaiseError(...)`.
HRESULT RaiseError(SCODE scode, std::u16string_view source, std::u16string_view description);
// Takes the thread's error record (and clears it); false when there is none.
bool TakeErrorInfo(ErrorRecord& out);
void ClearErrorInfo();

// Fills an EXCEPINFO (allocating its strings) from a record.
void FillExcepInfo(EXCEPINFO* ei, const ErrorRecord& rec);

// The usual English text of an error code ("Type mismatch", "Subscript out of range", ...), or
// an empty string when there is none.
std::u16string ErrorText(HRESULT hr);

}  // namespace automation
