/*
 * Keeps at most one pending error record per thread: raising replaces it, and taking moves it out
 * and empties the slot, so a record is delivered once.
 */
#include "automation/errorinfo.h"

#include "automation/errortext.h"

#include <optional>

namespace automation {

namespace {
thread_local std::optional<ErrorRecord> t_error;
}

HRESULT RaiseError(SCODE scode, std::u16string_view source, std::u16string_view description)
{
    t_error = ErrorRecord{scode, std::u16string(source), std::u16string(description)};
    // Handing the code back lets a caller record and return in one statement.
    return scode;
}

bool TakeErrorInfo(ErrorRecord& out)
{
    if (!t_error) return false;
    out = std::move(*t_error);
    t_error.reset();
    return true;
}

void ClearErrorInfo() { t_error.reset(); }

void FillExcepInfo(EXCEPINFO* ei, const ErrorRecord& rec)
{
    if (!ei) return;
    ClearExcepInfo(ei);
    ei->scode = rec.scode;
    ei->bstrSource = AllocBstr(rec.source);
    // An empty description falls back to the text for the code; the temporary string lives until
    // AllocBstr returns.
    ei->bstrDescription = AllocBstr(rec.description.empty() ? ErrorText(rec.scode) : rec.description);
}

std::u16string ErrorText(HRESULT hr) { return std::u16string(detail::ErrorTextOf(hr)); }

}  // namespace automation
