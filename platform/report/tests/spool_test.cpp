// Long reports: past the memory limit the pages go to a spool file, and everything that reads
// pages (page numbers, saving, PDF export, the preview) sees the same report as in memory.
#include "preview.h"
#include "pagerender.h"
#include "report.h"

#include "test_util.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace report {
namespace {

// 100 rows with page header and footer: 4 pages whose texts use [PAGE] and [PAGES].
struct Numbered {
    MemoryDataSource source{{"fid"}, {}};
    DataLink link{QStringLiteral("frDBDataSet1")};
    Report report;

    Numbered()
    {
        std::vector<std::vector<QVariant>> rows;
        for (int i = 0; i < 100; ++i) rows.push_back({i + 1});
        source = MemoryDataSource({"fid"}, rows);
        link.SetDataSet(&source);
        report.SetDataLink(&link);
        report.SetTitle(QStringLiteral("Накладная"));
        ReportTemplate tpl;
        test::AddTextBand(tpl, BandKind::PageHeader, 10, QStringLiteral("Header [PAGE] of [PAGES]"));
        test::AddTextBand(tpl, BandKind::MasterData, 10, QStringLiteral("Row [fid]"));
        test::AddTextBand(tpl, BandKind::PageFooter, 7, QStringLiteral("Page [PAGE] of [PAGES]"));
        report.SetTemplate(tpl);
    }
};

TEST(Spool, ASpooledReportReadsAsTheSameReportInMemory)
{
    Numbered memory;
    const PreparedReport inMemory = memory.report.Prepare();
    ASSERT_FALSE(inMemory.IsSpooled());
    ASSERT_EQ(inMemory.PageCount(), 4);

    // Limits that spool from the first page on, from a later page on, and never.
    for (const qint64 limit : {qint64(0), qint64(5000), qint64(1) << 40}) {
        SCOPED_TRACE(limit);
        Numbered spooledFixture;
        spooledFixture.report.SetPagesMemoryLimit(limit);
        const PreparedReport spooled = spooledFixture.report.Prepare();
        EXPECT_EQ(spooled.IsSpooled(), limit < (qint64(1) << 40));
        if (spooled.IsSpooled()) EXPECT_TRUE(spooled.pages.empty());
        ASSERT_EQ(spooled.PageCount(), 4);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(spooled.PageSize(i), inMemory.PageSize(i));
            // The page count, unknown while the first pages were made, reads as 4 on every page.
            EXPECT_EQ(spooled.Page(i), inMemory.Page(i));
            EXPECT_EQ(spooled.Page(i).items.back().text, QStringLiteral("Page %1 of 4").arg(i + 1));
        }
        // Pages read back in any order, more often than the recent ones kept.
        for (const int i : {3, 0, 2, 1, 3, 3, 0}) EXPECT_EQ(spooled.Page(i), inMemory.Page(i));
        EXPECT_EQ(spooled, inMemory);
        EXPECT_EQ(spooled.Serialize(), inMemory.Serialize());
    }
}

TEST(Spool, SavingStreamsTheSameFileAndLoadingGivesTheReportBack)
{
    QTemporaryDir dir;
    Numbered f;
    f.report.SetPagesMemoryLimit(0);
    const PreparedReport spooled = f.report.Prepare();
    ASSERT_TRUE(spooled.IsSpooled());
    const QString path = dir.filePath(QStringLiteral("report.lrp"));
    spooled.SaveToFile(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), spooled.Serialize());
    EXPECT_EQ(PreparedReport::LoadFromFile(path), spooled);

    // A folder or a cut file is refused.
    EXPECT_THROW(PreparedReport::LoadFromFile(dir.path()), std::runtime_error);
    QByteArray cut = spooled.Serialize();
    cut.chop(7);
    QFile damaged(dir.filePath(QStringLiteral("cut.lrp")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(cut);
    damaged.close();
    EXPECT_THROW(PreparedReport::LoadFromFile(damaged.fileName()), std::runtime_error);
}

TEST(Spool, CopiesShareTheirPagesAndOnlyAnUnsharedReportGrows)
{
    Numbered f;
    f.report.SetPagesMemoryLimit(0);
    PreparedReport spooled = f.report.Prepare();
    PreparedReport copy = spooled;
    EXPECT_EQ(copy, spooled);
    EXPECT_THROW(copy.AppendPage(PreparedPage{}), std::logic_error);
    copy = PreparedReport{};
    spooled.AppendPage(PreparedPage{QSizeF(100, 100), {}});
    EXPECT_EQ(spooled.PageCount(), 5);
    EXPECT_EQ(spooled.PageSize(4), QSizeF(100, 100));
}

TEST(Spool, PdfExportAndPreviewReadSpooledPages)
{
    Numbered memory;
    Numbered spooledFixture;
    spooledFixture.report.SetPagesMemoryLimit(0);
    const PreparedReport inMemory = memory.report.Prepare();
    const PreparedReport spooled = spooledFixture.report.Prepare();
    ASSERT_TRUE(spooled.IsSpooled());

    QTemporaryDir dir;
    ExportPdf(spooled, dir.filePath(QStringLiteral("s.pdf")));
    ExportPdf(inMemory, dir.filePath(QStringLiteral("m.pdf")));
    QFile s(dir.filePath(QStringLiteral("s.pdf")));
    QFile m(dir.filePath(QStringLiteral("m.pdf")));
    ASSERT_TRUE(s.open(QIODevice::ReadOnly) && m.open(QIODevice::ReadOnly));
    // Same pages: the files differ only in their creation date and document id.
    EXPECT_EQ(s.size(), m.size());
    EXPECT_EQ(RenderPageImage(spooled.Page(2), 50), RenderPageImage(inMemory.Page(2), 50));

    PreviewWindow w;
    w.SetReport(spooled);
    w.show();
    EXPECT_EQ(w.PageCount(), 4);
    w.findChild<QAction*>("last")->trigger();
    EXPECT_EQ(w.CurrentPage(), 3);
    ASSERT_TRUE(w.Find(QStringLiteral("row 77")));
    EXPECT_EQ(w.CurrentHit().page, 2);  // 26 rows a page
    EXPECT_FALSE(w.grab().toImage().isNull());
}

// Cancel in the progress row, like closing the window, stops preparing and opens no preview.
TEST(Spool, CancelDuringPreparationStopsItAndShowsNothing)
{
    for (const bool byButton : {true, false}) {
        SCOPED_TRACE(byButton);
        Numbered f;
        int asked = 0;
        f.source = MemoryDataSource({"fid"}, std::vector<std::vector<QVariant>>(5000, {QVariant(1)}));
        ReportTemplate tpl = f.report.Template();
        tpl.FindBand(BandKind::MasterData)->objects.front().text = QStringLiteral("[fid] [v]");
        f.report.SetTemplate(tpl);
        f.report.SetOnGetValue([&](const QString&, QVariant&) {
            if (++asked != 3) return;
            auto* preview = qobject_cast<PreviewWindow*>(QApplication::activeModalWidget());
            ASSERT_NE(preview, nullptr);
            EXPECT_FALSE(preview->findChild<QProgressBar*>("progress")->isHidden());
            // The toolbar waits for the pages; closing does not.
            EXPECT_FALSE(preview->findChild<QAction*>("save")->isEnabled());
            EXPECT_TRUE(preview->findChild<QAction*>("exit")->isEnabled());
            if (byButton)
                preview->findChild<QPushButton*>("cancel")->click();
            else
                preview->close();
        });
        int runs = 0;
        const DialogRunner previous = SetDialogRunner([&](QDialog&) { return ++runs; });
        f.report.ShowReport();
        SetDialogRunner(previous);
        EXPECT_EQ(asked, 3);
        EXPECT_EQ(runs, 0);
    }
}

}  // namespace
}  // namespace report
