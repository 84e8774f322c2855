#pragma once
// The application's call of the encoding component, exactly as the application makes it: through
// the automation layer, by programmatic identifier, never by linking the component.

#include "automation/com.h"

#include <string>
#include <string_view>

namespace bridge {

// The application initialises the layer on its thread at start (CoInitialize(nullptr)) and
// uninitialises it at exit (CoUninitialize()), both from automation/com.h.

enum class EncoderCallOutcome { Ok, NotCreated, CallFailed };

struct EncoderCallResult {
    EncoderCallOutcome outcome;
    automation::HRESULT hr;     // S_OK, or the failure of creation / lookup / invocation
    std::u16string codeString;  // empty unless Ok (and empty also when the encoder refused)
};

// Creates kEncoderProgId for IDispatch, looks up kEncoderMember, invokes it as a method with
// VT_I1 0, VT_BSTR|VT_BYREF to an empty string and VT_ARRAY|VT_VARIANT|VT_BYREF to a 0..2 array
// [text, VT_I1 -1, VT_I1 5]. The object, the array and the strings are held by guards, so each is
// released on every path. NotCreated: creation failed; CallFailed: the lookup or the invocation
// failed.
EncoderCallResult CallEncoderComponent(std::u16string_view text);

// The component registers its class as "AddIn.PDF417"; the application asks for "Addin.PDF417",
// the spelling its users' scripts and settings have always carried. Both name the same class:
// programmatic identifiers, like every registry key, are matched without regard to case.
inline constexpr const char16_t* kEncoderProgId = u"Addin.PDF417";
inline constexpr const char16_t* kEncoderMember = u"ILanguageExtender_CallAsFunc";

}  // namespace bridge
