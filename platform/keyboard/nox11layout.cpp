// Built where there is no X11: the system service is the inactive one.
#include "keyboardlayout.h"

namespace keyboard {

std::unique_ptr<KeyboardLayout> CreateX11KeyboardLayout(const char*) { return nullptr; }

}  // namespace keyboard
