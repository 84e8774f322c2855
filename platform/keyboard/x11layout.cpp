// XKB on X11. A group stands for a layout; the rules names the server publishes say which layout
// and variant each group has. Switching locks a group, the X11 counterpart of activating a
// layout; like the rest of the session's keyboard state it is shared by every window.
#include "keyboardlayout.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XKBstr.h>

namespace keyboard {

namespace {

class X11KeyboardLayout : public KeyboardLayout {
public:
    explicit X11KeyboardLayout(Display* display) : display_(display) {}
    ~X11KeyboardLayout() override
    {
        if (keymap_ != nullptr) XkbFreeKeyboard(keymap_, 0, True);
        XCloseDisplay(display_);
    }
    X11KeyboardLayout(const X11KeyboardLayout&) = delete;
    X11KeyboardLayout& operator=(const X11KeyboardLayout&) = delete;

    std::uint32_t ActiveLayout() override
    {
        XkbStateRec state{};
        if (XkbGetState(display_, XkbUseCoreKbd, &state) != Success) return 0;
        const std::vector<XkbGroup> groups = Groups();
        if (state.group >= groups.size()) return 0;
        return HandleOfXkbLayout(groups[state.group].layout, groups[state.group].variant);
    }

    void LoadLayout(std::string_view name) override
    {
        const std::string layout = XkbLayoutOfName(name);
        if (layout.empty()) return;
        const std::vector<XkbGroup> groups = Groups();
        for (std::size_t i = 0; i < groups.size(); ++i) {
            if (groups[i].layout == layout && groups[i].variant.empty()) {
                XkbLockGroup(display_, XkbUseCoreKbd, static_cast<unsigned int>(i));
                // Wait for the server: the next test of the layout must see the new group.
                XSync(display_, False);
                return;
            }
        }
    }

    char32_t UsCharacter(std::uint32_t keycode, std::uint32_t state) override
    {
        if (keycode < 8 || keycode > 255) return 0;
        const std::vector<XkbGroup> groups = Groups();
        std::size_t us = groups.size();
        for (std::size_t i = 0; i < groups.size(); ++i) {
            if (groups[i].layout == "us" && groups[i].variant.empty()) {
                us = i;
                break;
            }
        }
        if (us == groups.size() || !LoadKeymap(groups)) return 0;
        // Control and the modifiers above Num Lock choose no level in the US layout's key types.
        const unsigned int mods = state & (ShiftMask | LockMask | Mod2Mask);
        unsigned int used = 0;
        KeySym sym = NoSymbol;
        if (!XkbTranslateKeyCode(keymap_, static_cast<KeyCode>(keycode),
                                 XkbBuildCoreState(mods, static_cast<unsigned int>(us)), &used, &sym))
            return 0;
        return AsciiOfKeysym(static_cast<std::uint32_t>(sym));
    }

private:
    // The server's key map, fetched again when the configured layouts changed since.
    bool LoadKeymap(const std::vector<XkbGroup>& groups)
    {
        if (keymap_ != nullptr && groups == keymapGroups_) return true;
        if (keymap_ != nullptr) XkbFreeKeyboard(keymap_, 0, True);
        keymap_ = XkbGetMap(display_, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
        keymapGroups_ = groups;
        return keymap_ != nullptr;
    }

    // Read anew every time: the user may change the layouts while the program runs.
    std::vector<XkbGroup> Groups()
    {
        std::vector<XkbGroup> groups = RulesNames();
        if (groups.empty()) groups = SymbolsName();
        return groups;
    }

    std::vector<XkbGroup> RulesNames()
    {
        const Atom atom = XInternAtom(display_, "_XKB_RULES_NAMES", True);
        if (atom == None) return {};
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long rest = 0;
        unsigned char* data = nullptr;
        const int rc = XGetWindowProperty(display_, DefaultRootWindow(display_), atom, 0, 4096, False, XA_STRING, &type,
                                          &format, &count, &rest, &data);
        std::vector<XkbGroup> groups;
        if (rc == Success && data != nullptr && type == XA_STRING && format == 8)
            groups = ParseXkbRulesNames(std::string_view(reinterpret_cast<const char*>(data), count));
        if (data != nullptr) XFree(data);
        return groups;
    }

    std::vector<XkbGroup> SymbolsName()
    {
        XkbDescPtr desc = XkbAllocKeyboard();
        if (desc == nullptr) return {};
        std::vector<XkbGroup> groups;
        if (XkbGetNames(display_, XkbSymbolsNameMask, desc) == Success && desc->names != nullptr &&
            desc->names->symbols != None) {
            if (char* symbols = XGetAtomName(display_, desc->names->symbols)) {
                groups = ParseXkbSymbolsName(symbols);
                XFree(symbols);
            }
        }
        XkbFreeKeyboard(desc, 0, True);
        return groups;
    }

    Display* display_;
    XkbDescPtr keymap_ = nullptr;
    std::vector<XkbGroup> keymapGroups_;
};

}  // namespace

std::unique_ptr<KeyboardLayout> CreateX11KeyboardLayout(const char* display)
{
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    int reason = 0;
    Display* d = XkbOpenDisplay(const_cast<char*>(display), nullptr, nullptr, &major, &minor, &reason);
    if (d == nullptr) return nullptr;
    return std::make_unique<X11KeyboardLayout>(d);
}

}  // namespace keyboard
