// The code-page setting on Windows: the value CodePage of HKEY_CURRENT_USER\Software\glyphcoder
// (a number, as text or DWORD), else the system's ANSI code page. A single-byte code page the
// encoder has no table for is read through the system's own conversion, so that every ANSI
// code page of a Windows system works without a table here.
#include <cwchar>
#include <string>

#include "encoder/pdf417.h"
#include "pdf417class.h"

namespace glyphcoder {

namespace {

// The setting as written, or 0 when there is none; -1 when it is not a number.
int ReadSetting()
{
    wchar_t key[64];
    std::swprintf(key, 64, L"%hs", kSettingsKey);
    wchar_t name[32];
    std::swprintf(name, 32, L"%hs", kCodePageValue);

    DWORD number = 0;
    DWORD size = sizeof number;
    if (::RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_DWORD, nullptr, &number, &size) == ERROR_SUCCESS)
        return number == 0 || number > 65535 ? -1 : static_cast<int>(number);

    wchar_t text[16] = {};
    size = sizeof text;
    const LSTATUS status = ::RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, text, &size);
    if (status == ERROR_FILE_NOT_FOUND) return 0;
    if (status != ERROR_SUCCESS) return -1;
    wchar_t* end = nullptr;
    const long value = std::wcstol(text, &end, 10);
    if (end == text || *end != L'\0' || value <= 0 || value > 65535) return -1;
    return static_cast<int>(value);
}

// The system's conversion with the rules of the encoder's tables: each character on its own, a
// character the code page lacks as '?' (never a look-alike: no best fit), and a surrogate pair,
// one character to the user, as one '?' where the system would write one per unit.
std::string SystemCodePageBytes(std::u16string_view text, int codePage)
{
    std::wstring units;
    units.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDFFF) {
            if (c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) ++i;
            units.push_back(L'?');
        } else {
            units.push_back(static_cast<wchar_t>(c));
        }
    }
    std::string bytes(units.size(), '\0');
    if (units.empty()) return bytes;
    const int n = ::WideCharToMultiByte(static_cast<UINT>(codePage), WC_NO_BEST_FIT_CHARS, units.data(),
                                        static_cast<int>(units.size()), bytes.data(), static_cast<int>(bytes.size()),
                                        "?", nullptr);
    bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return bytes;
}

bool IsSingleByteSystemCodePage(int codePage)
{
    CPINFO info{};
    return ::GetCPInfo(static_cast<UINT>(codePage), &info) && info.MaxCharSize == 1;
}

std::u16string Number(int n)
{
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

}  // namespace

TextCodePage ConfiguredCodePage()
{
    const int setting = ReadSetting();
    if (setting < 0)
        return {-1, nullptr,
                u"The registry value CodePage of HKEY_CURRENT_USER\\Software\\glyphcoder is not "
                u"a code page number"};
    const int codePage = setting == 0 ? static_cast<int>(::GetACP()) : setting;
    if (IsSupportedCodePage(codePage)) return {codePage, nullptr, {}};
    if (IsSingleByteSystemCodePage(codePage)) return {codePage, &SystemCodePageBytes, {}};
    if (setting != 0)
        return {-1, nullptr,
                u"The code page " + Number(codePage) +
                    u" of the registry value CodePage of HKEY_CURRENT_USER\\Software\\glyphcoder "
                    u"is not a single-byte code page of this system"};
    return {-1, nullptr,
            u"The system's ANSI code page " + Number(codePage) +
                u" is not a single-byte code page: set the registry value CodePage of "
                u"HKEY_CURRENT_USER\\Software\\glyphcoder to the single-byte code page texts are "
                u"read in (1251, 1252, 866 or another)"};
}

}  // namespace glyphcoder
