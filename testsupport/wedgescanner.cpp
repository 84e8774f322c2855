/*
 * Types text into an X server by faking key events. The constructor asks the server which key
 * gives each printable ASCII symbol, and Scan starts a thread that looks up every character in
 * that map and sends its strokes. That thread and the caller share the X connection and the done
 * flag, so a new scan and the destructor both wait for the thread first.
 */
#include "wedgescanner.h"

#include <QtGlobal>

#include <map>

// Last: Xlib's macros (None, Bool, ...) clash with names in other headers.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace testx {

struct WedgeScanner::Keyboard {
    struct Key {
        KeyCode code = 0;
        bool shift = false;
    };

    Display* display = nullptr;
    std::map<char16_t, Key> keys;
    KeyCode shift = 0, control = 0, enter = 0;

    // Modifiers go down before the key and up after it, so the key is seen with them held. XFlush
    // pushes out the events Xlib has buffered; without it they could sit unsent during the pause.
    void Stroke(KeyCode code, bool withShift, bool withControl, std::chrono::microseconds pause) const
    {
        if (withControl) XTestFakeKeyEvent(display, control, True, CurrentTime);
        if (withShift) XTestFakeKeyEvent(display, shift, True, CurrentTime);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        if (withShift) XTestFakeKeyEvent(display, shift, False, CurrentTime);
        if (withControl) XTestFakeKeyEvent(display, control, False, CurrentTime);
        XFlush(display);
        std::this_thread::sleep_for(pause);
    }
};

WedgeScanner::WedgeScanner(const std::string& display, std::chrono::microseconds perKey)
    : perKey_(perKey), keyboard_(std::make_unique<Keyboard>())
{
    Keyboard& k = *keyboard_;
    k.display = XOpenDisplay(display.c_str());
    if (k.display == nullptr) qFatal("the scanner cannot reach the X server");
    // The US group's keys, found by their symbols (the server has "us" as group 0).
    int min = 0, max = 0;
    XDisplayKeycodes(k.display, &min, &max);
    // Level 1 is the shifted symbol, level 0 the plain one. Taking level 0 last lets the unshifted
    // stroke win when a key gives the same symbol on both, as the space bar does.
    for (int code = min; code <= max; ++code)
        for (int level = 1; level >= 0; --level) {
            const KeySym sym = XkbKeycodeToKeysym(k.display, static_cast<KeyCode>(code), 0, level);
            // Keysyms in this range equal their ASCII codes, so they serve directly as character
            // keys.
            if (sym >= 0x20 && sym <= 0x7E)
                k.keys[static_cast<char16_t>(sym)] = {static_cast<KeyCode>(code), level == 1};
        }
    k.shift = XKeysymToKeycode(k.display, XK_Shift_L);
    k.control = XKeysymToKeycode(k.display, XK_Control_L);
    k.enter = XKeysymToKeycode(k.display, XK_Return);
}

WedgeScanner::~WedgeScanner()
{
    // The thread must end before the connection it types through is closed.
    Wait();
    XCloseDisplay(keyboard_->display);
}

void WedgeScanner::Scan(const QStringList& fields)
{
    // Assigning to a std::thread that is still joinable terminates the program, so the previous
    // scan is joined first.
    Wait();
    // Cleared before the thread starts, so Done() cannot report the previous scan's end.
    done_ = false;
    thread_ = std::thread([this, fields] {
        for (const QString& field : fields) {
            for (const QChar c : field) Press(c.unicode());
            keyboard_->Stroke(keyboard_->enter, false, false, perKey_);
        }
        done_ = true;
    });
}

void WedgeScanner::Wait()
{
    if (thread_.joinable()) thread_.join();
}

// GS (0x1D) gives '@' + 0x1D = 0x5D, that is Control+]; 0x01 gives Control+a. A base such as '^'
// needs Shift as well, which its map entry supplies. The map has to hold the character, since at()
// throws otherwise.
void WedgeScanner::Press(char16_t c)
{
    if (c >= 0x01 && c <= 0x1F) {
        // Control+letter for 0x01..0x1A, Control+[ \ ] ^ _ for the rest, as scanners send them.
        const char16_t base = c <= 0x1A ? u'a' + (c - 1) : u'@' + c;
        const Keyboard::Key key = keyboard_->keys.at(base);
        keyboard_->Stroke(key.code, key.shift, true, perKey_);
        return;
    }
    const Keyboard::Key key = keyboard_->keys.at(c);
    keyboard_->Stroke(key.code, key.shift, false, perKey_);
}

void LockGroup(const std::string& display, unsigned int group)
{
    Display* d = XOpenDisplay(display.c_str());
    XkbLockGroup(d, XkbUseCoreKbd, group);
    // Waits until the server has processed the request, so the group is in force on return.
    XSync(d, False);
    XCloseDisplay(d);
}

}  // namespace testx
