// The mapping between XKB layout names and layout handles, and the parsing of the XKB names the
// server publishes. No X11 here, so that it can be tested anywhere.
#include "keyboardlayout.h"

#include <array>
#include <charconv>
#include <cstdlib>

namespace keyboard {

namespace {

struct LayoutLanguage {
    std::string_view xkb;
    std::uint16_t language;
};

// The layouts an operator of this program is likely to have, with their language ids.
constexpr std::array<LayoutLanguage, 16> kLanguages{{
    {"us", 0x0409},
    {"ru", 0x0419},
    {"gb", 0x0809},
    {"ua", 0x0422},
    {"by", 0x0423},
    {"kz", 0x043F},
    {"de", 0x0407},
    {"fr", 0x040C},
    {"es", 0x0C0A},
    {"it", 0x0410},
    {"pl", 0x0415},
    {"cz", 0x0405},
    {"lt", 0x0427},
    {"lv", 0x0426},
    {"ee", 0x0425},
    {"fi", 0x040B},
}};

std::vector<std::string_view> Split(std::string_view s, char sep)
{
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = s.find(sep, start);
        out.push_back(s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return out;
        start = end + 1;
    }
}

}  // namespace

std::uint32_t HandleOfXkbLayout(std::string_view layout, std::string_view variant)
{
    for (const LayoutLanguage& l : kLanguages) {
        if (l.xkb != layout) continue;
        // A variant is another keyboard for the same language: the device id differs, as a
        // second layout of one language does on the system the handles come from.
        const std::uint32_t device = variant.empty() ? l.language : (l.language + 0x0400u) & 0xFFFFu;
        return device << 16 | l.language;
    }
    return 0;
}

std::string XkbLayoutOfName(std::string_view name)
{
    if (name.size() != 8) return {};
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), value, 16);
    if (ec != std::errc() || end != name.data() + name.size()) return {};
    // Only the plain layout of a language: "0001xxxx" names are other keyboards of it.
    if (value > 0xFFFF) return {};
    for (const LayoutLanguage& l : kLanguages)
        if (l.language == value) return std::string(l.xkb);
    return {};
}

std::vector<XkbGroup> ParseXkbRulesNames(std::string_view property)
{
    const std::vector<std::string_view> fields = Split(property, '\0');
    if (fields.size() < 3 || fields[2].empty()) return {};
    const std::vector<std::string_view> layouts = Split(fields[2], ',');
    const std::vector<std::string_view> variants =
        fields.size() > 3 ? Split(fields[3], ',') : std::vector<std::string_view>{};
    std::vector<XkbGroup> groups;
    for (std::size_t i = 0; i < layouts.size(); ++i)
        groups.push_back({std::string(layouts[i]), i < variants.size() ? std::string(variants[i]) : std::string()});
    return groups;
}

std::vector<XkbGroup> ParseXkbSymbolsName(std::string_view symbols)
{
    std::vector<XkbGroup> groups;
    for (std::string_view part : Split(symbols, '+')) {
        // "ru(phonetic):2": layout, optional variant, optional group number (1 when absent).
        std::size_t group = 1;
        if (const std::size_t colon = part.find(':'); colon != std::string_view::npos) {
            group = static_cast<std::size_t>(std::atoi(std::string(part.substr(colon + 1)).c_str()));
            part = part.substr(0, colon);
        }
        std::string_view variant;
        if (const std::size_t paren = part.find('('); paren != std::string_view::npos) {
            variant = part.substr(paren + 1);
            if (!variant.empty() && variant.back() == ')') variant.remove_suffix(1);
            part = part.substr(0, paren);
        }
        // Layout parts are the short country or language codes; "pc", "inet", "group", ... are
        // key-type and option parts.
        const bool isLayout = part.size() >= 2 && part.size() <= 3 && part != "pc" &&
                              part.find_first_not_of("abcdefghijklmnopqrstuvwxyz") == std::string_view::npos;
        if (!isLayout || group < 1 || group > 4) continue;
        if (groups.size() < group) groups.resize(group);
        groups[group - 1] = {std::string(part), std::string(variant)};
    }
    return groups;
}

char32_t AsciiOfKeysym(std::uint32_t keysym)
{
    if (keysym >= 0x20 && keysym <= 0x7E) return keysym;
    // A scanner set to the numeric keypad types its digits there.
    if (keysym >= 0xFFB0 && keysym <= 0xFFB9) return U'0' + (keysym - 0xFFB0);
    switch (keysym) {
    case 0xFF80: return U' ';
    case 0xFFAA: return U'*';
    case 0xFFAB: return U'+';
    case 0xFFAC: return U',';
    case 0xFFAD: return U'-';
    case 0xFFAE: return U'.';
    case 0xFFAF: return U'/';
    case 0xFFBD: return U'=';
    default: return 0;
    }
}

void RecordingKeyboardLayout::LoadLayout(std::string_view name)
{
    loads.emplace_back(name);
    if (const std::string xkb = XkbLayoutOfName(name); !xkb.empty()) active = HandleOfXkbLayout(xkb, "");
}

namespace {

class InactiveKeyboardLayout : public KeyboardLayout {
public:
    std::uint32_t ActiveLayout() override { return 0; }
    void LoadLayout(std::string_view) override {}
};

}  // namespace

std::unique_ptr<KeyboardLayout> CreateInactiveKeyboardLayout() { return std::make_unique<InactiveKeyboardLayout>(); }

std::unique_ptr<KeyboardLayout> CreateSystemKeyboardLayout()
{
    if (auto x11 = CreateX11KeyboardLayout()) return x11;
    return CreateInactiveKeyboardLayout();
}

}  // namespace keyboard
