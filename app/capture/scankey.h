#pragma once
// What a key press types into a code field (the linear code and the 2D text). A keyboard-wedge
// scanner presses the keys of the US layout: its data is read through that layout from the first
// character on, whatever layout the operator left active, and the control characters it sends as
// Control+key (GS as Control+], RS as Control+^, EOT as Control+D) are data like any other.

#include <QChar>

#include <optional>

namespace capture {

struct KeyPress {
    char32_t usCharacter = 0;  // the key read through the US layout, Control not applied; 0: unknown
    int qtKey = 0;             // Qt's key code
    bool control = false;
    bool altOrMeta = false;
};

// The character the field must receive, or none when the key is left to the field (editing keys,
// Tab, shortcuts with Alt, keys the US layout cannot be asked about). With Control the character
// is the terminal's control transformation of the key: "@" to "_" and the letters give 0x00 to
// 0x1F, "2" NUL, "3" to "7" ESC to US, "/" US; only 0x01 to 0x1F are typed (NUL cannot be held,
// DEL is not data). Carriage return (Control+M) is the scanner's Enter.
std::optional<QChar> TypedCharacter(const KeyPress& key);

}  // namespace capture
