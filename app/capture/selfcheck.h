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
// CheckPicture for a reading already made (null: unreadable).
SelfCheck CheckReading(const QString& read, const QString& expected);

// The characters of expected that came back as "?": those the code page cannot hold, each once,
// in text order. Empty when the two texts do not pair up character by character.
QString MissingCharacters(const QString& expected, const QString& read);

// What the record keeps: "reads", "other text", "unreadable".
QString SelfCheckCode(SelfCheck check);
// What the operator sees next to the symbol; missing: MissingCharacters, named when there are some.
QString SelfCheckText(SelfCheck check, const QString& missing = {});

}  // namespace capture
