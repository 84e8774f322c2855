// The code-page setting on Windows: the value CodePage of HKEY_CURRENT_USER\Software\glyphcoder
// (a number, as text or DWORD), else the system's ANSI code page.
#include <cwchar>

#include "encoder/pdf417.h"
#include "pdf417class.h"

namespace glyphcoder {

namespace {

// The setting as written, or 0 when there is none; -1 when it is not a number.
int ReadSetting() {
    wchar_t key[64];
    std::swprintf(key, 64, L"%hs", kSettingsKey);
    wchar_t name[32];
    std::swprintf(name, 32, L"%hs", kCodePageValue);

    DWORD number = 0;
    DWORD size = sizeof number;
    if (::RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_DWORD, nullptr, &number, &size) ==
        ERROR_SUCCESS)
        return number > 65535 ? -1 : static_cast<int>(number);

    wchar_t text[16] = {};
    size = sizeof text;
    const LSTATUS status =
        ::RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, text, &size);
    if (status == ERROR_FILE_NOT_FOUND) return 0;
    if (status != ERROR_SUCCESS) return -1;
    wchar_t* end = nullptr;
    const long value = std::wcstol(text, &end, 10);
    if (end == text || *end != L'\0' || value <= 0 || value > 65535) return -1;
    return static_cast<int>(value);
}

}  // namespace

int ConfiguredCodePage() {
    const int setting = ReadSetting();
    const int codePage = setting == 0 ? static_cast<int>(::GetACP()) : setting;
    return IsSupportedCodePage(codePage) ? codePage : -1;
}

}  // namespace glyphcoder
