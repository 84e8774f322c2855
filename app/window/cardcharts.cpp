/*
 * Turns the figures of a test card comparison into charts that can be drawn on screen or into a
 * picture. Build calls the chart makers in a fixed order, and callers address a chart by its place
 * in that order. The makers share NewChart for the common look, and those with scanners along the
 * bottom also share AttachScannerAxes. Series and axes are created without a parent and pass to
 * their chart when added to it. Nothing is kept between calls.
 */
#include "cardcharts.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBoxPlotSeries>
#include <QBoxSet>
#include <QCategoryAxis>
#include <QChart>
#include <QLineSeries>
#include <QLocale>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

// Changes the first letter alone, so the rest of a parameter's name keeps its case; an empty text
// has no first letter to touch and comes back as it is.
QString Capitalised(QString text)
{
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    return text;
}

std::unique_ptr<QChart> NewChart(const QString& title)
{
    auto chart = std::make_unique<QChart>();
    chart->setTitle(title);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setMargins(QMargins(4, 4, 4, 4));
    return chart;
}

// Nought to a hundred, with room above so that the points at 100 % are not cut by the frame.
QValueAxis* PercentAxis(const QString& title)
{
    auto* axis = new QValueAxis;
    axis->setTitleText(title);
    axis->setRange(0, 105);
    // Dynamic ticks are counted from the anchor by the interval, which gives 0, 20 and so on to
    // 100. Fixed ticks would divide 0 to 105 evenly and label odd values.
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setTickInterval(20);
    axis->setLabelFormat(QStringLiteral("%d"));
    return axis;
}

// The scanners along the bottom, the values up the left.
void AttachScannerAxes(QChart& chart, QAbstractSeries* series, const QStringList& scanners, QValueAxis* values)
{
    auto* categories = new QBarCategoryAxis;
    categories->append(scanners);
    categories->setTitleText(QStringLiteral("Сканер"));
    // Scanners' names are long: a smaller font keeps them whole under their bars.
    QFont font = categories->labelsFont();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    categories->setLabelsFont(font);
    // An axis has to belong to the chart before a series can attach to it, and so does the series:
    // callers add the series first, then call this.
    chart.addAxis(categories, Qt::AlignBottom);
    series->attachAxis(categories);
    chart.addAxis(values, Qt::AlignLeft);
    series->attachAxis(values);
    // There is one series, and the scanners are already named under it, so a legend would add
    // nothing.
    chart.legend()->hide();
}

// Milliseconds from nought to a little above the top value.
QValueAxis* MsAxis(double top)
{
    auto* axis = new QValueAxis;
    axis->setTitleText(QStringLiteral("Время, мс"));
    // A longest time of 200 gives a range up to 230. With no time above nought the range is 0 to
    // 100, as an axis from 0 to 0 could show nothing.
    axis->setRange(0, top > 0 ? top * 1.15 : 100);
    axis->setLabelFormat(QStringLiteral("%d"));
    // Works on the range already set and may widen it to round figures, so it comes after
    // setRange.
    axis->applyNiceNumbers();
    return axis;
}

// Bars of one value per scanner, in the figures' order.
std::unique_ptr<QChart> ScannerBars(const std::vector<compare::ScannerSpeed>& speed, const QString& title,
                                    const QString& setName, QValueAxis* valueAxis,
                                    double (*valueOf)(const compare::ScannerSpeed&))
{
    auto chart = NewChart(title);
    auto* set = new QBarSet(setName);
    QStringList scanners;
    // A bar and its name are matched by position alone, so both lists grow in the same pass.
    for (const compare::ScannerSpeed& s : speed) {
        set->append(valueOf(s));
        scanners << CardCharts::ScannerName(s.scanner);
    }
    auto* series = new QBarSeries;
    series->append(set);
    series->setLabelsVisible(true);
    series->setLabelsFormat(QStringLiteral("@value"));
    // These are significant digits, not decimals: 66.6667 is shown as 66.67.
    series->setLabelsPrecision(4);
    chart->addSeries(series);
    AttachScannerAxes(*chart, series, scanners, valueAxis);
    return chart;
}

// Interpolates between the two neighbours of the position q * (n - 1). For 10, 20, 30, 40 and q =
// 0.25 the position is 0.75, giving 10 + 10 * 0.75 = 17.5. The values must be sorted and not
// empty, since the size less one would wrap round.
double Quantile(const std::vector<double>& sorted, double q)
{
    const double at = q * double(sorted.size() - 1);
    const auto below = static_cast<size_t>(std::floor(at));
    // Held to the last element, for a single value or q = 1, where there is no neighbour above.
    const size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (sorted[above] - sorted[below]) * (at - double(below));
}

}  // namespace

QString CardCharts::ScannerName(const QString& scanner)
{
    return scanner.isEmpty() ? QStringLiteral("(без комментария)") : scanner;
}

// Takes its own copy, so that sorting leaves the caller's scan order alone. One value gives a box
// whose five figures are equal.
std::optional<CardCharts::Box> CardCharts::BoxOf(std::vector<double> values)
{
    if (values.empty()) return std::nullopt;
    std::sort(values.begin(), values.end());
    return Box{values.front(), Quantile(values, 0.25), Quantile(values, 0.5), Quantile(values, 0.75), values.back()};
}

std::unique_ptr<QChart> CardCharts::Share(const compare::ParameterChart& figures)
{
    const QString parameter = compare::CardParameterName(figures.parameter);
    // The title takes the name up to its first comma; the axis below carries the whole name.
    auto chart = NewChart(QStringLiteral("Доля прочитанных: ") + parameter.section(u',', 0, 0));
    std::vector<double> values;
    for (const compare::ScannerCurve& curve : figures.curves) {
        auto* series = new QLineSeries;
        series->setName(ScannerName(curve.scanner));
        series->setPointsVisible(true);
        for (const compare::ParameterPoint& p : curve.points) {
            series->append(p.value, p.Share() * 100.0);
            values.push_back(p.value);
        }
        chart->addSeries(series);
    }
    std::sort(values.begin(), values.end());
    // Scanners usually share the printed values, and std::unique drops only neighbours, hence the
    // sort before it. The category axis also needs its values in rising order without repeats.
    values.erase(std::unique(values.begin(), values.end()), values.end());
    // A label at each value the card printed, not at round numbers between them.
    auto* x = new QCategoryAxis;
    x->setTitleText(Capitalised(parameter));
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    const int decimals = figures.parameter == compare::CardParameter::ModuleWidth ? 3 : 0;
    for (const double value : values) x->append(QLocale(QLocale::Russian).toString(value, 'f', decimals), value);
    // A little room on both sides, so that the points at the ends are not cut by the frame.
    const double pad = values.size() > 1 ? (values.back() - values.front()) * 0.06 : 1.0;
    x->setRange(values.empty() ? 0 : values.front() - pad, values.empty() ? 1 : values.back() + pad);
    chart->addAxis(x, Qt::AlignBottom);
    QValueAxis* y = PercentAxis(QStringLiteral("Прочитано, %"));
    chart->addAxis(y, Qt::AlignLeft);
    // Done once the curves and both axes are in the chart, so that every line is measured on the
    // same scales.
    for (QAbstractSeries* s : chart->series()) {
        s->attachAxis(x);
        s->attachAxis(y);
    }
    return chart;
}

std::unique_ptr<QChart> CardCharts::FirstRead(const std::vector<compare::ScannerSpeed>& speed)
{
    return ScannerBars(speed, QStringLiteral("Прочитано с первого скана"), QStringLiteral("Первое чтение"),
                       PercentAxis(QStringLiteral("Доля образцов, %")),
                       [](const compare::ScannerSpeed& s) { return s.FirstReadRate() * 100.0; });
}

std::unique_ptr<QChart> CardCharts::MedianTime(const std::vector<compare::ScannerSpeed>& speed)
{
    double top = 0;
    // The highest median is needed before the bars are made, because the axis is built from it.
    for (const compare::ScannerSpeed& s : speed) top = std::max(top, s.medianMs.value_or(0));
    // A scanner without a timed scan has a bar of nought: its name stays in line with the others.
    return ScannerBars(speed, QStringLiteral("Медиана времени скана"), QStringLiteral("Медиана"), MsAxis(top),
                       [](const compare::ScannerSpeed& s) { return s.medianMs.value_or(0); });
}

std::unique_ptr<QChart> CardCharts::ScanTimes(const std::vector<compare::ScannerSpeed>& speed)
{
    auto chart = NewChart(QStringLiteral("Время сканов: наименьшее, квартили, медиана, наибольшее"));
    auto* series = new QBoxPlotSeries;
    series->setName(QStringLiteral("Время скана"));
    QStringList scanners;
    double top = 0;
    for (const compare::ScannerSpeed& s : speed) {
        const std::optional<Box> box = BoxOf(s.scanMs);
        // Skipped before either list grows, so the names stay in step with the boxes. If every
        // scanner is skipped, top stays 0 and the axis falls back to 0 to 100.
        if (!box) continue;
        series->append(new QBoxSet(box->least, box->lowerQuartile, box->median, box->upperQuartile, box->greatest,
                                   ScannerName(s.scanner)));
        scanners << ScannerName(s.scanner);
        top = std::max(top, box->greatest);
    }
    chart->addSeries(series);
    AttachScannerAxes(*chart, series, scanners, MsAxis(top));
    return chart;
}

// The parameter charts come first, then the three per-scanner ones: two parameters give five
// charts, with the median time at index 3. Moving one changes what a saved index refers to.
std::vector<std::unique_ptr<QChart>> CardCharts::Build(const compare::CardFigures& figures)
{
    std::vector<std::unique_ptr<QChart>> charts;
    if (figures.Empty()) return charts;
    for (const compare::ParameterChart& c : figures.charts) charts.push_back(Share(c));
    charts.push_back(FirstRead(figures.speed));
    charts.push_back(MedianTime(figures.speed));
    charts.push_back(ScanTimes(figures.speed));
    return charts;
}
