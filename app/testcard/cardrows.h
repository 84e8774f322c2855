#pragma once
// A card's samples as the rows the template "testcard.lrf" prints, one master band per sample:
//
//   SAMPLE  the sample's name (its linear code's text)     CARD    the card's name
//   LABEL   its parameters in a few short lines             MODULE  the real module width, "0,339 мм"
//   SYMBOL  the PDF417 symbol, PNG at the printer's dots    LINEAR  the linear code, PNG likewise
//   VARIED  what the sample varies ("база" for the base)    DPI     the printer's resolution
//
// Pictures are PNG files carrying the printer's resolution: a picture object with actualSize="1"
// prints them dot for dot.

#include "cardsample.h"

#include "datalink.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace testcard {

QStringList CardFields();

// "0,339 мм"
QString ModuleText(double moduleMm);
// What the label beside the symbol says of a sample printed at dpi.
QString SampleLabel(const compare::CardSample& sample, int dpi);

// The rows of the card; draws every picture. Throws std::runtime_error as the pictures do.
std::unique_ptr<report::MemoryDataSource> CardRows(const std::vector<compare::CardSample>& samples, int dpi);

}  // namespace testcard
