/*
 * Turns raw scans and a card's samples into reading results per scanner, speed figures and curves
 * against one printed parameter. Scans are filtered to the card's codes, put in time order and
 * folded into one reading per scanner and sample; the speed table and the charts are then both
 * built from those readings. The folding takes the first scan it meets as the first read, so the
 * sorting has to come before it.
 */
#include "cardfigures.h"

#include "comparison.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <map>

namespace compare {

namespace {

// What one scanner did with one card sample.
struct Reading {
    bool correct = false;       // one of its scans equals the reference
    bool firstCorrect = false;  // its earliest scan does
};

// The charts come out in this order. A parameter added here also needs a case in ValueOf, or its
// samples would all land on the value 0.
constexpr CardParameter kCharted[] = {CardParameter::ModuleWidth, CardParameter::Level, CardParameter::Damage};

double ValueOf(const CardSample& s, CardParameter parameter)
{
    switch (parameter) {
    case CardParameter::ModuleWidth: return s.moduleMm;
    case CardParameter::Level: return s.level;
    case CardParameter::Damage: return s.damagePercent;
    default: return 0;
    }
}

// Module widths are snapped to printer dots by one computation, so equal widths are equal numbers;
// the tolerance only keeps a width read back from a database from making a point of its own.
bool SameValue(double a, double b) { return std::abs(a - b) < 1e-9; }

}  // namespace

CardFigures ComputeCardFigures(const std::vector<Scan>& scans, const std::vector<CardSample>& card)
{
    // The map points into card. Codes from card are looked up as they stand, while the scans'
    // codes are trimmed first; if a code occurs twice, the later sample replaces the earlier.
    QHash<QString, const CardSample*> byCode;
    for (const CardSample& s : card) byCode.insert(s.sample, &s);

    std::vector<const Scan*> ordered;
    for (const Scan& s : scans)
        if (byCode.contains(TrimmedName(s.sample))) ordered.push_back(&s);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Scan* a, const Scan* b) { return ScannedBefore(*a, *b); });

    // Scanner name -> sample code -> what it did; std::map keeps the comparison's scanner order.
    std::map<QString, std::map<QString, Reading>> readings;
    std::map<QString, std::vector<double>> times;
    for (const Scan* s : ordered) {
        const QString code = TrimmedName(s->sample);
        const QString scanner = TrimmedName(s->scanner);
        auto& bySample = readings[scanner];
        // The lookup cannot give null here, since ordered holds only scans whose trimmed code is
        // in byCode.
        const bool right = s->text == byCode.value(code)->reference;
        const auto [reading, first] = bySample.try_emplace(code);
        // try_emplace reports an insertion only for the earliest scan, so later ones leave
        // firstCorrect alone. A wrong scan followed by a right one ends as firstCorrect false,
        // correct true.
        if (first) reading->second.firstCorrect = right;
        reading->second.correct = reading->second.correct || right;
        if (Timed(*s)) times[scanner].push_back(static_cast<double>(s->timing->ms));
    }

    CardFigures figures;
    for (const auto& [scanner, bySample] : readings) {
        ScannerSpeed speed;
        speed.scanner = scanner;
        speed.samples = static_cast<int>(bySample.size());
        for (const auto& [code, reading] : bySample) speed.firstReadCorrect += reading.firstCorrect ? 1 : 0;
        // A scanner without timed scans gets an empty list here, and Median then gives no value.
        speed.scanMs = times[scanner];
        speed.medianMs = Median(speed.scanMs);
        figures.speed.push_back(std::move(speed));
    }

    for (const CardParameter parameter : kCharted) {
        if (std::none_of(card.begin(), card.end(), [&](const CardSample& s) { return s.varied == parameter; }))
            continue;
        ParameterChart chart;
        chart.parameter = parameter;
        for (const auto& [scanner, bySample] : readings) {
            ScannerCurve curve;
            curve.scanner = scanner;
            for (const auto& [code, reading] : bySample) {
                const CardSample& s = *byCode.value(code);
                // Other varied samples differ from the base in another parameter, which would blur
                // this one.
                if (s.varied != parameter && s.varied != CardParameter::None) continue;
                // A misread base at level 2 and a correctly read sample at level 4 give two
                // points: 0 of 1 at level 2 and 1 of 1 at level 4.
                const double value = ValueOf(s, parameter);
                auto point = std::find_if(curve.points.begin(), curve.points.end(),
                                          [&](const ParameterPoint& p) { return SameValue(p.value, value); });
                // insert may move the points in memory, so the iterator is taken from its result.
                if (point == curve.points.end()) point = curve.points.insert(curve.points.end(), {value, 0, 0});
                ++point->samples;
                point->correct += reading.correct ? 1 : 0;
            }
            // The readings come in order of sample code, which says nothing about the order of the
            // values.
            std::sort(curve.points.begin(), curve.points.end(),
                      [](const ParameterPoint& a, const ParameterPoint& b) { return a.value < b.value; });
            chart.curves.push_back(std::move(curve));
        }
        figures.charts.push_back(std::move(chart));
    }
    return figures;
}

QString CardParameterName(CardParameter parameter)
{
    switch (parameter) {
    case CardParameter::None: return QStringLiteral("основной образец");
    case CardParameter::ModuleWidth: return QStringLiteral("ширина модуля, мм");
    case CardParameter::Level: return QStringLiteral("уровень коррекции");
    case CardParameter::Content: return QStringLiteral("содержимое");
    case CardParameter::Damage: return QStringLiteral("повреждение, % от исправимого");
    case CardParameter::RowHeight: return QStringLiteral("высота строки, модулей");
    case CardParameter::QuietZone: return QStringLiteral("свободная зона, модулей");
    }
    return {};
}

}  // namespace compare
