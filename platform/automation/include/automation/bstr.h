// BSTR: a length-prefixed UTF-16 string. The 32-bit byte count sits just before the characters,
// a terminating NUL just after them; a null BSTR is the empty string. Strings that cross an
// interface are allocated and freed only by these functions, so that one side can free what the
// other allocated.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "hresult.h"

namespace automation {

using OLECHAR = char16_t;
using BSTR = OLECHAR*;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;

BSTR SysAllocString(LPCOLESTR text);  // null for a null text
// len characters from text; with a null text the characters are left zeroed for the caller to fill.
BSTR SysAllocStringLen(LPCOLESTR text, UINT len);
void SysFreeString(BSTR s);
// Replaces *s with a copy of text (len characters); false when memory runs out.
bool SysReAllocStringLen(BSTR* s, LPCOLESTR text, UINT len);
UINT SysStringLen(BSTR s);
UINT SysStringByteLen(BSTR s);

// Convenience for C++ callers.
BSTR AllocBstr(std::u16string_view text);
inline std::u16string_view BstrView(BSTR s) { return {s ? s : u"", SysStringLen(s)}; }

// Owns one BSTR.
class Bstr {
public:
    Bstr() = default;
    explicit Bstr(std::u16string_view text) : s_(AllocBstr(text)) {}
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    Bstr(Bstr&& o) noexcept : s_(o.s_) { o.s_ = nullptr; }
    Bstr& operator=(Bstr&& o) noexcept
    {
        if (this != &o) {
            SysFreeString(s_);
            s_ = o.s_;
            o.s_ = nullptr;
        }
        return *this;
    }
    ~Bstr() { SysFreeString(s_); }

    BSTR Get() const { return s_; }
    BSTR* Out()
    {
        SysFreeString(s_);
        s_ = nullptr;
        return &s_;
    }  // for an out parameter
    // Hands the string over to the caller, who frees it; named apart from COM's Release, which
    // would free it.
    BSTR Detach()
    {
        BSTR s = s_;
        s_ = nullptr;
        return s;
    }
    std::u16string_view View() const { return BstrView(s_); }
    std::u16string Str() const { return std::u16string(View()); }

private:
    BSTR s_ = nullptr;
};

// UTF-8 <-> UTF-16 for tools, messages and the registry. Ill-formed input becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);

}  // namespace automation
