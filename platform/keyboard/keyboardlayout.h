#pragma once
// The keyboard layout of the input: the test "is the Russian layout active?" and the switch to a
// layout by its eight-hex-digit name ("00000409" US English, "00000419" Russian), which is all the
// capture needs.
//
// Layouts are reported as handles in the Windows form the capture was built around: language id
// in the low word, device id in the high word. The standard Russian layout is 0x04190419; a
// Russian variant (another device id, e.g. 0x08190419) is a different layout.
//
// Implementations: XKB on X11 (a group's layout and variant give the handle; switching locks the
// group), an inactive one where there is no X11, and a recording fake for tests.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace keyboard {

inline constexpr std::uint32_t kRussianLayout = 0x04190419;
inline constexpr std::uint32_t kUsEnglishLayout = 0x04090409;
inline constexpr std::string_view kUsEnglishLayoutName = "00000409";
inline constexpr std::string_view kRussianLayoutName = "00000419";

class KeyboardLayout {
public:
    virtual ~KeyboardLayout() = default;
    // The layout active for the input focus; 0 when it cannot be told.
    virtual std::uint32_t ActiveLayout() = 0;
    // Loads and activates the layout of that name. Nothing happens for a name the system cannot
    // offer; the outcome is not reported (the capture never asks).
    virtual void LoadLayout(std::string_view name) = 0;
    // The character a key gives in the US English layout, whatever layout is active: keycode and
    // state are the window system's own (an X keycode and the X modifier state). Shift, Caps Lock
    // and Num Lock count; Control, Alt and the active group do not, so the caller decides what
    // Control does. 0 when the key gives no ASCII character there, the US layout is not
    // configured, or the key cannot be told.
    virtual char32_t UsCharacter(std::uint32_t keycode, std::uint32_t state)
    {
        (void)keycode;
        (void)state;
        return 0;
    }

    bool IsRussianActive() { return ActiveLayout() == kRussianLayout; }
};

// Does nothing and reports no layout: no keyboard layout can be told or switched.
std::unique_ptr<KeyboardLayout> CreateInactiveKeyboardLayout();

// XKB through its own connection to the X server named by display (null: $DISPLAY). Null when
// there is no X server or it lacks the XKB extension.
std::unique_ptr<KeyboardLayout> CreateX11KeyboardLayout(const char* display = nullptr);

// The X11 service when an X server with XKB is reachable, else the inactive one.
std::unique_ptr<KeyboardLayout> CreateSystemKeyboardLayout();

// Records every test and switch; switching to a known name makes that layout active.
class RecordingKeyboardLayout : public KeyboardLayout {
public:
    explicit RecordingKeyboardLayout(std::uint32_t active = kUsEnglishLayout) : active(active) {}
    std::uint32_t ActiveLayout() override
    {
        ++tests;
        return active;
    }
    void LoadLayout(std::string_view name) override;
    // usCharacters[keycode] when there is one (the state is not looked at), else 0.
    char32_t UsCharacter(std::uint32_t keycode, std::uint32_t) override
    {
        const auto it = usCharacters.find(keycode);
        return it == usCharacters.end() ? 0 : it->second;
    }

    std::uint32_t active;
    int tests = 0;
    std::vector<std::string> loads;  // every LoadLayout name, in order
    std::map<std::uint32_t, char32_t> usCharacters;
};

// The ASCII character of an X keysym that a keyboard can type: printable ASCII keysyms are their
// own code, the keypad's digits and operators give theirs; 0 for any other keysym.
char32_t AsciiOfKeysym(std::uint32_t keysym);

// ---- The mapping between XKB names and layout handles (exposed for tests) ----

// Handle of an XKB layout ("us", "ru", ...) with its variant ("" for the plain layout): the
// language id in both words for the plain layout, a different device id for a variant; 0 for a
// layout this table does not know.
std::uint32_t HandleOfXkbLayout(std::string_view layout, std::string_view variant);

// The XKB layout an eight-hex-digit layout name asks for ("00000419" -> "ru"); empty when unknown.
std::string XkbLayoutOfName(std::string_view name);

// One XKB group: layout and variant.
struct XkbGroup {
    std::string layout;
    std::string variant;
    bool operator==(const XkbGroup&) const = default;
};

// Groups from the _XKB_RULES_NAMES property value: rules, model, layouts, variants and options
// separated by NUL characters; layouts and variants are comma lists, one entry per group.
std::vector<XkbGroup> ParseXkbRulesNames(std::string_view property);

// Groups from an XKB symbols name such as "pc+us+ru(phonetic):2+inet(evdev)"; used when the
// server has no rules-names property.
std::vector<XkbGroup> ParseXkbSymbolsName(std::string_view symbols);

}  // namespace keyboard
