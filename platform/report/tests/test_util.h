#pragma once

#include "datalink.h"
#include "prepared.h"
#include "template.h"

#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <ostream>
#include <string>
#include <vector>

// Readable QStrings in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace report::test {

inline const QString kCodeFont = QStringLiteral("Code PDF417");

// The code string of text (automatic level, five columns), straight from the encoder.
QString CodeString(const QString& text);

// Three records shaped like the local table.
MemoryDataSource ThreeRecords();

// A template whose master band prints the comment, the linear code and [marka] in the barcode font.
ReportTemplate SymbolTemplate();

// Every PDF417 symbol zxing-cpp finds in the image, as the text bytes read as Windows-1251.
std::vector<QString> DecodeAll(const QImage& image);

// Adds a band of kind and height holding one text object of its full height.
void AddTextBand(ReportTemplate& tpl, BandKind kind, double heightMm, const QString& text);

// All text of the prepared report's pages, item by item (held in memory or spooled).
std::vector<QString> Texts(const PreparedReport& report);

}  // namespace report::test
