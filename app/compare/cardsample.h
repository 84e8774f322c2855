#pragma once
// One sample of a printed test card, as the card generator makes it, the store keeps it and the
// comparison reads it: the linear code that names the sample, the text its PDF417 symbol holds
// (the known truth) and the parameters it was printed with.
//
// A card varies one parameter at a time around a base sample: every sample equals the base except
// in the parameter it names in `varied` (the base itself names none), so a chart of one parameter
// reads the samples that vary it plus the base, and no other parameter blurs it.

#include <QString>

namespace compare {

enum class CardParameter {
    None,         // the base sample
    ModuleWidth,  // moduleMm
    Level,        // level
    Content,      // content
    Damage,       // damagePercent
    RowHeight,    // rowHeight
    QuietZone,    // quietZone
};

struct CardSample {
    QString sample;     // the linear code printed with the symbol: what a linear scan stores
    QString card;       // the card it was printed on, e.g. "ТК-20261214-1530"
    QString reference;  // the text the PDF417 symbol holds, exactly as a scanner should send it
    CardParameter varied = CardParameter::None;

    double moduleMm = 0;    // module width as printed, after snapping to whole printer dots
    int level = 0;          // error-correction level 0..8
    QString content;        // the kind of text, a short name the label and the charts show
    int damagePercent = 0;  // erased share of what the level can correct, in percent; 0: undamaged
    int rowHeight = 3;      // row height in modules
    int quietZone = 2;      // quiet zone on every side, in modules

    bool operator==(const CardSample&) const = default;
};

}  // namespace compare
