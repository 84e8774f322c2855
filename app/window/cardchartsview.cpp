/*
 * Shows the test card's charts in a scrolling grid of two columns and saves them as pictures. Show
 * keeps a copy of the figures and rebuilds the views from it. Saving builds new charts from that
 * same copy, so the picture does not depend on the size of the views on screen. Clicks go through
 * Run, and the file name comes from AskPath; both are replaceable and have working defaults set in
 * the constructor. ReportPicture needs no widget and makes its PNG straight from the figures it is
 * given.
 */
#include "cardchartsview.h"

#include "atomicfile.h"
#include "barlogerror.h"
#include "writeerror.h"

#include "cardcharts.h"
#include "chartpicture.h"

#include <QAction>
#include <QChart>
#include <QChartView>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kColumns = 2;
// A chart's size in a picture: the fonts of a chart are laid out for about this much room.
const QSize kCell(560, 360);
// PNG pictures at twice a screen's pixels: sharp on paper at the report's width (185 mm,
// about 300 dpi) and in a document.
constexpr double kPngScale = 2.0;

// An empty list means every chart; otherwise the charts come in the order asked for, and an index
// outside the built set is passed over.
std::vector<std::unique_ptr<QChart>> Charts(const compare::CardFigures& figures, const std::vector<int>& which)
{
    std::vector<std::unique_ptr<QChart>> all = CardCharts::Build(figures);
    if (which.empty()) return all;
    std::vector<std::unique_ptr<QChart>> chosen;
    for (int i : which)
        if (i >= 0 && i < static_cast<int>(all.size())) chosen.push_back(std::move(all[static_cast<size_t>(i)]));
    return chosen;
}

// The pointers are borrowed: the vector of owners must outlive whatever uses them.
std::vector<QChart*> Pointers(const std::vector<std::unique_ptr<QChart>>& charts)
{
    std::vector<QChart*> out;
    for (const auto& c : charts) out.push_back(c.get());
    return out;
}

}  // namespace

CardChartsView::CardChartsView(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    Note = new QLabel(this);
    Note->setWordWrap(true);
    top->addWidget(Note, 1);
    SaveButton = new QPushButton(QStringLiteral("Сохранить графики"), this);
    SaveButton->setToolTip(QStringLiteral("Все графики одной картинкой, PNG или SVG; один график — "
                                          "из меню по правой кнопке на нём"));
    top->addWidget(SaveButton);
    layout->addLayout(top);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    grid_ = new QWidget(scroll_);
    gridLayout_ = new QGridLayout(grid_);
    gridLayout_->setContentsMargins(0, 0, 0, 0);
    scroll_->setWidget(grid_);
    layout->addWidget(scroll_, 1);

    // Calls the handler directly, so a view used on its own works and lets exceptions out to the
    // caller.
    Run = [](const std::function<void()>& handler) { handler(); };
    AskPath = [this](const QString& suggested) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить графики"), suggested,
                                            QStringLiteral("PNG (*.png);;SVG (*.svg)"));
    };
    // Run is looked up at the moment of the click, so a replacement set after construction takes
    // effect without reconnecting.
    connect(SaveButton, &QPushButton::clicked, this, [this] { Run([this] { SaveClick(); }); });
    // Starts from empty figures, which puts up the note, hides the grid and disables the button.
    Show({});
}

void CardChartsView::Show(const compare::CardFigures& figures)
{
    figures_ = figures;
    // Deleting a view also takes it out of the grid layout, and its save action goes with it as
    // its child.
    for (QChartView* v : views_) delete v;
    views_.clear();
    std::vector<std::unique_ptr<QChart>> charts = CardCharts::Build(figures_);
    for (size_t i = 0; i < charts.size(); ++i) {
        // The view takes ownership of the chart, so the unique pointer has to let go of it here.
        auto* view = new QChartView(charts[i].release(), grid_);
        view->setRenderHint(QPainter::Antialiasing);
        view->setMinimumSize(360, 260);
        view->setContextMenuPolicy(Qt::ActionsContextMenu);
        auto* save = new QAction(QStringLiteral("Сохранить этот график…"), view);
        // The action remembers a position, not a chart, because saving builds the charts anew in
        // the same order.
        const int index = static_cast<int>(i);
        connect(save, &QAction::triggered, this, [this, index] { Run([this, index] { SaveChartClick(index); }); });
        view->addAction(save);
        // Fills row by row: index 3 goes to row 1, column 1.
        gridLayout_->addWidget(view, index / kColumns, index % kColumns);
        views_.push_back(view);
    }
    Note->setText(figures_.Empty()
                      ? QStringLiteral("В диапазоне нет сканов образцов тестовой карты: графики строятся по ним. "
                                       "Напечатайте карту, отсканируйте её образцы каждым сканером и сравните снова.")
                      : QStringLiteral("По сканам образцов тестовой карты, сканеров: %1. Прочитан — хотя бы один "
                                       "скан образца совпал с эталоном карты; первое чтение — совпал первый скан.")
                            .arg(figures_.speed.size()));
    scroll_->setVisible(!views_.empty());
    SaveButton->setEnabled(!views_.empty());
}

void CardChartsView::SaveClick() { Save(BaseName, {}); }

void CardChartsView::SaveChartClick(int index)
{
    if (index < 0 || index >= static_cast<int>(views_.size())) return;
    // File names count from one: index 0 with the default base name suggests "графики-1".
    Save(QStringLiteral("%1-%2").arg(BaseName).arg(index + 1), {index});
}

void CardChartsView::Save(const QString& name, const std::vector<int>& which)
{
    if (figures_.Empty()) return;
    QString path = AskPath(name + QStringLiteral(".png"));
    if (path.isEmpty()) return;
    const QString suffix = QFileInfo(path).suffix().toLower();
    // A name without a known ending gets one added, not replaced: "card.v2" becomes "card.v2.png".
    // The suffix read earlier is kept, so such a name is still written as PNG.
    if (suffix != u"png" && suffix != u"svg") path += QStringLiteral(".png");
    // Must stay alive until the picture has been rendered below, since ChartPicture is handed bare
    // pointers.
    const std::vector<std::unique_ptr<QChart>> charts = Charts(figures_, which);
    const bool svg = suffix == u"svg";
    const ChartPicture picture(Pointers(charts), kCell, kColumns, svg ? 1.0 : kPngScale);
    // Written whole or not at all: a cut picture would still open, showing part of a chart.
    try {
        files::WriteFileAtomically(path, svg ? picture.Svg(QStringLiteral("Графики тестовой карты")) : picture.Png(),
                                   QStringLiteral("не удалось записать %1").arg(QFileInfo(path).fileName()));
    } catch (const files::WriteError& e) {
        // Passes the failure on as the program's own error type, with its text, to whatever Run
        // does with errors.
        throw BarlogError(e.what());
    }
}

QByteArray CardChartsView::ReportPicture(const compare::CardFigures& figures)
{
    const std::vector<std::unique_ptr<QChart>> charts = CardCharts::Build(figures);
    // Figures without a card sample give no charts, and the caller gets an empty array instead of
    // a blank picture.
    if (charts.empty()) return {};
    return ChartPicture(Pointers(charts), kCell, kColumns, kPngScale).Png();
}
