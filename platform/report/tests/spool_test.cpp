// Long reports: past the memory limit the pages go to a spool file, and everything that reads
// pages (page numbers, saving, PDF export, the preview) sees the same report as in memory.
#include "preview.h"
#include "pagerender.h"
#include "pagespool.h"
#include "report.h"

#include "test_util.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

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

// Every kind of item and of text comes back from the spool as it went in, whatever page it is.
TEST(Spool, PagesComeBackWithEveryItemAsItWent)
{
    auto text = [](const QString& s) {
        PreparedItem it;
        it.kind = PreparedItem::Kind::Text;
        it.rect = QRectF(1.25, 2.5, 60, 0.001);
        it.text = s;
        it.fontName = QStringLiteral("Code PDF417");
        it.fontSize = 11.52;
        it.bold = true;
        it.alignment = 2;
        it.frame = true;
        it.lineHeightMm = 4.064;
        it.ascentMm = 3.1;
        it.lineWidthMm = 0.3;
        return it;
    };
    PreparedItem picture;
    picture.kind = PreparedItem::Kind::Picture;
    picture.rect = QRectF(0, 0, 40, 12);
    picture.picture = QByteArray("BM\0\1\2\xff", 6);
    PreparedItem line;
    line.kind = PreparedItem::Kind::Line;
    line.rect = QRectF(5, 5, -3, 0);  // lines may run backwards
    line.lineWidthMm = 0.5;
    std::vector<PreparedPage> pages(4);
    pages[0].sizeMm = QSizeF(210, 297);
    pages[0].items = {text(QStringLiteral("+*ABC\n+*DEF")), text(QStringLiteral("Накладная №1")), picture, line,
                      // Latin-1 beyond ASCII, a character past the Basic Multilingual Plane, an empty text
                      text(QStringLiteral("caf\u00e9 \u00ff")), text(QString::fromUtf16(u"\U0001F600")), text({}),
                      // The first character past Latin-1, early in a long text and at the end of one
                      text(QChar(0x100) + QString(40, u'y')), text(QString(47, u'z') + QChar(0x100))};
    pages[1].sizeMm = QSizeF(297, 210);  // a page with no items
    pages[2].sizeMm = QSizeF(100, 50);
    PreparedItem noise = picture;  // bytes that do not compress
    QRandomGenerator random(23);
    noise.picture.resize(20000);
    for (char& c : noise.picture) c = char(random.bounded(256));
    pages[2].items = {text(QString(100000, u'x') + QStringLiteral("ж")), noise};
    // The text a style was first seen with, again; and more styles than the spool keeps (a
    // report that shrinks each text to its page has a font size per text).
    pages[3].sizeMm = QSizeF(210, 297);
    pages[3].items = {text(QStringLiteral("+*ABC\n+*DEF")), line};
    for (int i = 0; i < 5000; ++i) {
        pages[3].items.push_back(text(QStringLiteral("+*ABC\n+*DEF")));
        pages[3].items.back().fontSize = 1 + i / 1000.0;
        pages[3].items.back().rect.translate(0, i / 100.0);
    }
    PageSpool spool;
    for (const PreparedPage& page : pages) spool.Append(page);
    ASSERT_EQ(spool.Count(), 4);
    // Read out of order and more than the few pages the spool keeps at hand.
    for (int i : {2, 0, 3, 1, 0, 2, 1, 1, 0, 3}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(spool.Size(i), pages[size_t(i)].sizeMm);
        EXPECT_EQ(spool.Read(i), pages[size_t(i)]);
    }
}

// Pages of a few items each, told apart by their texts and places; the first is larger than what
// the spool keeps of the first pages to compress the later ones against.
std::vector<PreparedPage> NumberedPages(int count)
{
    std::vector<PreparedPage> pages(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        PreparedPage& page = pages[size_t(i)];
        page.sizeMm = QSizeF(210, 297);
        for (int row = 0; row < 3; ++row) {
            PreparedItem label;
            label.rect = QRectF(10, 20 + row * 50, 40, 5);
            label.text = QStringLiteral("Код:");
            label.fontName = QStringLiteral("DejaVu Sans");
            PreparedItem code = label;
            code.rect = QRectF(60, 20 + row * 50 + i % 7, 60, 30);
            code.text = QStringLiteral("+*%1-%2*+\n").arg(i).arg(row).repeated(i == 0 ? 2000 : 8);
            code.fontName = QStringLiteral("Code PDF417");
            page.items.push_back(label);
            page.items.push_back(code);
        }
    }
    return pages;
}

// The spool's file, found among the process's open files: it has no name of its own.
int SpoolFile()
{
    int found = -1;
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files | QDir::System)) {
        const QString target = fd.symLinkTarget();
        if (QFileInfo(target).fileName().startsWith(QStringLiteral("barlog-pages-"))) {
            EXPECT_EQ(found, -1) << "more than one spool is open";
            found = fd.fileName().toInt();
        }
    }
    return found;
}

// Any byte of the file changed is found on the page it belongs to (the page is refused, not read
// as another page), and the other pages still read back.
TEST(Spool, ADamagedPageIsRefusedAndTheOthersStillRead)
{
    const std::vector<PreparedPage> pages = NumberedPages(4);
    qint64 fileSize = 0;
    {
        PageSpool spool;
        for (const PreparedPage& page : pages) spool.Append(page);
        spool.Flush();
        fileSize = ::lseek(SpoolFile(), 0, SEEK_END);
    }
    ASSERT_GT(fileSize, 0);
    // Every byte of the last three pages and some of the first's (a bit flipped, or the byte set).
    for (qint64 at = 0; at < fileSize; at += at < fileSize / 2 ? 7 : 1) {
        for (const int change : {0x01, 0x80, -1}) {
            SCOPED_TRACE(testing::Message() << "byte " << at << " change " << change);
            PageSpool spool;
            for (const PreparedPage& page : pages) spool.Append(page);
            spool.Flush();
            const int fd = SpoolFile();
            unsigned char byte = 0;
            ASSERT_EQ(::pread(fd, &byte, 1, at), 1);
            const unsigned char changed = change < 0 ? (byte == 0 ? 0xFF : 0) : byte ^ change;
            ASSERT_EQ(::pwrite(fd, &changed, 1, at), 1);
            int refused = 0;
            for (int i = 0; i < spool.Count(); ++i) {
                try {
                    EXPECT_EQ(spool.Read(i), pages[size_t(i)]);
                } catch (const std::runtime_error&) {
                    ++refused;
                }
            }
            EXPECT_EQ(refused, 1);
        }
        if (HasFailure()) break;
    }
}

// A preview draws pages while an export reads them on a worker: two threads reading the same
// spool each get every page as it was.
TEST(Spool, TwoThreadsReadEveryPageBack)
{
    const std::vector<PreparedPage> pages = NumberedPages(200);
    PageSpool spool;
    for (const PreparedPage& page : pages) spool.Append(page);
    std::atomic<int> wrong = 0;
    auto readAll = [&](bool backwards) {
        for (int n = 0; n < 3 * spool.Count(); ++n) {
            const int i = backwards ? spool.Count() - 1 - n % spool.Count() : n % spool.Count();
            if (!(spool.Read(i) == pages[size_t(i)])) ++wrong;
        }
    };
    std::thread worker(readAll, true);
    readAll(false);
    worker.join();
    EXPECT_EQ(wrong, 0);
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
