#pragma once
// The pictures of one card sample, drawn for a printer of a given resolution: every module is a
// whole number of the printer's dots, and each picture carries that resolution as its dots per
// metre, so that a report drawing it at its own size prints it exactly as drawn.

#include "cardsample.h"

#include <QImage>
#include <QString>

namespace testcard {

// How a sample's PDF417 symbol is laid out on the printer's dots.
struct SymbolLayout {
    int moduleDots = 0;
    int rows = 0;
    int columns = 0;        // data columns
    int modulesPerRow = 0;  // 17 * columns + 69: start, indicators, data, stop
    int damaged = 0;        // codewords blanked
    bool operator==(const SymbolLayout&) const = default;
};

// The symbol of the sample's reference (code page 1251) at its level, the encoder choosing the
// columns; its rows rowHeight modules tall, the damage blanked (damage.h), then the quiet zone and
// a thin frame around it (FrameDots): on paper the quiet zone is only as wide as the clear space up
// to the next mark, and the frame is that mark. Throws std::runtime_error when the text does not
// fit a symbol at that level.
QImage SymbolPicture(const compare::CardSample& sample, int dpi, SymbolLayout* layout = nullptr);

// The frame's width in dots: about 0.1 mm, at least one dot.
int FrameDots(int dpi);

// The sample's name as Code 128 (drawn by libzint) with its quiet zones, modules of about 0.25 mm
// in whole dots, 8 mm tall. Throws std::runtime_error when libzint refuses the text.
QImage LinearPicture(const QString& text, int dpi);

}  // namespace testcard
