#pragma once
// The capture's self-check: the drawn picture read back with a barcode reader, as a scanner
// would read the stored symbol, and compared with the text the symbol was drawn from.

#include <QImage>
#include <QString>

namespace capture {

enum class SelfCheck {
    Reads,           // the picture reads back to the text
    ReadsOtherText,  // it reads, as another text (a character the code page lacks, a fault)
    Unreadable,      // no symbol is found in it (nothing drawn, or drawn damaged)
};

// Reads the one PDF417 symbol in the picture, its bytes taken as Windows-1251 as the encoder
// writes them. expected: the text drawn; the encoder leaves out blanks at both ends, so does this.
SelfCheck CheckPicture(const QImage& picture, const QString& expected);

// The text the picture reads as; null when it does not read.
QString ReadPicture(const QImage& picture);

// What the record keeps: "reads", "other text", "unreadable".
QString SelfCheckCode(SelfCheck check);
// What the operator sees next to the symbol.
QString SelfCheckText(SelfCheck check);

}  // namespace capture
