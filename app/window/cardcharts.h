#pragma once
// The figures of a test card's scans as charts, one QChart each, in the order the page and the
// report show them: the share read correctly against each parameter the card varied (a line per
// scanner), the first-read rate and the median scan time (a bar per scanner), and the spread of
// the scan times (a box per scanner: least, quartiles, median, greatest).
//
// Shares and rates are drawn in percent. The charts own their series and axes and are not
// animated, so that one drawn off screen is drawn whole.

#include "cardfigures.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QChart;

class CardCharts {
public:
    // Every chart the figures hold; none for figures without a card sample.
    static std::vector<std::unique_ptr<QChart>> Build(const compare::CardFigures& figures);

    static std::unique_ptr<QChart> Share(const compare::ParameterChart& chart);
    static std::unique_ptr<QChart> FirstRead(const std::vector<compare::ScannerSpeed>& speed);
    static std::unique_ptr<QChart> MedianTime(const std::vector<compare::ScannerSpeed>& speed);
    // Scanners without a timed scan have no box.
    static std::unique_ptr<QChart> ScanTimes(const std::vector<compare::ScannerSpeed>& speed);

    // The five figures of a box: least, lower quartile, median, upper quartile, greatest. The
    // quartiles are interpolated between the sorted values (the median is the comparison's:
    // the mean of the middle two for an even count).
    struct Box {
        double least = 0, lowerQuartile = 0, median = 0, upperQuartile = 0, greatest = 0;
        bool operator==(const Box&) const = default;
    };
    static std::optional<Box> BoxOf(std::vector<double> values);

    // The scanner as the charts name it: a scan without a comment has a name all the same.
    static QString ScannerName(const QString& scanner);
};
