// The application's call of the encoding component, exactly as the application makes it.
#pragma once

#include <string>
#include <string_view>

#include "com.h"

namespace automation {

// The application initialises the layer on its thread at start (CoInitialize(nullptr)) and
// uninitialises it at exit (CoUninitialize()), both from com.h.

enum class EncoderCallOutcome { Ok, NotCreated, CallFailed };

struct EncoderCallResult {
    EncoderCallOutcome outcome;
    HRESULT hr;                  // S_OK, or the failure of creation / lookup / invocation
    std::u16string codeString;   // empty unless Ok (and empty also when the encoder refused)
};

// Creates "Addin.PDF417" for IDispatch, looks up "ILanguageExtender_CallAsFunc", invokes it as a
// method with VT_I1 0, VT_BSTR|VT_BYREF to an empty string and VT_ARRAY|VT_VARIANT|VT_BYREF to a
// 0..2 array [text, VT_I1 -1, VT_I1 5], and releases the object, the array and the strings on
// every path. NotCreated: creation failed; CallFailed: the lookup or the invocation failed.
EncoderCallResult CallEncoderComponent(std::u16string_view text);

inline constexpr const char16_t* kEncoderProgId = u"Addin.PDF417";
inline constexpr const char16_t* kEncoderMember = u"ILanguageExtender_CallAsFunc";

}  // namespace automation
