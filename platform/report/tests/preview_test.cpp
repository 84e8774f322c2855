/*
 * Drives the preview window and its scrolling page view as a user would: pages turned, zoomed,
 * searched, saved, loaded and scrolled, then the state read back. The window tests take a prepared
 * report from ManyPages, or let ShowReport prepare one with the dialog runner replaced, so that no
 * modal loop waits for a user. The view tests use a page source that makes its pages on demand and
 * records which were read. Page numbers in calls and hits count from 0, while the page field and
 * the printed texts count from 1. Geometry is checked after the window is exposed, when its layout
 * is settled.
 */
#include "pageview.h"
#include "preview.h"
#include "report.h"

#include "test_util.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolBar>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

namespace report {
namespace {

// Source and link are static and shared by the calls: each call refills the source by assignment,
// so its address, which the link holds, stays the same. A band of 30 mm fits nine times into the
// 277 mm body of an A4 page (270 mm), so 60 records take six full pages and a seventh with six
// records. The tests below count on these numbers.
PreparedReport ManyPages()
{
    std::vector<std::vector<QVariant>> rows;
    for (int i = 0; i < 60; ++i) rows.push_back({QStringLiteral("item %1").arg(i + 1)});
    static MemoryDataSource source({"name"}, {});
    source = MemoryDataSource({"name"}, rows);
    static DataLink link;
    link.SetDataSet(&source);
    Report report;
    report.SetDataLink(&link);
    report.SetTitle(QStringLiteral("Накладная"));
    ReportTemplate tpl;
    Band& band = tpl.EnsureBand(BandKind::MasterData);
    band.heightMm = 30;
    ReportObject o;
    o.rect = QRectF(0, 0, 100, 10);
    o.text = QStringLiteral("[name]");
    band.objects.push_back(o);
    report.SetTemplate(tpl);
    return report.Prepare();  // 9 rows a page: 7 pages
}

TEST(Preview, NavigatesZoomsAndFindsWithHighlight)
{
    PreviewWindow w;
    w.SetReport(ManyPages());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.windowTitle(), "Накладная");
    ASSERT_EQ(w.PageCount(), 7);
    EXPECT_EQ(w.CurrentPage(), 0);
    EXPECT_DOUBLE_EQ(w.Zoom(), 1.0);  // the engine's default zoom

    w.GoToPage(3);
    EXPECT_EQ(w.CurrentPage(), 3);
    w.findChild<QAction*>("next")->trigger();
    EXPECT_EQ(w.CurrentPage(), 4);
    w.findChild<QAction*>("last")->trigger();
    EXPECT_EQ(w.CurrentPage(), 6);
    w.findChild<QAction*>("first")->trigger();
    EXPECT_EQ(w.CurrentPage(), 0);
    // A page past the end is brought back to the last one, index 6 of seven pages.
    w.GoToPage(99);
    EXPECT_EQ(w.CurrentPage(), 6);

    w.SetZoom(2.0);
    EXPECT_DOUBLE_EQ(w.Zoom(), 2.0);
    w.SetZoom(PreviewWindow::kFitWidth);
    const double fit = w.Zoom();
    // Fit to width is a mode, not a factor worked out once: the zoom has to follow the window when
    // it grows.
    w.resize(w.width() + 200, w.height());
    EXPECT_GT(w.Zoom(), fit);

    // Searching starts on the current page, moves on with each search and wraps around:
    // "item 5" is on page 1, "item 50" and "item 51" on page 6.
    w.GoToPage(0);
    // Letter case is ignored, and the next search, which differs in case alone, goes on from this
    // hit. Hits are a page and an item on it, both from 0: "item 5" is the fifth record, so page
    // 0, item 4; "item 50" is record index 49, and 49 / 9 gives page 5.
    ASSERT_TRUE(w.Find(QStringLiteral("ITEM 5")));
    EXPECT_EQ(w.CurrentHit().page, 0);
    EXPECT_EQ(w.CurrentHit().item, 4);
    ASSERT_TRUE(w.Find(QStringLiteral("item 5")));
    EXPECT_EQ(w.CurrentHit().page, 5);  // "item 50"
    ASSERT_TRUE(w.Find(QStringLiteral("item 5")));
    EXPECT_EQ(w.CurrentHit().page, 5);  // "item 51"
    EXPECT_EQ(w.CurrentPage(), 5);
    // Eleven texts contain "item 5": itself and 50 to 59. Three searches have reached "item 51";
    // eight more reach "item 59" and the ninth wraps round to page 0.
    for (int i = 0; i < 9; ++i) w.Find(QStringLiteral("item 5"));  // 52..59, then item 5 again
    EXPECT_EQ(w.CurrentHit().page, 0);
    EXPECT_FALSE(w.Find(QStringLiteral("no such text")));

    const QImage shot = w.grab().toImage();  // the highlighted page paints without trouble
    EXPECT_FALSE(shot.isNull());
}

// At its opening size the toolbar holds every control whole: none pushed into the overflow
// menu, the search field wide enough for its hint; an empty report counts no page.
TEST(Preview, ToolbarFitsAtTheOpeningSize)
{
    for (const bool empty : {false, true}) {
        PreviewWindow w;
        w.SetReport(empty ? PreparedReport{} : ManyPages());
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        auto* find = w.findChild<QLineEdit*>("findText");
        ASSERT_NE(find, nullptr);
        // The advance is that of the bare hint text; the 16 pixels on top leave room for what the
        // field draws around it.
        EXPECT_GE(find->width(), find->fontMetrics().horizontalAdvance(find->placeholderText()) + 16);
        auto* toolbar = w.findChild<QToolBar*>();
        ASSERT_NE(toolbar, nullptr);
        for (QAction* a : toolbar->actions()) {
            QWidget* shown = toolbar->widgetForAction(a);
            ASSERT_NE(shown, nullptr);
            EXPECT_TRUE(shown->isVisible()) << qPrintable(a->objectName() + a->text());
        }
        auto* page = w.findChild<QSpinBox*>("page");
        ASSERT_NE(page, nullptr);
        // The page field counts from 1, so 0 is free to mean that there is no page.
        EXPECT_EQ(page->value(), empty ? 0 : 1);
    }
}

TEST(Preview, SavesAndLoadsPreparedReportsAndExportsPdf)
{
    QTemporaryDir dir;
    PreviewWindow w;
    const PreparedReport prepared = ManyPages();
    w.SetReport(prepared);
    const QString saved = dir.filePath(QStringLiteral("report.lrp"));
    w.SaveTo(saved);
    // The extension picks the format, in any letter case: .PDF exports a PDF, .lrp stores the
    // prepared report. The file is read straight after the call, so SaveTo must not return before
    // it is written.
    w.SaveTo(dir.filePath(QStringLiteral("report.PDF")));
    QFile pdf(dir.filePath(QStringLiteral("report.PDF")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF-"));

    PreviewWindow other;
    other.LoadFrom(saved);
    EXPECT_EQ(other.Report(), prepared);
    EXPECT_EQ(other.PageCount(), 7);

    // A file that is not a prepared report is refused and the window keeps what it had.
    EXPECT_THROW(other.LoadFrom(dir.filePath(QStringLiteral("report.PDF"))), std::runtime_error);
    EXPECT_EQ(other.Report(), prepared);
    // Data that starts well but breaks off must throw too, not give a report with its last pages
    // lost.
    QByteArray cut = prepared.Serialize();
    cut.chop(20);
    EXPECT_THROW(PreparedReport::Deserialize(cut), std::runtime_error);
}

TEST(Preview, ShowReportPreparesThenRunsTheModalPreview)
{
    auto source = test::ThreeRecords();
    DataLink link(QStringLiteral("frDBDataSet1"));
    link.SetDataSet(&source);
    Report report;
    report.SetDataLink(&link);
    report.SetTitle(QStringLiteral("Накладная"));
    report.SetTemplate(test::SymbolTemplate());
    int calls = 0;
    report.SetOnGetValue([&](const QString& name, QVariant& value) {
        if (name == u"marka") {
            ++calls;
            value = test::CodeString(source.Value("fmarka").toString());
        }
    });
    PreparedReport shown;
    bool progressHidden = false;
    bool visibleWhileRunning = false;
    // The runner stands in for the dialog's modal loop, so what it sees is the state in which a
    // user would get the window: pages ready, progress hidden, already visible and modal. The
    // previous runner goes back after the call, as the setting outlives this test.
    const DialogRunner previous = SetDialogRunner([&](QDialog& dialog) {
        auto& preview = dynamic_cast<PreviewWindow&>(dialog);
        shown = preview.Report();
        progressHidden = preview.findChild<QProgressBar*>("progress")->isHidden();
        visibleWhileRunning = preview.isVisible() && preview.isModal();
        return int(QDialog::Rejected);
    });
    report.ShowReport();
    SetDialogRunner(previous);
    // One question for each of the three records: showing the preview doesn't prepare the report
    // again. Each record prints two texts, hence six below.
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(test::Texts(shown).size(), 6u);
    EXPECT_EQ(shown.title, "Накладная");
    EXPECT_TRUE(progressHidden);
    EXPECT_TRUE(visibleWhileRunning);
}

}  // namespace
}  // namespace report

namespace report {
namespace {

// [name] is a field of the source, so the handler is asked for [v] alone, once a record, and the
// count tells how many records were reached. Closing the window at the third must stop the run
// before the fourth of 500, and the dialog runner must not be called for a preview already closed.
TEST(Preview, ClosingThePreviewWhilePreparingStopsThePreparation)
{
    std::vector<std::vector<QVariant>> rows(500, std::vector<QVariant>{QStringLiteral("x")});
    MemoryDataSource source({"name"}, rows);
    DataLink link;
    link.SetDataSet(&source);
    Report report;
    report.SetDataLink(&link);
    ReportTemplate tpl;
    ReportObject o;
    o.rect = QRectF(0, 0, 10, 5);
    o.text = QStringLiteral("[name] [v]");
    tpl.EnsureBand(BandKind::MasterData).objects.push_back(o);
    report.SetTemplate(tpl);
    int asked = 0;
    report.SetOnGetValue([&](const QString&, QVariant&) {
        if (++asked == 3) {
            auto* preview = qobject_cast<PreviewWindow*>(QApplication::activeModalWidget());
            ASSERT_NE(preview, nullptr);  // shown, with its progress, while preparing
            EXPECT_FALSE(preview->findChild<QProgressBar*>("progress")->isHidden());
            preview->close();
        }
    });
    int runs = 0;
    const DialogRunner previous = SetDialogRunner([&](QDialog&) { return ++runs; });
    report.ShowReport();
    SetDialogRunner(previous);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(runs, 0);
}

}  // namespace
}  // namespace report

namespace report {
namespace {

// A third of a million A4 pages made from their number, one line of text each; remembers the
// pages read.
class ManyPagesSource : public PageSource {
public:
    static constexpr int kPages = 300000;
    int PageCount() const override { return kPages; }
    QSizeF PageSize(int) const override { return {210, 297}; }
    PreparedPage Page(int page) const override
    {
        read.insert(page);
        PreparedPage p;
        p.sizeMm = PageSize(page);
        PreparedItem item;
        item.kind = PreparedItem::Kind::Text;
        item.rect = QRectF(20, 250, 100, 10);
        item.text = QStringLiteral("page %1").arg(page + 1);
        p.items.push_back(item);
        return p;
    }
    // Mutable because Page() is const. A set, so painting a page twice does not matter; PageSize()
    // leaves no trace here, so layout may ask for sizes freely.
    mutable std::set<int> read;
};

// Page numbers in the order of the layout, top to bottom.
std::vector<int> PagesInView(const PageView& view)
{
    std::vector<int> pages;
    for (const PageView::Placed& p : view.Layout()) pages.push_back(p.page);
    return pages;
}

TEST(PageView, ScrollsByPageThroughAThirdOfAMillionPagesAtFullSize)
{
    ManyPagesSource pages;
    PageView view;
    view.resize(800, 600);
    view.SetSource(&pages);
    const double px = 96 / 25.4;  // 100 %
    view.SetPxPerMm(px);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const int pageHeight = int(std::lround(297 * px));
    const int height = view.viewport()->height();
    QScrollBar* bar = view.verticalScrollBar();

    // Every page keeps its size, and the scroll bar spans them all.
    ASSERT_FALSE(view.Layout().empty());
    EXPECT_EQ(view.Layout().front().rect.height(), pageHeight);
    EXPECT_EQ(view.Layout().front().rect.top(), PageView::kGap);
    // The bar counts steps, StepsPerPage() to a page, not pixels; the tolerances further down take
    // up the rounding between the two.
    EXPECT_GT(bar->maximum(), (ManyPagesSource::kPages - 1) * view.StepsPerPage());

    // A page far down comes to the top; painting reads only the pages in view.
    view.ScrollToPage(250000);
    EXPECT_EQ(view.TopPage(), 250000);
    EXPECT_EQ(view.CurrentPage(), 250000);
    EXPECT_EQ(PagesInView(view), (std::vector<int>{250000}));
    // Showing the view has already painted pages; without clearing, those would count as read by
    // the grab.
    pages.read.clear();
    EXPECT_FALSE(view.grab().isNull());
    EXPECT_EQ(pages.read, (std::set<int>{250000}));

    // A line step moves by pixels, a page step by about the view's height, into the next page.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(view.TopPage(), 250000);
    EXPECT_NEAR(view.TopOffset(), 20, 2);
    // A page is 1123 pixels high (297 mm at 96 dpi) and the view about 600. From offset 20 one
    // page step leads to about 620, where the view's foot reaches past 1123 into the next page; a
    // second step passes the page's end.
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_NEAR(view.TopOffset(), 20 + height, 3);
    EXPECT_EQ(PagesInView(view), (std::vector<int>{250000, 250001}));
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(view.TopPage(), 250001);
    EXPECT_EQ(view.CurrentPage(), 250001);

    // At the end the last page's bottom sits a gap above the view's bottom.
    bar->setValue(bar->maximum());
    const auto end = view.Layout();
    ASSERT_FALSE(end.empty());
    EXPECT_EQ(end.back().page, ManyPagesSource::kPages - 1);
    // QRect's bottom() is the last row inside the rectangle, one less than top plus height, hence
    // the + 1.
    EXPECT_NEAR(end.back().rect.bottom() + 1 + PageView::kGap, height, 2);

    // Zooming keeps the page being read, in or out; at 5 % many whole pages are in view.
    view.ScrollToPage(123456);
    ASSERT_EQ(view.CurrentPage(), 123456);
    view.SetPxPerMm(2 * px);
    EXPECT_EQ(view.CurrentPage(), 123456);
    // The height is rounded from millimetres at each zoom, not scaled from the rounded one: 2245
    // pixels here, where twice 1123 would be 2246.
    EXPECT_EQ(view.Layout().front().rect.height(), int(std::lround(297 * 2 * px)));
    view.SetPxPerMm(0.05 * px);
    EXPECT_EQ(view.CurrentPage(), 123456);
    // The gap between pages stays the same number of pixels at any zoom, so it is added to the
    // scaled height unscaled.
    EXPECT_GE(view.Layout().size(), size_t(height / (0.05 * pageHeight + PageView::kGap)));

    // A rectangle near a page's foot is brought into view, the page with it.
    view.SetPxPerMm(px);
    view.ScrollToPage(0);
    // The rectangle begins some 945 pixels below the page's top, more than the view's height, so
    // bringing the page's top into view would not be enough.
    view.EnsureVisible(77777, QRectF(20, 250, 100, 10));
    EXPECT_EQ(view.CurrentPage(), 77777);
    bool shown = false;
    for (const PageView::Placed& p : view.Layout())
        if (p.page == 77777) {
            const int top = p.rect.top() + int(250 * px);
            shown = top >= 0 && top + int(10 * px) <= height;
        }
    EXPECT_TRUE(shown);
}

TEST(PageView, ViewsNoPagesAndTheCurrentPageFollowsTheScrollBar)
{
    PageView view;
    view.resize(400, 300);
    view.SetSource(nullptr);
    EXPECT_TRUE(view.Layout().empty());
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 0);
    EXPECT_FALSE(view.grab().isNull());

    ManyPagesSource pages;
    std::vector<int> noted;
    // Connected before the source is set, so that the first notice, for page 0, is caught as well.
    QObject::connect(&view, &PageView::CurrentPageChanged, [&](int page) { noted.push_back(page); });
    view.SetSource(&pages);
    view.SetPxPerMm(1.0);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.verticalScrollBar()->setValue(10 * view.StepsPerPage());
    ASSERT_FALSE(noted.empty());
    EXPECT_EQ(noted.front(), 0);
    EXPECT_EQ(noted.back(), view.CurrentPage());
    // At 1 pixel per mm a page is 297 pixels high, about the height of the view, so parts of two
    // pages can be in view and the current one may be later than page 10.
    EXPECT_GE(view.CurrentPage(), 10);
}

}  // namespace
}  // namespace report
