#pragma once
// Control characters made visible: a scanner that loses or adds a GS is the most common fault,
// and an invisible character cannot be seen missing.

#include <QString>

namespace compare {

// The usual short name of a control character ("GS" for 0x1D, "DEL" for 0x7F); empty for any other.
QString ControlName(QChar c);
bool IsControl(QChar c);

// The text with every control character written as its name in angle brackets: "01<GS>21".
QString VisibleText(const QString& text);

}  // namespace compare
