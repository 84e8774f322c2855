// The output pages and the comparison over a large generated collection: the grid knows its total
// and reaches its last row at once, its row numbers stay on their rows, it holds a few windows of
// rows however far it is scrolled, pictures are read for the row shown; the comparison of a long
// range is worked out while the window keeps answering, can be cancelled, and leaves the old
// result in sight, marked as outdated, until a new one replaces it.

#include "comparisonpage.h"
#include "largedb.h"
#include "mainwindow.h"
#include "querymodel.h"
#include "rowcountlabel.h"
#include "testwindow.h"

#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>

namespace {

const QDateTime kStart(QDate(2026, 11, 1), QTime(0, 0));

largedb::Plan Plan(int records, int days, bool fullPictures = true)
{
    largedb::Plan plan;
    plan.records = records;
    plan.days = days;
    plan.start = kStart;
    plan.fullPictures = fullPictures;
    return plan;
}

QImage Decoded(const QByteArray& bytes) { return QImage::fromData(bytes).convertToFormat(QImage::Format_RGB32); }

QImage Shown(QLabel* label) { return label->pixmap().toImage().convertToFormat(QImage::Format_RGB32); }

// The ids the selection's own statement returns, in its order, read apart from the grid.
QList<qint64> StatementIds(const QSqlDatabase& db, const QueryModel& query, const QString& field)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    ExecBound(q, query.SQL, query.Params);
    QList<qint64> ids;
    while (q.next()) ids << q.record().value(field).toLongLong();
    return ids;
}

// The grid's row header at the row's place is the row's, and says its number.
void CheckRowHeader(QTableView* grid, int row)
{
    QHeaderView* rows = grid->verticalHeader();
    QCOMPARE(rows->logicalIndexAt(grid->rowViewportPosition(row) + 1), row);
    QCOMPARE(rows->logicalIndexAt(grid->rowViewportPosition(row) + grid->rowHeight(row) - 1), row);
    QCOMPARE(grid->model()->headerData(row, Qt::Vertical).toInt(), row + 1);
}

// What the grid of a page must do over a selection of `total` records whose statement order
// ends with lastId; shared by the local and the network page.
void CheckGrid(TForm1& f, QTableView* grid, QueryModel* query, QLabel* picture, const QString& idField,
               const QList<qint64>& ids, bool fullPictures)
{
    const int total = int(ids.size());
    QCOMPARE(query->rowCount(), total);
    auto* count = grid->parentWidget()->findChild<RowCountLabel*>();
    QVERIFY(count != nullptr);
    QCOMPARE(count->text(), QStringLiteral("Записей: %1").arg(total));
    QVERIFY(count->isVisibleTo(grid->parentWidget()));

    f.show();
    f.PageControl1->setCurrentWidget(grid->parentWidget());
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    grid->setFocus();

    // Ctrl+End: the last row at once, the same record the statement gives last.
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(grid->currentIndex().row(), total - 1);
    QCOMPARE(query->Record(total - 1).value(idField).toLongLong(), ids.back());
    QCoreApplication::processEvents();
    QVERIFY(grid->verticalScrollBar()->value() == grid->verticalScrollBar()->maximum());
    // The last row is wholly in sight, its number beside it.
    QVERIFY(grid->rowViewportPosition(total - 1) >= 0);
    QVERIFY(grid->rowViewportPosition(total - 1) + grid->rowHeight(total - 1) <= grid->viewport()->height());
    CheckRowHeader(grid, total - 1);

    // The thumb dragged to the middle and let go: the rows shown and their numbers agree.
    QScrollBar* bar = grid->verticalScrollBar();
    bar->setSliderDown(true);
    bar->setSliderPosition(bar->maximum() / 2);
    bar->setSliderDown(false);
    QCoreApplication::processEvents();
    const int top = grid->rowAt(0);
    QVERIFY(top > 0);
    // Whole rows from the top, the one the thumb points at first: nothing sits half a row off.
    QCOMPARE(top, bar->value());
    QCOMPARE(grid->rowViewportPosition(top), 0);
    QCOMPARE(grid->verticalHeader()->sectionViewportPosition(top), 0);
    CheckRowHeader(grid, top);
    QCOMPARE(query->Record(top).value(idField).toLongLong(), ids[top]);

    // However far it went, the grid holds a few windows of rows, not what it passed.
    for (int row = 0; row < total; row += total / 20) grid->scrollTo(query->index(row, 1));
    QVERIFY(query->HeldRows() <= QueryModel::kKeptWindows * QueryModel::kWindowRows);

    // The last row's picture is read when it is shown: the record's own.
    grid->setCurrentIndex(query->index(total - 1, 1));
    const QRect cell = grid->visualRect(grid->currentIndex());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(Shown(picture), Decoded(largedb::Picture(ids.back(), fullPictures)));
    // And the first row's, far from it.
    grid->setCurrentIndex(query->index(0, 1));
    f.Guarded([&] { picture == f.Image3 ? f.DBGrid2CellClick() : f.DBGrid1CellClick(); });
    QCOMPARE(Shown(picture), Decoded(largedb::Picture(ids.front(), fullPictures)));
}

}  // namespace

class TstLargeSelection : public QObject {
    Q_OBJECT

private slots:
    void localGridReachesItsEndWithFewRowsHeld()
    {
        TestWindow w;
        TForm1& f = w.Form();
        QCOMPARE(largedb::WriteLocalFile(w.Folder() + "barlog.db", Plan(3000, 3)), 3000);
        f.DateTimePicker3->setDateTime(kStart);
        f.DateTimePicker4->setDateTime(kStart.addDays(3));
        QTest::mouseClick(f.BitBtn5, Qt::LeftButton);
        QVERIFY2(w.dialogs.entries.empty(), qPrintable(w.dialogs.Errors().join("; ")));
        const QList<qint64> ids = StatementIds(f.SQLQuery5->Database(), *f.SQLQuery5, "fid");
        QCOMPARE(ids.size(), 3000);
        CheckGrid(f, f.DBGrid2, f.SQLQuery5, f.Image3, "fid", ids, true);
        QVERIFY2(w.dialogs.entries.empty(), qPrintable(w.dialogs.Errors().join("; ")));

        // A new selection drops the rows and the pictures of the old one.
        f.DateTimePicker4->setDateTime(kStart.addSecs(3600));
        f.Guarded([&] { f.BitBtn5Click(); });
        QVERIFY(f.SQLQuery5->rowCount() < 3000);
        QVERIFY(f.SQLQuery5->HeldRows() <= f.SQLQuery5->rowCount());
        QCOMPARE(f.DBGrid2->parentWidget()->findChild<RowCountLabel*>()->text(),
                 QStringLiteral("Записей: %1").arg(f.SQLQuery5->rowCount()));
    }

    void networkGridReachesItsEndWithFewRowsHeld()
    {
        REQUIRE_FIREBIRD(server);
        const QString db = CreateFirebirdDatabase(server, QStringLiteral("largegrid"));
        {
            SecondConnection writer = SecondConnection::Network(server, db);
            QSqlDatabase c = writer.Database();
            QCOMPARE(largedb::Write(c, Plan(1000, 2, false)), 1000);
        }
        TestWindow w(NetworkSettings(server, db));
        TForm1& f = w.Form();
        QVERIFY(f.NetworkMode());
        f.DateTimePicker1->setDateTime(kStart);
        f.DateTimePicker2->setDateTime(QDateTime(kStart.date().addDays(2), QTime(23, 59)));
        f.Guarded([&] { f.BitBtn1Click(); });
        QVERIFY2(w.dialogs.entries.empty(), qPrintable(w.dialogs.Errors().join("; ")));
        const QList<qint64> ids = StatementIds(f.SQLQuery2->Database(), *f.SQLQuery2, "FID");
        QCOMPARE(ids.size(), 1000);
        CheckGrid(f, f.DBGrid1, f.SQLQuery2, f.Image2, "FID", ids, false);
        QVERIFY2(w.dialogs.entries.empty(), qPrintable(w.dialogs.Errors().join("; ")));
    }

    void comparisonOfALongRangeKeepsTheWindowAnsweringAndCanBeCancelled()
    {
        TestWindow w;
        TForm1& f = w.Form();
        QCOMPARE(largedb::WriteLocalFile(w.Folder() + "barlog.db", Plan(20000, 10, false)), 20000);
        ComparisonPage* page = f.ComparisonTab;
        // The first day at once, as before.
        page->From->setDateTime(kStart);
        page->To->setDateTime(kStart.addSecs(6 * 3600));
        page->BackgroundScans = 2000;
        f.Guarded([&] { page->CompareClick(); });
        QVERIFY2(w.dialogs.entries.empty(), qPrintable(w.dialogs.Errors().join("; ")));
        QVERIFY(!page->Comparing());
        QVERIFY(!page->Outdated());
        const QString firstSummary = page->Summary->text();
        const int firstRows = page->Table->rowCount();
        QVERIFY(firstRows > 0);

        // The whole range goes to the background: the window answers, the count advances.
        page->To->setDateTime(kStart.addDays(10));
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(1);
        f.Guarded([&] { page->CompareButton->click(); });
        QVERIFY(page->Comparing());
        QVERIFY(page->Outdated());
        QVERIFY(!page->Table->isEnabled());
        QVERIFY(page->OutdatedNote->isVisibleTo(page));
        QVERIFY(page->CancelButton->isVisibleTo(page));
        QCOMPARE(page->Working->maximum(), 20000);
        QTRY_VERIFY(page->Working->value() > 0 || !page->Comparing());
        QVERIFY2(page->Comparing(), "the work ended before the test could cancel it");
        QVERIFY(ticks > 0);
        page->CancelButton->click();
        QTRY_VERIFY(!page->Comparing());
        // The old result stays, still marked as not being the range asked.
        QVERIFY(page->Outdated());
        QVERIFY(page->OutdatedNote->isVisibleTo(page));
        QVERIFY(page->OutdatedNote->text().contains(QStringLiteral("отменено")));
        QCOMPARE(page->Summary->text(), firstSummary);
        QCOMPARE(page->Table->rowCount(), firstRows);
        QVERIFY(page->Table->isEnabled());
        QVERIFY(!page->CancelButton->isVisibleTo(page));
        QVERIFY2(w.dialogs.entries.empty(), qPrintable(w.dialogs.Errors().join("; ")));

        // Run to its end, the new result replaces the old one.
        ticks = 0;
        f.Guarded([&] { page->CompareClick(); });
        QTRY_VERIFY_WITH_TIMEOUT(!page->Comparing(), 60000);
        QVERIFY2(w.dialogs.entries.empty(), qPrintable(w.dialogs.Errors().join("; ")));
        QVERIFY(!page->Outdated());
        QVERIFY(!page->OutdatedNote->isVisibleTo(page));
        QVERIFY(ticks > 0);
        int scans = 0;
        for (const auto& s : page->Result().stats) scans += s.scans;
        QCOMPARE(scans, 20000);
        QCOMPARE(page->Result().scanners.size(), 5);
        QCOMPARE(int(page->Result().rows.size()), 200);

        // A reference marked by the operator: the 20,000 scans are compared again off the
        // window's thread too, and the marked cell is selected again when they are.
        int row = -1;
        for (int r = 0; r < page->Table->rowCount() && row < 0; ++r)
            if (page->Result().rows[size_t(r)].cells[0].texts.size() == 1) row = r;
        QVERIFY(row >= 0);
        page->Table->setCurrentCell(row, 2);
        QVERIFY(page->MarkButton->isEnabled());
        f.Guarded([&] { page->MarkButton->click(); });
        QVERIFY(page->Comparing());
        QVERIFY(page->Outdated());
        QTRY_VERIFY_WITH_TIMEOUT(!page->Comparing(), 60000);
        QVERIFY2(w.dialogs.entries.empty(), qPrintable(w.dialogs.Errors().join("; ")));
        QVERIFY(!page->Outdated());
        QCOMPARE(page->Result().rows[size_t(row)].reference.source, compare::ReferenceSource::Operator);
        QCOMPARE(page->Table->currentRow(), row);
        QCOMPARE(page->Table->currentColumn(), 2);
    }

    void comparisonFailureInTheBackgroundIsShownAndKeepsTheOldResult()
    {
        TestWindow w;
        TForm1& f = w.Form();
        QCOMPARE(largedb::WriteLocalFile(w.Folder() + "barlog.db", Plan(300, 1, false)), 300);
        ComparisonPage* page = f.ComparisonTab;
        page->From->setDateTime(kStart);
        page->To->setDateTime(kStart.addDays(1));
        page->BackgroundScans = 0;
        // The side table cannot be made by the work's own connection: the reading fails there.
        ExecSqlite(w.Folder() + "barlog.db", {"DROP TABLE tmarka_scan", "CREATE VIEW tmarka_scan AS SELECT 1 AS x"});
        f.Guarded([&] { page->CompareClick(); });
        QTRY_VERIFY(!page->Comparing());
        QCOMPARE(w.dialogs.Errors().size(), 1);
        QVERIFY(page->Outdated());
        QVERIFY(page->OutdatedNote->text().contains(QStringLiteral("не удалось")));
    }
};

QTEST_MAIN(TstLargeSelection)
#include "largeselection_test.moc"
