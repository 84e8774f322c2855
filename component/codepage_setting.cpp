// The code-page setting on the automation layer: the registry value CodePage of
// Software\glyphcoder, 1251 when there is none.
#include <charconv>
#include <optional>
#include <string>

#include "encoder/pdf417.h"
#include "pdf417class.h"

namespace glyphcoder {

using namespace automation;

namespace {
// The setting as last read, per thread, while the registry stays the same. Plain values: a
// thread_local with a destructor would keep this library from unloading.
thread_local std::uint64_t t_codePageGeneration = 0;
thread_local int t_codePage = 1251;

int ReadCodePage()
{
    std::optional<std::string> value = RegQueryValue(kSettingsKey, kCodePageValue);
    if (!value) return 1251;
    int cp = 0;
    const char* begin = value->data();
    const char* end = begin + value->size();
    auto r = std::from_chars(begin, end, cp);
    if (r.ec != std::errc() || r.ptr != end || !IsSupportedCodePage(cp)) return -1;
    return cp;
}
}  // namespace

TextCodePage ConfiguredCodePage()
{
    const std::uint64_t generation = RegistryGeneration();
    if (generation != t_codePageGeneration) {
        t_codePage = ReadCodePage();
        t_codePageGeneration = generation;
    }
    if (t_codePage > 0) return {t_codePage, nullptr, {}};
    return {-1, nullptr,
            u"The code page the text is read in (registry value CodePage of Software\\glyphcoder, "
            u"else the default) is not one the encoder supports: 1251, 1252 or 866"};
}

}  // namespace glyphcoder
