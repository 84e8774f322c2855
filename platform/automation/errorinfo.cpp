#include "automation/errorinfo.h"

#include <optional>

namespace automation {

namespace {
thread_local std::optional<ErrorRecord> t_error;
}

HRESULT RaiseError(SCODE scode, std::u16string_view source, std::u16string_view description) {
    t_error = ErrorRecord{scode, std::u16string(source), std::u16string(description)};
    return scode;
}

bool TakeErrorInfo(ErrorRecord& out) {
    if (!t_error) return false;
    out = std::move(*t_error);
    t_error.reset();
    return true;
}

void ClearErrorInfo() { t_error.reset(); }

void FillExcepInfo(EXCEPINFO* ei, const ErrorRecord& rec) {
    if (!ei) return;
    ClearExcepInfo(ei);
    ei->scode = rec.scode;
    ei->bstrSource = AllocBstr(rec.source);
    ei->bstrDescription =
        AllocBstr(rec.description.empty() ? ErrorText(rec.scode) : rec.description);
}

std::u16string ErrorText(HRESULT hr) {
    switch (hr) {
    case DISP_E_TYPEMISMATCH: return u"Type mismatch";
    case DISP_E_OVERFLOW: return u"Overflow";
    case DISP_E_BADINDEX: return u"Subscript out of range";
    case DISP_E_BADPARAMCOUNT: return u"Wrong number of arguments";
    case DISP_E_PARAMNOTFOUND: return u"Argument not optional";
    case DISP_E_MEMBERNOTFOUND: return u"Member not found";
    case DISP_E_UNKNOWNNAME: return u"Unknown name";
    case CTL_E_INVALIDUSEOFNULL: return u"Invalid use of Null";
    case CTL_E_OBJECTNOTSET: return u"Object variable not set";
    case CTL_E_OBJECTDOESNTSUPPORT: return u"Object doesn't support this property or method";
    case E_OUTOFMEMORY: return u"Out of memory";
    case E_INVALIDARG: return u"Invalid procedure call or argument";
    case E_POINTER: return u"Invalid pointer";
    case REGDB_E_CLASSNOTREG: return u"Class not registered";
    case CO_E_CLASSSTRING: return u"Invalid class string";
    default: return {};
    }
}

}  // namespace automation
