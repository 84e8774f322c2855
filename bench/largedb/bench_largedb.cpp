// The window over a large local collection (largedb): what a user meets after a year of scans.
//
//   bench_largedb [--records=N] [--days=D] [--folder=DIR]
//
// DIR holds barlog.db (written by largedb when missing; without --folder a temporary folder).
// Figures, one per line:
//   select_ms        the local selection of the whole range (count and first rows)
//   end_ms           Ctrl+End from the first row until the last one is painted
//   last_picture_ms  the last row's picture read and shown
//   rss_start_MB     resident memory once the selection is shown
//   rss_end_MB       after walking the grid page by page to its last row, a picture shown every
//                    1,000 rows, then Ctrl+End
//   peak_rss_MB      the peak during the walk
//   walk_s           the walk
//   compare_s        the comparison of the whole range, off the window's thread
//   compare_gap_ms   the longest wait between two turns of the event loop meanwhile
//   blocking_gap_ms  the same comparison done on the window's thread, as before (the window's
//                    freeze)

#include "comparisonpage.h"
#include "largedb.h"
#include "mainwindow.h"
#include "testsupport.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <climits>
#include <cstdio>
#include <exception>

namespace {

double StatusMb(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(qstrlen(key)).trimmed().split(' ').front().toDouble() / 1024.0;
    return -1;
}

void ResetPeakRss()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

QString Option(const QStringList& args, const QString& name, const QString& fallback)
{
    const QString prefix = QStringLiteral("--%1=").arg(name);
    for (const QString& a : args)
        if (a.startsWith(prefix)) return a.mid(prefix.size());
    return fallback;
}

// The longest wait between two turns of the event loop while the comparison runs, and its time.
struct Gaps {
    double longestMs = 0;
    double totalS = 0;
};

Gaps RunComparison(QApplication& app, ComparisonPage& page)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 longest = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start(1);
    last = clock.nsecsElapsed();
    page.CompareClick();
    while (page.Comparing()) app.processEvents(QEventLoop::WaitForMoreEvents);
    app.processEvents();
    const qint64 now = clock.nsecsElapsed();
    longest = std::max(longest, now - last);
    return {double(longest) / 1e6, double(clock.nsecsElapsed()) / 1e9};
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    largedb::Plan plan;
    plan.records = Option(args, QStringLiteral("records"), QStringLiteral("100000")).toInt();
    plan.days = Option(args, QStringLiteral("days"), QStringLiteral("30")).toInt();
    plan.start = QDateTime(QDate(2026, 11, 1), QTime(0, 0));
    QTemporaryDir temporary;
    // Absolute: the window runs in a current folder of its own.
    QString folder = QFileInfo(Option(args, QStringLiteral("folder"), temporary.path())).absoluteFilePath();
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    const QString file = folder + QStringLiteral("barlog.db");
    try {
        if (!QFileInfo::exists(file)) {
            QElapsedTimer made;
            made.start();
            largedb::WriteLocalFile(file, plan);
            std::printf("generate_s %.1f\n", double(made.elapsed()) / 1000.0);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_largedb: %s\n", e.what());
        return 1;
    }

    ScopedCurrentDir cwd;
    RecordingDialogs dialogs;
    TForm1 form(&dialogs, folder);
    form.resize(form.size());
    form.show();
    form.PageControl1->setCurrentWidget(form.TabSheet5);
    app.processEvents();
    // The whole range, with a day's margin at either end.
    form.DateTimePicker3->setDateTime(plan.start.addDays(-1));
    form.DateTimePicker4->setDateTime(plan.start.addDays(plan.days + 1));

    QElapsedTimer timer;
    timer.start();
    form.Guarded([&] { form.BitBtn5Click(); });
    app.processEvents();
    std::printf("select_ms %lld\n", timer.elapsed());
    std::printf("rows %d\n", form.SQLQuery5->rowCount());
    const double start = StatusMb("VmRSS:");
    ResetPeakRss();
    std::printf("rss_start_MB %.1f\n", start);

    QTableView* grid = form.DBGrid2;
    // From the first row to the last and its picture, as Ctrl+End and a click do it.
    grid->setFocus();
    timer.restart();
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    app.processEvents();
    std::printf("end_ms %lld\n", timer.elapsed());
    timer.restart();
    form.Guarded([&] { form.DBGrid2CellClick(); });
    std::printf("last_picture_ms %lld\n", timer.elapsed());
    QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
    app.processEvents();

    timer.restart();
    QScrollBar* bar = grid->verticalScrollBar();
    int nextPicture = 0;
    while (bar->value() < bar->maximum()) {
        bar->setValue(bar->value() + bar->pageStep());
        app.processEvents();
        const int top = grid->rowAt(0);
        if (top >= nextPicture) {
            grid->setCurrentIndex(form.SQLQuery5->index(top, 1));
            form.Guarded([&] { form.DBGrid2CellClick(); });
            nextPicture += 1000;
        }
    }
    grid->setCurrentIndex(form.SQLQuery5->index(form.SQLQuery5->rowCount() - 1, 1));
    form.Guarded([&] { form.DBGrid2CellClick(); });
    app.processEvents();
    std::printf("walk_s %.1f\n", double(timer.elapsed()) / 1000.0);
    std::printf("rss_end_MB %.1f\n", StatusMb("VmRSS:"));
    std::printf("peak_rss_MB %.1f\n", StatusMb("VmHWM:"));
    std::printf("held_rows %d\n", form.SQLQuery5->HeldRows());

    ComparisonPage& page = *form.ComparisonTab;
    form.PageControl1->setCurrentWidget(&page);
    page.From->setDateTime(plan.start.addDays(-1));
    page.To->setDateTime(plan.start.addDays(plan.days + 1));
    Gaps background;
    form.Guarded([&] { background = RunComparison(app, page); });
    std::printf("compare_s %.2f\n", background.totalS);
    std::printf("compare_gap_ms %.0f\n", background.longestMs);
    page.BackgroundScans = INT_MAX;
    Gaps blocking;
    form.Guarded([&] { blocking = RunComparison(app, page); });
    std::printf("blocking_gap_ms %.0f\n", blocking.longestMs);
    if (!dialogs.entries.empty()) {
        std::fprintf(stderr, "bench_largedb: %s\n", qPrintable(dialogs.Errors().join(QStringLiteral("; "))));
        return 1;
    }
    return 0;
}
