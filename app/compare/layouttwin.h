#pragma once
// The US English and Russian keyboard layouts key by key: a keyboard-emulating scanner sends keys,
// so with the wrong layout active the operator's program receives the character of the same key
// in the other layout ("Ф" for "A", "б" for ",").

#include <QChar>

namespace compare {

// The character the same key (with the same Shift state) types in the other layout; the
// character itself when both layouts type the same (digits, most signs) or it is on no key.
QChar UsToRussian(QChar c);
QChar RussianToUs(QChar c);

// Whether typed is what the key of expected types in the other layout, in either direction.
bool IsLayoutTwin(QChar expected, QChar typed);

}  // namespace compare
