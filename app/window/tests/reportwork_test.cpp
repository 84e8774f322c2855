// Long work in the local report's preview over a generated database of a few thousand records:
// the PDF export and the find run while the window keeps handling events, their progress counts
// up, Cancel stops each, and a stopped export leaves no file. Also the output page's 2D-text
// label, which ends a long text with "…".

#include "componentfixture.h"
#include "elidedlabel.h"
#include "pagerender.h"
#include "preview.h"
#include "testwindow.h"
#include "browse_test_support.h"

#include <QAction>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>
#include <QToolTip>

#include <functional>

namespace {

// Enough pages that reading them all takes several of the progress row's 50 ms steps: a find
// reads some 80,000 spooled pages a second here.
constexpr int kRecords = 40000;  // a minute apart: within the month the test selects

// Records with 2D texts of 20 to 300 Cyrillic letters, a minute apart from 2 December 2026,
// written in one transaction.
void Generate(const QString& dbFile)
{
    QString letters;
    for (int i = 0; i < 320; ++i) letters += QChar(u'а' + (i * 7) % 32);
    WithConnection(QStringLiteral("QSQLITE"), {}, dbFile, {}, {}, [&](QSqlDatabase& db) {
        QVERIFY(db.transaction());
        QSqlQuery q(db);
        QVERIFY(q.prepare(QStringLiteral("INSERT INTO tmarka_a (fid, fmarka, fshkod, fmarka_image, fdescr, fdatetime) "
                                         "VALUES (?, ?, ?, NULL, ?, julianday(?) + ? / 1440.0)")));
        for (int i = 0; i < kRecords; ++i) {
            q.addBindValue(i + 1);
            q.addBindValue(QStringLiteral("%1 %2").arg(i + 1).arg(letters.left(20 + (i * 7919) % 281)));
            q.addBindValue(QStringLiteral("4601234567890"));
            q.addBindValue(QStringLiteral("Сканер %1").arg(i % 5 + 1));
            q.addBindValue(QStringLiteral("2026-12-02 00:00:00"));
            q.addBindValue(i);
            Exec(q);
        }
        QVERIFY(db.commit());
    });
}

QStringList FilesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// A timer ticking every 10 ms: how often it fired and the longest time between two ticks, which
// is how long the event loop was kept from turning.
struct Probe {
    QTimer timer;
    QElapsedTimer since;
    int ticks = 0;
    qint64 longestGapMs = 0;
    Probe()
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            ++ticks;
            longestGapMs = std::max(longestGapMs, since.restart());
        });
        since.start();
        timer.start();
    }
};

// Waits, the event loop running, until done() or a minute has passed.
bool WaitFor(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 60000) QTest::qWait(5);
    return done();
}

// The export, then the find, in the shown preview of the generated records.
void WorkIn(report::PreviewWindow& preview, const QString& outDir)
{
    const QString pdf = outDir + QStringLiteral("/report.pdf");
    auto* progress = preview.findChild<QProgressBar*>("progress");
    auto* cancel = preview.findChild<QPushButton*>("cancel");
    const int pages = preview.PageCount();
    qInfo("%d records on %d pages", kRecords, pages);

    // The export: the timer goes on firing and the count goes up, page by page.
    {
        Probe probe;
        preview.StartSave(pdf);
        QVERIFY(preview.Busy());
        QVERIFY(WaitFor([&] { return progress->value() > 0 || !preview.Busy(); }));
        const int first = progress->value();
        const int ticksBefore = probe.ticks;
        QVERIFY(WaitFor([&] { return progress->value() > first || !preview.Busy(); }));
        QVERIFY2(preview.Busy(), "the export ended before it could be watched");
        QVERIFY(probe.ticks > ticksBefore);
        QCOMPARE(progress->maximum(), pages);
        QVERIFY(progress->text().contains(QString::number(pages)));
        QVERIFY(progress->value() < pages);
        QTest::mouseClick(cancel, Qt::LeftButton);
        QVERIFY(WaitFor([&] { return !preview.Busy(); }));
        QVERIFY(preview.isVisible());
        QCOMPARE(FilesIn(outDir), QStringList());
        qInfo("export: longest gap between event-loop turns %lld ms", probe.longestGapMs);
    }

    // The find of a text that is nowhere reads every page, counting them; then it is
    // started again and cancelled at once.
    {
        Probe probe;
        auto* field = preview.findChild<QLineEdit*>("findText");
        field->setText(QStringLiteral("нет такого текста"));
        int advanced = 0;
        int last = 0;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (progress->isVisible() && progress->value() > last) {
                last = progress->value();
                ++advanced;
            }
        });
        watch.start(5);
        preview.findChild<QAction*>("find")->trigger();
        QVERIFY(preview.Busy());
        QVERIFY(WaitFor([&] { return !preview.Busy(); }));
        QVERIFY(probe.ticks > 0);
        QVERIFY2(advanced > 0, "the find's count never moved");
        QVERIFY(!preview.CurrentHit().Found());
        QVERIFY(field->styleSheet().contains("ffd0d0"));  // told: not found
        qInfo("find: %d progress steps, longest gap between event-loop turns %lld ms", advanced, probe.longestGapMs);

        field->setText(QStringLiteral("№ %1").arg(kRecords));
        preview.findChild<QAction*>("find")->trigger();
        QTest::mouseClick(cancel, Qt::LeftButton);
        QVERIFY(WaitFor([&] { return !preview.Busy(); }));
        QVERIFY(!preview.CurrentHit().Found());
        // Not cancelled, the same find shows the record on the last page.
        preview.findChild<QAction*>("find")->trigger();
        QVERIFY(WaitFor([&] { return !preview.Busy(); }));
        QCOMPARE(preview.CurrentHit().page, pages - 1);
        QCOMPARE(preview.CurrentPage(), pages - 1);
    }
}

}  // namespace

class TstReportWork : public QObject {
    Q_OBJECT

    std::unique_ptr<ComponentFixture> component_;

private slots:
    void initTestCase()
    {
        component_ = std::make_unique<ComponentFixture>();
        report::RegisterProgramFonts(QStringLiteral(BARLOG_PROGRAM_DIR));
    }
    void cleanupTestCase() { component_.reset(); }

    void exportAndFindKeepTheWindowAnsweringAndStopOnCancel()
    {
        TestWindow window;
        Generate(window.Folder() + "barlog.db");
        QFile::copy(QStringLiteral(BARLOG_PROGRAM_DIR "/template2.lrf"), window.Folder() + "template2.lrf");
        TForm1& f = window.Form();
        f.DateTimePicker3->setDateTime(QDateTime(QDate(2026, 12, 1), QTime(0, 0)));
        f.DateTimePicker4->setDateTime(QDateTime(QDate(2026, 12, 31), QTime(0, 0)));
        f.Guarded([&] { f.BitBtn5Click(); });
        // Pages past the first few megabytes go to the spool file, as in a month's report: the
        // find then reads every page back from it.
        f.frReport2->SetPagesMemoryLimit(4 * 1024 * 1024);

        QTemporaryDir out;
        int shown = 0;
        const report::DialogRunner previous = report::SetDialogRunner([&](QDialog& dialog) {
            auto* preview = qobject_cast<report::PreviewWindow*>(&dialog);
            if (preview == nullptr) return int(QDialog::Rejected);
            ++shown;
            preview->show();
            WorkIn(*preview, out.path());
            return int(QDialog::Rejected);
        });
        f.Guarded([&] { f.BitBtn7Click(); });
        report::SetDialogRunner(previous);
        QCOMPARE(shown, 1);
        QVERIFY2(window.dialogs.entries.empty(), qPrintable(window.dialogs.Errors().join("; ")));
    }

    // The output page's 2D text, far longer than the window is wide, ends with "…" at the
    // window's edge, and its tool tip is the whole text.
    void theRowTextEndsWithAnEllipsisAndShowsAllAsItsTip()
    {
        TestWindow window;
        const QString text = QStringLiteral("0104601234567890215abcDEF123 ") + QString(300, u'Ж');
        InsertLocal(window.Folder() + "barlog.db", {{1, text, QDateTime(QDate(2026, 12, 2), QTime(10, 0)), {}}});
        TForm1& f = window.Form();
        f.PageControl1->setCurrentWidget(f.TabSheet5);
        f.resize(600, f.height());
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.DateTimePicker3->setDateTime(QDateTime(QDate(2026, 12, 1), QTime(0, 0)));
        f.DateTimePicker4->setDateTime(QDateTime(QDate(2026, 12, 31), QTime(0, 0)));
        f.Guarded([&] { f.BitBtn5Click(); });
        f.DBGrid2->setCurrentIndex(f.SQLQuery5->index(0, 1));
        auto* label = qobject_cast<ElidedLabel*>(f.DBText2);
        QVERIFY(label != nullptr);
        QCOMPARE(label->text(), text);
        QVERIFY(label->IsElided());
        QVERIFY(label->ShownText().endsWith(u'…'));
        const int edge = label->parentWidget()->width() - label->x();
        QVERIFY(label->fontMetrics().horizontalAdvance(label->ShownText()) <= edge);

        QHelpEvent tip(QEvent::ToolTip, QPoint(5, 5), label->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(label, &tip);
        QTRY_COMPARE(QToolTip::text(), text);

        // Short enough, the text shows whole and brings no tip.
        label->setText(QStringLiteral("коротко"));
        QVERIFY(!label->IsElided());
    }
};

QTEST_MAIN(TstReportWork)
#include "reportwork_test.moc"
