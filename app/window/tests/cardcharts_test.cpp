// The charts of a test card's figures: each series holds the figures it is drawn from, drawn off
// screen into PNG; the pictures saved as PNG and SVG; the comparison report printing them after
// the samples, and a note in their place when the range has no card sample.

#include "barlogerror.h"
#include "cardcharts.h"
#include "cardchartsview.h"
#include "cardfigurefixture.h"
#include "chartpicture.h"
#include "comparisonpage.h"
#include "report.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBoxPlotSeries>
#include <QBoxSet>
#include <QCategoryAxis>
#include <QChart>
#include <QAction>
#include <QChartView>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTextBrowser>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>

namespace {

using compare::CardFigures;
using compare::CardParameter;

// The fixture with a scanner that sent no comment and has no timed scan.
CardFigures Figures()
{
    CardFigures f = cardfixture::Figures();
    f.charts[0].curves.push_back(cardfixture::Curve(QString(), {0.254, 0.508}, {1, 2}, 2));
    f.speed.push_back({QString(), 4, 1, std::nullopt, {}});
    return f;
}

QString AxisTitle(QChart* chart, Qt::Orientation orientation)
{
    const QList<QAbstractAxis*> axes = chart->axes(orientation);
    return axes.size() == 1 ? axes.front()->titleText() : QStringLiteral("%1 axes").arg(axes.size());
}

QStringList Categories(QChart* chart)
{
    auto* axis = qobject_cast<QBarCategoryAxis*>(chart->axes(Qt::Horizontal).value(0));
    return axis ? axis->categories() : QStringList{QStringLiteral("no category axis")};
}

// The one bar set's values.
std::vector<double> Bars(QChart* chart)
{
    std::vector<double> values;
    auto* series = qobject_cast<QBarSeries*>(chart->series().value(0));
    if (!series || series->count() != 1) return {-1};
    for (int i = 0; i < series->barSets()[0]->count(); ++i) values.push_back(series->barSets()[0]->at(i));
    return values;
}

QImage Drawn(QChart* chart, double scale)
{
    QImage image;
    image.loadFromData(ChartPicture({chart}, QSize(560, 360), 1, scale).Png(), "PNG");
    return image;
}

QImage ReadImage(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QImage image;
    image.loadFromData(file.readAll(), "PNG");
    return image;
}

}  // namespace

class TstCardCharts : public QObject {
    Q_OBJECT
private slots:
    void seriesHoldTheFigures();
    void onlyTheParametersTheCardVaried();
    void boxesOfScanTimes();
    void withoutCardSamplesANoteInsteadOfCharts();
    void picturesSavedAsPngAndSvg();
    void reportPrintsTheChartsAfterTheSamples();
};

void TstCardCharts::seriesHoldTheFigures()
{
    const CardFigures figures = Figures();
    const std::vector<std::unique_ptr<QChart>> charts = CardCharts::Build(figures);
    QCOMPARE(charts.size(), size_t(6));

    const QStringList xTitles{QStringLiteral("Ширина модуля, мм"), QStringLiteral("Уровень коррекции"),
                              QStringLiteral("Повреждение, % от исправимого")};
    for (int c = 0; c < 3; ++c) {
        QChart* chart = charts[size_t(c)].get();
        const compare::ParameterChart& expected = figures.charts[size_t(c)];
        QCOMPARE(AxisTitle(chart, Qt::Horizontal), xTitles[c]);
        QCOMPARE(AxisTitle(chart, Qt::Vertical), QStringLiteral("Прочитано, %"));
        const QList<QAbstractSeries*> series = chart->series();
        QCOMPARE(series.size(), qsizetype(expected.curves.size()));
        for (size_t s = 0; s < expected.curves.size(); ++s) {
            auto* line = qobject_cast<QLineSeries*>(series[qsizetype(s)]);
            QVERIFY(line);
            QCOMPARE(line->name(), CardCharts::ScannerName(expected.curves[s].scanner));
            QList<QPointF> points;
            for (const compare::ParameterPoint& p : expected.curves[s].points)
                points << QPointF(p.value, 100.0 * p.correct / p.samples);
            QCOMPARE(line->points(), points);
        }
        // Every point inside the axis, none on its frame.
        auto* x = qobject_cast<QValueAxis*>(chart->axes(Qt::Horizontal).value(0));
        QVERIFY(x);
        for (const compare::ScannerCurve& curve : expected.curves)
            for (const compare::ParameterPoint& p : curve.points) QVERIFY(x->min() < p.value && p.value < x->max());
        const QImage drawn = Drawn(chart, 2.0);
        QCOMPARE(drawn.size(), QSize(1120, 720));
    }
    // The module widths as printed, each labelled; the fifth scanner's two widths are among them.
    auto* widths = qobject_cast<QCategoryAxis*>(charts[0]->axes(Qt::Horizontal).value(0));
    QVERIFY(widths);
    QCOMPARE(widths->categoriesLabels(), (QStringList{"0,169", "0,212", "0,254", "0,339", "0,508"}));
    // Mertech at 0.212 mm: one of four.
    QCOMPARE(qobject_cast<QLineSeries*>(charts[0]->series()[2])->at(1), QPointF(0.212, 25.0));
    QCOMPARE(qobject_cast<QLineSeries*>(charts[0]->series()[3])->name(), QStringLiteral("(без комментария)"));

    const QStringList scanners{cardfixture::kDatalogic, cardfixture::kHoneywell, cardfixture::kMertech,
                               QStringLiteral("(без комментария)")};
    QChart* firstRead = charts[3].get();
    QCOMPARE(Categories(firstRead), scanners);
    QCOMPARE(Bars(firstRead), (std::vector<double>{85.0, 95.0, 62.5, 25.0}));
    QCOMPARE(AxisTitle(firstRead, Qt::Vertical), QStringLiteral("Доля образцов, %"));
    QChart* median = charts[4].get();
    QCOMPARE(Categories(median), scanners);
    // No timed scan: a bar of nought, the name still in line with the others.
    QCOMPARE(Bars(median), (std::vector<double>{247.0, 180.5, 310.0, 0.0}));
    QCOMPARE(AxisTitle(median, Qt::Vertical), QStringLiteral("Время, мс"));

    QChart* times = charts[5].get();
    auto* boxes = qobject_cast<QBoxPlotSeries*>(times->series().value(0));
    QVERIFY(boxes);
    QCOMPARE(boxes->count(), 3);  // the scanner without a timed scan has no box
    QCOMPARE(Categories(times), scanners.mid(0, 3));
    for (int i = 0; i < 3; ++i) {
        QBoxSet* set = boxes->boxSets()[i];
        const CardCharts::Box box = *CardCharts::BoxOf(figures.speed[size_t(i)].scanMs);
        QCOMPARE(set->label(), scanners[i]);
        const double values[] = {box.least, box.lowerQuartile, box.median, box.upperQuartile, box.greatest};
        for (int k = 0; k < 5; ++k) QCOMPARE(set->at(k), values[k]);
        // The box's median is the median the figures state.
        QCOMPARE(box.median, *figures.speed[size_t(i)].medianMs);
    }
    QCOMPARE(boxes->boxSets()[2]->at(QBoxSet::UpperExtreme), 620.0);
    QCOMPARE(Drawn(times, 1.0).size(), QSize(560, 360));
}

void TstCardCharts::onlyTheParametersTheCardVaried()
{
    CardFigures figures = cardfixture::Figures();
    figures.charts.erase(figures.charts.begin());
    figures.charts.pop_back();
    const auto charts = CardCharts::Build(figures);
    QCOMPARE(charts.size(), size_t(4));
    QCOMPARE(AxisTitle(charts[0].get(), Qt::Horizontal), QStringLiteral("Уровень коррекции"));
    // A label at each level printed, none between.
    auto* x = qobject_cast<QCategoryAxis*>(charts[0]->axes(Qt::Horizontal).value(0));
    QVERIFY(x);
    QCOMPARE(x->categoriesLabels(), (QStringList{"2", "4", "6"}));
    QCOMPARE(x->endValue(QStringLiteral("4")), 4.0);
}

void TstCardCharts::boxesOfScanTimes()
{
    using Box = CardCharts::Box;
    const struct {
        std::vector<double> values;
        std::optional<Box> box;
    } cases[] = {
        {{}, std::nullopt},
        {{300}, Box{300, 300, 300, 300, 300}},
        // Even count: the median is the mean of the middle two; quartiles interpolate.
        {{400, 100, 300, 200}, Box{100, 175, 250, 325, 400}},
        {{5, 1, 3, 2, 4}, Box{1, 2, 3, 4, 5}},
        // One slow scan stretches the whisker, not the box.
        {{10, 10, 10, 10, 1000}, Box{10, 10, 10, 10, 1000}},
    };
    for (const auto& c : cases) QCOMPARE(CardCharts::BoxOf(c.values), c.box);
}

void TstCardCharts::withoutCardSamplesANoteInsteadOfCharts()
{
    QVERIFY(CardCharts::Build({}).empty());
    QVERIFY(CardChartsView::ReportPicture({}).isEmpty());
    CardChartsView view;
    view.Show(cardfixture::Figures());
    QCOMPARE(view.Views().size(), size_t(6));
    QVERIFY(view.SaveButton->isEnabled());
    view.Show({});
    QVERIFY(view.Views().empty());
    QVERIFY(!view.SaveButton->isEnabled());
    QVERIFY2(view.Note->text().contains(QStringLiteral("нет сканов образцов тестовой карты")),
             qPrintable(view.Note->text()));
    bool asked = false;
    view.AskPath = [&](const QString&) {
        asked = true;
        return QString();
    };
    view.SaveClick();
    QVERIFY(!asked);
}

void TstCardCharts::picturesSavedAsPngAndSvg()
{
    QTemporaryDir dir;
    CardChartsView view;
    view.BaseName = QStringLiteral("графики 2026-12-14");
    view.Show(cardfixture::Figures());
    QString suggested;
    QString answer;
    view.AskPath = [&](const QString& name) {
        suggested = name;
        return answer;
    };

    // Every chart: two columns of three rows, at twice a screen's pixels.
    answer = dir.filePath(QStringLiteral("все.png"));
    view.SaveClick();
    QCOMPARE(suggested, QStringLiteral("графики 2026-12-14.png"));
    QCOMPARE(ReadImage(answer).size(), QSize(2 * 1120, 3 * 720));

    answer = dir.filePath(QStringLiteral("все.svg"));
    view.SaveClick();
    QSvgRenderer svg(answer);
    QVERIFY(svg.isValid());
    QCOMPARE(svg.viewBox(), QRect(0, 0, 2 * 560, 3 * 360));
    QFile svgFile(answer);
    QVERIFY(svgFile.open(QIODevice::ReadOnly));
    QVERIFY(svgFile.readAll().contains("<title>Графики тестовой карты</title>"));

    // One chart alone; a name without a known extension becomes a PNG.
    answer = dir.filePath(QStringLiteral("медиана"));
    view.SaveChartClick(4);
    QCOMPARE(suggested, QStringLiteral("графики 2026-12-14-5.png"));
    QCOMPARE(ReadImage(answer + QStringLiteral(".png")).size(), QSize(1120, 720));

    // Saving over a file replaces it whole; a folder that cannot be written keeps the old file
    // and says so.
    answer = dir.filePath(QStringLiteral("все.png"));
    view.SaveChartClick(0);
    QCOMPARE(ReadImage(answer).size(), QSize(1120, 720));
    QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    bool failed = false;
    try {
        view.SaveClick();
    } catch (const BarlogError& e) {
        failed = QString::fromUtf8(e.what()).contains(QStringLiteral("все.png"));
    }
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Root writes anywhere: then the save simply succeeds.
    if (!failed)
        QCOMPARE(ReadImage(answer).size(), QSize(2 * 1120, 3 * 720));
    else
        QCOMPARE(ReadImage(answer).size(), QSize(1120, 720));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), qsizetype(3));

    // Cancelled: nothing written.
    answer.clear();
    view.SaveClick();
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), qsizetype(3));

    // The context menu of a chart saves that chart.
    QCOMPARE(view.Views()[2]->actions().size(), qsizetype(1));
    answer = dir.filePath(QStringLiteral("повреждение.svg"));
    view.Views()[2]->actions()[0]->trigger();
    QCOMPARE(QSvgRenderer(answer).viewBox(), QRect(0, 0, 560, 360));
}

void TstCardCharts::reportPrintsTheChartsAfterTheSamples()
{
    ComparisonPage page;
    page.TemplateFolder = [] { return QStringLiteral(BARLOG_PROGRAM_DIR "/"); };
    QCOMPARE(page.Views->tabText(page.Views->indexOf(page.Charts)), QStringLiteral("Графики"));
    QCOMPARE(page.Views->tabText(page.Views->indexOf(page.Table)), QStringLiteral("Образцы"));
    // The charts take the room of the difference view, which speaks of the table's cells.
    page.Views->setCurrentWidget(page.Charts);
    QVERIFY(page.Diff->isHidden());
    page.Views->setCurrentWidget(page.Table);
    QVERIFY(!page.Diff->isHidden());

    auto pictures = [&](QStringList& texts) {
        std::vector<report::PreparedItem> found;
        const report::PreparedReport prepared = page.Report().Prepare();
        texts.clear();
        for (const report::PreparedPage& p : prepared.pages)
            for (const report::PreparedItem& item : p.items) {
                if (item.kind == report::PreparedItem::Kind::Picture) found.push_back(item);
                if (item.kind == report::PreparedItem::Kind::Text) texts << item.text;
            }
        return found;
    };

    QStringList texts;
    QVERIFY(pictures(texts).empty());
    QVERIFY2(texts.contains(QStringLiteral("В диапазоне нет сканов образцов тестовой карты.")),
             qPrintable(texts.join(u'\n')));

    page.ShowCardFigures(cardfixture::Figures());
    QCOMPARE(page.Charts->Views().size(), size_t(6));
    const std::vector<report::PreparedItem> found = pictures(texts);
    QCOMPARE(found.size(), size_t(1));
    QImage printed;
    QVERIFY(printed.loadFromData(found[0].picture));
    QCOMPARE(printed.size(), QSize(2 * 1120, 3 * 720));
    // The report's width, as tall as the picture is at that width.
    QCOMPARE(found[0].rect.width(), 185.0);
    QVERIFY(qAbs(found[0].rect.height() - 185.0 * 2160 / 2240) < 1e-9);
    QVERIFY(texts.contains(QStringLiteral("Тестовая карта")));
    QVERIFY(!texts.contains(QStringLiteral("В диапазоне нет сканов образцов тестовой карты.")));

    page.ShowCardFigures({});
    QVERIFY(pictures(texts).empty());
}

QTEST_MAIN(TstCardCharts)
#include "cardcharts_test.moc"
