// Work the preview runs on a worker thread (PDF export, find) and what the view keeps on zoom.

#include "backgroundjob.h"
#include "dialogrunner.h"
#include "findtext.h"
#include "pageview.h"
#include "preview.h"
#include "report.h"

#include "test_util.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace report {
namespace {

// rows records of one text each, `perPage` to an A4 page.
PreparedReport Rows(int rows, qint64 memoryLimit = PreparedReport::kDefaultMemoryLimit)
{
    std::vector<std::vector<QVariant>> data;
    for (int i = 0; i < rows; ++i) data.push_back({QStringLiteral("item %1").arg(i + 1)});
    MemoryDataSource source({"name"}, data);
    DataLink link;
    link.SetDataSet(&source);
    Report report;
    report.SetDataLink(&link);
    report.SetPagesMemoryLimit(memoryLimit);
    ReportTemplate tpl;
    Band& band = tpl.EnsureBand(BandKind::MasterData);
    band.heightMm = 30;
    ReportObject o;
    o.rect = QRectF(0, 0, 100, 10);
    o.text = QStringLiteral("[name]");
    band.objects.push_back(o);
    report.SetTemplate(tpl);
    return report.Prepare();  // 9 rows a page
}

// A report whose export takes long enough for a Cancel or a close to come before its last page.
PreparedReport LongReport() { return Rows(30000); }

QStringList FilesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

bool WaitIdle(PreviewWindow& w)
{
    for (int i = 0; i < 600 && w.Busy(); ++i) QTest::qWait(50);
    return !w.Busy();
}

// Counts the message boxes the preview would show.
struct Messages {
    QStringList texts;
    DialogRunner previous;
    Messages()
    {
        previous = SetDialogRunner([this](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) texts << box->text();
            return int(QDialog::Rejected);
        });
    }
    ~Messages() { SetDialogRunner(previous); }
};

TEST(BackgroundWork, ExportRunsOffTheWindowAndCancelLeavesNoFile)
{
    QTemporaryDir dir;
    Messages messages;
    PreviewWindow w;
    w.SetReport(Rows(300));
    w.show();
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));

    // Done: the whole file, the progress row gone and the toolbar usable again.
    QSignalSpy finished(&w, &PreviewWindow::WorkFinished);
    w.StartSave(pdf);
    EXPECT_TRUE(w.Busy());
    EXPECT_FALSE(w.findChild<QAction*>("find")->isEnabled());
    ASSERT_TRUE(WaitIdle(w));
    EXPECT_EQ(finished.size(), 1);
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    file.close();
    EXPECT_TRUE(written.startsWith("%PDF-"));
    EXPECT_TRUE(written.trimmed().endsWith("%%EOF"));
    EXPECT_TRUE(w.findChild<QWidget*>("progress")->isHidden());
    EXPECT_TRUE(w.findChild<QAction*>("find")->isEnabled());

    // Cancelled: the old file stays as it was, and nothing else is left in the folder; the same
    // for a file that did not exist.
    w.SetReport(LongReport());
    for (const QString& target : {pdf, dir.filePath(QStringLiteral("new.pdf"))}) {
        w.StartSave(target);
        QTest::mouseClick(w.findChild<QPushButton*>("cancel"), Qt::LeftButton);
        ASSERT_TRUE(WaitIdle(w));
        EXPECT_TRUE(w.isVisible());  // Cancel stops the export, not the preview
        EXPECT_EQ(FilesIn(dir.path()), QStringList{QStringLiteral("report.pdf")});
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), written);
        file.close();
    }
    EXPECT_TRUE(messages.texts.isEmpty());

    // A folder that is not there: told once, nothing written.
    w.StartSave(dir.filePath(QStringLiteral("missing/report.pdf")));
    ASSERT_TRUE(WaitIdle(w));
    EXPECT_EQ(messages.texts.size(), 1);
    EXPECT_EQ(FilesIn(dir.path()), QStringList{QStringLiteral("report.pdf")});
}

TEST(BackgroundWork, ClosingThePreviewStopsTheExport)
{
    QTemporaryDir dir;
    {
        PreviewWindow w;
        w.SetReport(LongReport());
        w.show();
        w.StartSave(dir.filePath(QStringLiteral("report.pdf")));
        w.close();
        EXPECT_FALSE(w.Busy());
    }
    EXPECT_TRUE(FilesIn(dir.path()).isEmpty());
}

TEST(BackgroundWork, PrintingRunsOffTheWindowOnThePrinterTheDialogSetUp)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("printed.pdf"));
    int dialogs = 0;
    const DialogRunner previous = SetDialogRunner([&](QDialog& dialog) {
        auto* print = qobject_cast<QPrintDialog*>(&dialog);
        if (print == nullptr) return int(QDialog::Rejected);
        ++dialogs;
        print->printer()->setOutputFormat(QPrinter::PdfFormat);
        print->printer()->setOutputFileName(out);
        return int(QDialog::Accepted);
    });
    PreviewWindow w;
    w.SetReport(Rows(300));
    w.show();
    w.OnPrint();
    EXPECT_TRUE(w.Busy());
    const bool idle = WaitIdle(w);
    SetDialogRunner(previous);
    ASSERT_TRUE(idle);
    EXPECT_EQ(dialogs, 1);
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("%PDF-"));
}

TEST(BackgroundWork, FindOnAWorkerFindsWhatTheDirectFindFinds)
{
    // Spooled as well as in memory: a spool serves the view and the worker at once.
    for (const qint64 limit : {PreparedReport::kDefaultMemoryLimit, qint64(0)}) {
        PreviewWindow direct;
        PreviewWindow worker;
        direct.SetReport(Rows(60, limit));
        worker.SetReport(Rows(60, limit));
        worker.show();
        for (int i = 0; i < 12; ++i) {
            const bool found = direct.Find(QStringLiteral("item 5"));
            worker.StartFind(QStringLiteral("item 5"));
            ASSERT_TRUE(WaitIdle(worker));
            ASSERT_TRUE(found);
            EXPECT_EQ(worker.CurrentHit().page, direct.CurrentHit().page) << i;
            EXPECT_EQ(worker.CurrentHit().item, direct.CurrentHit().item) << i;
            EXPECT_EQ(worker.CurrentPage(), direct.CurrentPage()) << i;
        }
        // Cancelled, the find leaves the hit where it was.
        const PreviewWindow::Hit before = worker.CurrentHit();
        worker.StartFind(QStringLiteral("no such text"));
        worker.CancelWork();
        EXPECT_FALSE(worker.Busy());
        EXPECT_EQ(worker.CurrentHit().page, before.page);
        EXPECT_EQ(worker.CurrentHit().item, before.item);
    }
}

TEST(BackgroundWork, FindTextStopsWhenToldAndWrapsToTheStart)
{
    const PreparedReport report = Rows(60);
    int calls = 0;
    EXPECT_FALSE(FindText(report, QStringLiteral("item 60"), {}, [&](int, int) { return ++calls < 2; }).Found());
    EXPECT_EQ(calls, 2);
    // From the last item of the last page, "item 1" is found again on the first page.
    const TextHit last = FindText(report, QStringLiteral("item 60"), {});
    ASSERT_TRUE(last.Found());
    const TextHit wrapped = FindText(report, QStringLiteral("item 1"), last);
    EXPECT_EQ(wrapped.page, 0);
    EXPECT_EQ(wrapped.item, 0);
    // The only hit, searched again from itself, is itself.
    const TextHit again = FindText(report, QStringLiteral("item 60"), last);
    EXPECT_EQ(again.page, last.page);
    EXPECT_EQ(again.item, last.item);
}

TEST(BackgroundWork, ZoomKeepsTheReadPageAndTheFoundItemInView)
{
    PreviewWindow w;
    w.SetReport(Rows(2000));  // 223 pages
    w.resize(900, 700);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const double zooms[] = {1.0, 2.0, 0.5, 4.0, 0.25, PreviewWindow::kFitWidth, PreviewWindow::kFitPage, 1.5};
    for (const int page : {1, 150, 222}) {
        w.SetZoom(1.0);
        w.GoToPage(page);
        const int reading = w.CurrentPage();
        for (const double zoom : zooms) {
            w.SetZoom(zoom);
            EXPECT_EQ(w.CurrentPage(), reading) << page << " at " << zoom;
        }
    }
    // A hit low on its page stays in view whatever the zoom.
    w.SetZoom(1.0);
    w.GoToPage(0);
    ASSERT_TRUE(w.Find(QStringLiteral("item 1798")));
    auto* view = w.findChild<PageView*>();
    ASSERT_NE(view, nullptr);
    for (const double zoom : zooms) {
        w.SetZoom(zoom);
        bool shown = false;
        for (const PageView::Placed& p : view->Layout()) {
            if (p.page != w.CurrentHit().page) continue;
            const QRectF mm = w.CurrentHit().rect;
            const QRect r = QRectF(p.rect.x() + mm.x() * view->PxPerMm(), p.rect.y() + mm.y() * view->PxPerMm(),
                                   mm.width() * view->PxPerMm(), mm.height() * view->PxPerMm())
                                .toAlignedRect();
            shown = view->viewport()->rect().intersects(r);
        }
        EXPECT_TRUE(shown) << zoom;
    }
}

TEST(BackgroundWork, TheFindMarkLeavesTheTextBlack)
{
    PreviewWindow w;
    w.SetReport(Rows(60));
    w.resize(900, 700);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.SetZoom(2.0);
    ASSERT_TRUE(w.Find(QStringLiteral("item 3")));
    auto* view = w.findChild<PageView*>();
    const QImage shot = view->viewport()->grab().toImage();
    QRect hit;
    for (const PageView::Placed& p : view->Layout())
        if (p.page == w.CurrentHit().page) {
            const QRectF mm = w.CurrentHit().rect;
            hit = QRectF(p.rect.x() + mm.x() * view->PxPerMm(), p.rect.y() + mm.y() * view->PxPerMm(),
                         mm.width() * view->PxPerMm(), mm.height() * view->PxPerMm())
                      .toAlignedRect()
                      .intersected(shot.rect());
        }
    ASSERT_FALSE(hit.isEmpty());
    // Inside the mark: the text's own black, and the mark's colour around it (not white).
    int darkest = 255 * 3;
    int marked = 0;
    const qreal dpr = shot.devicePixelRatio();
    for (int y = hit.top(); y <= hit.bottom(); ++y)
        for (int x = hit.left(); x <= hit.right(); ++x) {
            const QColor c = shot.pixelColor(int(x * dpr), int(y * dpr));
            darkest = std::min(darkest, c.red() + c.green() + c.blue());
            if (c.blue() < 100 && c.red() > 200) ++marked;
        }
    EXPECT_LT(darkest, 60);
    EXPECT_GT(marked, hit.width() * hit.height() / 4);
}

}  // namespace
}  // namespace report
