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

namespace report {
namespace {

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
    w.GoToPage(99);
    EXPECT_EQ(w.CurrentPage(), 6);

    w.SetZoom(2.0);
    EXPECT_DOUBLE_EQ(w.Zoom(), 2.0);
    w.SetZoom(PreviewWindow::kFitWidth);
    const double fit = w.Zoom();
    w.resize(w.width() + 200, w.height());
    EXPECT_GT(w.Zoom(), fit);

    // Searching starts on the current page, moves on with each search and wraps around:
    // "item 5" is on page 1, "item 50" and "item 51" on page 6.
    w.GoToPage(0);
    ASSERT_TRUE(w.Find(QStringLiteral("ITEM 5")));
    EXPECT_EQ(w.CurrentHit().page, 0);
    EXPECT_EQ(w.CurrentHit().item, 4);
    ASSERT_TRUE(w.Find(QStringLiteral("item 5")));
    EXPECT_EQ(w.CurrentHit().page, 5);  // "item 50"
    ASSERT_TRUE(w.Find(QStringLiteral("item 5")));
    EXPECT_EQ(w.CurrentHit().page, 5);  // "item 51"
    EXPECT_EQ(w.CurrentPage(), 5);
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
    const DialogRunner previous = SetDialogRunner([&](QDialog& dialog) {
        auto& preview = dynamic_cast<PreviewWindow&>(dialog);
        shown = preview.Report();
        progressHidden = preview.findChild<QProgressBar*>("progress")->isHidden();
        visibleWhileRunning = preview.isVisible() && preview.isModal();
        return int(QDialog::Rejected);
    });
    report.ShowReport();
    SetDialogRunner(previous);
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
