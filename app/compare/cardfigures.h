#pragma once
// What the scans of a test card's samples say about each scanner, in the shapes the charts draw:
// per parameter the share of samples read correctly at each of its values, and per scanner the
// first-read rate and the scan times.
//
// A scanner has read a sample correctly when one of its scans of it equals the card's reference;
// its first read is correct when its earliest scan of the sample does. Only samples of the card
// that the scanner scanned at least once count for it: a sample it never saw is not a failure.

#include "cardsample.h"
#include "scan.h"

#include <QString>

#include <optional>
#include <vector>

namespace compare {

// One value of a parameter for one scanner.
struct ParameterPoint {
    double value = 0;  // module width in mm, level, or damage in percent
    int samples = 0;   // samples at this value the scanner scanned
    int correct = 0;   // of them, read correctly
    double Share() const { return samples > 0 ? double(correct) / samples : 0.0; }
    bool operator==(const ParameterPoint&) const = default;
};

struct ScannerCurve {
    QString scanner;
    std::vector<ParameterPoint> points;  // by ascending value
    bool operator==(const ScannerCurve&) const = default;
};

// The share read correctly against one parameter: the samples that vary it, plus the base.
struct ParameterChart {
    CardParameter parameter = CardParameter::ModuleWidth;
    std::vector<ScannerCurve> curves;  // one per scanner, in the comparison's scanner order
    bool operator==(const ParameterChart&) const = default;
};

struct ScannerSpeed {
    QString scanner;
    int samples = 0;           // card samples the scanner scanned
    int firstReadCorrect = 0;  // of them, the first scan was correct
    std::optional<double> medianMs;
    std::vector<double> scanMs;  // every timed scan of a card sample, in scan order
    double FirstReadRate() const { return samples > 0 ? double(firstReadCorrect) / samples : 0.0; }
    bool operator==(const ScannerSpeed&) const = default;
};

struct CardFigures {
    std::vector<ParameterChart> charts;  // ModuleWidth, Level, Damage, each present when the card varies it
    std::vector<ScannerSpeed> speed;     // one per scanner that scanned a card sample
    bool Empty() const { return speed.empty(); }
    bool operator==(const CardFigures&) const = default;
};

// The figures of the scans of the card's samples; scans of other samples are left out.
CardFigures ComputeCardFigures(const std::vector<Scan>& scans, const std::vector<CardSample>& card);

// "ширина модуля, мм", "уровень коррекции", "повреждение, % от исправимого", ...
QString CardParameterName(CardParameter parameter);

}  // namespace compare
