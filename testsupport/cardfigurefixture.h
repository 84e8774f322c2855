#pragma once
// The figures of a default test card printed four times at 600 dpi and scanned by three scanners,
// shaped as a lab sees them: the cheap scanner stops reading below 0.25 mm and past the damage
// its level repairs, the good ones only at the finest module; times spread as real scans do.

#include "cardfigures.h"

#include <vector>

namespace cardfixture {

inline const QString kDatalogic = QStringLiteral("Datalogic QD2430");
inline const QString kHoneywell = QStringLiteral("Honeywell 1450g");
inline const QString kMertech = QStringLiteral("Mertech 2310");

// One curve: the values with how many of samples each scanner read.
inline compare::ScannerCurve Curve(const QString& scanner, const std::vector<double>& values,
                                   const std::vector<int>& correct, int samples = 4)
{
    compare::ScannerCurve curve{scanner, {}};
    for (size_t i = 0; i < values.size(); ++i) curve.points.push_back({values[i], samples, correct[i]});
    return curve;
}

inline compare::CardFigures Figures()
{
    using compare::CardParameter;
    // Module widths as printed: whole dots of 600 dpi.
    const std::vector<double> widths{0.169, 0.212, 0.254, 0.339, 0.508};
    const std::vector<double> levels{2, 4, 6};
    const std::vector<double> damage{0, 50, 90, 120};
    compare::CardFigures f;
    f.charts.push_back({CardParameter::ModuleWidth,
                        {Curve(kDatalogic, widths, {2, 4, 4, 4, 4}), Curve(kHoneywell, widths, {3, 4, 4, 4, 4}),
                         Curve(kMertech, widths, {0, 1, 3, 4, 4})}});
    f.charts.push_back({CardParameter::Level,
                        {Curve(kDatalogic, levels, {4, 4, 4}), Curve(kHoneywell, levels, {4, 4, 4}),
                         Curve(kMertech, levels, {3, 4, 4})}});
    f.charts.push_back({CardParameter::Damage,
                        {Curve(kDatalogic, damage, {4, 4, 3, 0}), Curve(kHoneywell, damage, {4, 4, 4, 1}),
                         Curve(kMertech, damage, {4, 3, 1, 0})}});
    f.speed.push_back({kDatalogic, 40, 34, 247.0, {212, 230, 238, 241, 245, 249, 251, 262, 280, 395}});
    f.speed.push_back({kHoneywell, 40, 38, 180.5, {150, 161, 170, 176, 180, 181, 188, 190, 204, 233}});
    f.speed.push_back({kMertech, 40, 25, 310.0, {255, 270, 288, 301, 309, 311, 330, 352, 410, 620}});
    return f;
}

}  // namespace cardfixture
