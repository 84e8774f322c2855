#pragma once
// A code field shows each control character it holds as its control picture ("␝" for GS), since
// the field would draw it as a blank or not at all; the record, the symbol, the self-check and the
// comparison take the real character. A control picture cannot come from a scanner's keys (they
// type ASCII only), so the two forms map one to one.

#include <QString>

namespace capture {

// 0x01..0x1F as U+2401..U+241F; everything else unchanged.
QString ShownText(const QString& text);
// The other way: U+2401..U+241F back to 0x01..0x1F; real control characters stay as they are.
QString RealText(const QString& shown);

}  // namespace capture
