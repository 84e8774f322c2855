#pragma once
// What the operator asks a test card to hold: the printer's resolution, the base sample and, for
// each parameter the card varies, the values it takes. The card prints the base and, for every
// listed value, a copy of the base that differs in that one parameter.

#include "cardcontent.h"

#include <QString>

#include <optional>
#include <vector>

namespace testcard {

// One sample's parameters as the operator names them (the module width before snapping).
struct SampleParameters {
    double moduleMm = 0.33;
    int level = 4;
    ContentKind content = ContentKind::Excise68;
    int damagePercent = 0;  // share of what the level corrects (damage.h)
    int rowHeight = 3;      // modules
    int quietZone = 2;      // modules on every side
    bool operator==(const SampleParameters&) const = default;
};

struct CardPlan {
    int dpi = 600;  // the printer's resolution: a module is a whole number of its dots
    SampleParameters base;
    // The values each parameter takes besides the base; an empty list leaves it alone.
    std::vector<double> moduleWidthsMm;
    std::vector<int> levels;
    std::vector<ContentKind> contents;
    std::vector<int> damagePercents;
    std::vector<int> rowHeights;
    std::vector<int> quietZones;
    bool operator==(const CardPlan&) const = default;
};

// Module widths from the smallest a good scanner reads to a large one, the levels a label usually
// carries, every content, damage below, near and past what the level corrects, and one reduced row
// height (ISO asks for three modules) and quiet zone (two).
CardPlan DefaultCardPlan();

// Limits of what a card can hold: a value outside them is refused before anything is drawn.
inline constexpr int kMinDpi = 100;
inline constexpr int kMaxDpi = 2400;
inline constexpr double kMinModuleMm = 0.1;
inline constexpr double kMaxModuleMm = 1.0;
inline constexpr int kMaxDamagePercent = 300;
inline constexpr int kMaxRowHeight = 10;
inline constexpr int kMaxQuietZone = 10;

// A list of values as the operator types it: numbers separated by ";" or blanks, the decimal
// separator a comma or a point ("0,17; 0,2 0.25"). nullopt when a part is not a number; an empty
// text is an empty list.
std::optional<std::vector<double>> ParseValueList(const QString& text);
// The same list of whole numbers; nullopt when a part has a fraction.
std::optional<std::vector<int>> ParseWholeList(const QString& text);
// The list as ParseValueList reads it, with decimal commas: "0,17; 0,2".
QString ValueListText(const std::vector<double>& values);
QString WholeListText(const std::vector<int>& values);

// Printer dots per module: the nearest whole number, at least one.
int ModuleDots(double moduleMm, int dpi);
// The width a module really prints at: whole dots of the printer.
double SnappedModuleMm(double moduleMm, int dpi);

}  // namespace testcard
