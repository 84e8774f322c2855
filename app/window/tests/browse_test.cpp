// Browsing on both output pages against a real SQLite file and a real Firebird server: which
// records each range selects and in which order, the grids and labels, and the clicked row's
// picture.

#include "dbnavigator.h"
#include "mainwindow.h"
#include "browse_test_support.h"

#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSqlRecord>
#include <QTableView>
#include <QToolButton>

namespace {

QDateTime At(int day, int month, int h, int m, int s = 0) { return QDateTime(QDate(2026, month, day), QTime(h, m, s)); }

// Local records, inserted out of time order: the selection keeps the database's order.
const QList<TestRecord> kLocal = {
    {5, "after the end by a second", At(13, 12, 23, 55, 16), BmpPicture(qRgb(255, 0, 0))},
    {3, "early morning inside the continuous range", At(5, 12, 6, 0, 0), BmpPicture(qRgb(0, 255, 0))},
    {1, "before the start by a second", At(1, 12, 7, 15, 14), BmpPicture(qRgb(0, 0, 255))},
    {6, "a day before", At(30, 11, 12, 0, 0), BmpPicture(qRgb(9, 9, 9))},
    {2, "the start itself", At(1, 12, 7, 15, 15), BmpPicture(qRgb(1, 2, 3))},
    {4, "the end itself", At(13, 12, 23, 55, 15), QByteArray("not a picture")},
};

// Network records: dates and times of day as separate ranges, times to whole minutes.
const QList<TestRecord> kNetwork = {
    {1, "05.12 06:00, before the time range", At(5, 12, 6, 0), BmpPicture(qRgb(255, 0, 0))},
    {2, "05.12 12:00", At(5, 12, 12, 0), BmpPicture(qRgb(0, 255, 0))},
    {3, "13.12 23:55:30, after 23:55", At(13, 12, 23, 55, 30), BmpPicture(qRgb(0, 0, 255))},
    {4, "13.12 23:55:00", At(13, 12, 23, 55, 0), QByteArray()},
    {5, "01.12 07:15:00", At(1, 12, 7, 15, 0), BmpPicture(qRgb(7, 7, 7))},
    {6, "14.12, after the date range", At(14, 12, 12, 0), BmpPicture(qRgb(8, 8, 8))},
    {7, "30.11, before the date range", At(30, 11, 12, 0), BmpPicture(qRgb(9, 9, 9))},
    {8, "01.12 23:56, after the time range", At(1, 12, 23, 56), BmpPicture(qRgb(10, 10, 10))},
};

// Walks the header by visual position and maps each one to its logical column, so the list has the
// titles in the order the operator sees them, without the hidden columns.
QStringList VisibleTitles(QTableView* grid)
{
    QStringList titles;
    QHeaderView* h = grid->horizontalHeader();
    for (int visual = 0; visual < h->count(); ++visual) {
        const int logical = h->logicalIndex(visual);
        if (!grid->isColumnHidden(logical)) titles << grid->model()->headerData(logical, Qt::Horizontal).toString();
    }
    return titles;
}

// Shown() and Decoded() both convert to RGB32, so comparing them compares pixels and not the
// storage formats the label and the BMP reader happen to use.
QImage Shown(QLabel* label) { return label->pixmap().toImage().convertToFormat(QImage::Format_RGB32); }

// Bytes that are not an image give a null QImage.
QImage Decoded(const QByteArray& bmp) { return QImage::fromData(bmp).convertToFormat(QImage::Format_RGB32); }

}  // namespace

class TstBrowse : public QObject {
    Q_OBJECT

    struct Local {
        // Members are destroyed in reverse order, so the form goes first, while the dialogs it was
        // given by pointer, the temporary folder and the working directory still exist. Keep form
        // last.
        ScopedCurrentDir cwd;
        QTemporaryDir bin;
        RecordingDialogs dialogs;
        std::unique_ptr<TForm1> form;
        explicit Local(const QList<TestRecord>& records)
        {
            // The records are inserted before the form exists, through a connection that is
            // dropped again. The file name is appended directly, so the returned folder must end
            // with a separator.
            const QString folder = CreateLocalDatabase(bin.path());
            InsertLocal(folder + "barlog.db", records);
            form = std::make_unique<TForm1>(&dialogs, folder);
        }
    };

private slots:
    // The expected ids are listed in ascending order because the test sorts what it got before
    // comparing with them.
    void localRange_data()
    {
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        QTest::addColumn<QList<qint64>>("ids");
        // The local range is one continuous span: record 3, at 05.12 06:00, is inside although
        // 06:00 is earlier in the day than 07:15:15. Records 1 and 5 each miss an end by one
        // second, while 2 and 4 sit exactly on the ends.
        QTest::newRow("both ends included, to the second, across the nights")
            << At(1, 12, 7, 15, 15) << At(13, 12, 23, 55, 15) << QList<qint64>{2, 3, 4};
        // A reversed range is not swapped: it selects nothing and raises no message.
        QTest::newRow("end before start") << At(13, 12, 23, 55, 15) << At(1, 12, 7, 15, 15) << QList<qint64>{};
        QTest::newRow("one second") << At(1, 12, 7, 15, 15) << At(1, 12, 7, 15, 15) << QList<qint64>{2};
    }
    void localRange()
    {
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        QFETCH(QList<qint64>, ids);
        Local env(kLocal);
        TForm1& f = *env.form;
        f.DateTimePicker3->setDateTime(from);
        f.DateTimePicker4->setDateTime(to);
        QTest::mouseClick(f.BitBtn5, Qt::LeftButton);
        QVERIFY2(env.dialogs.entries.empty(), qPrintable(env.dialogs.Errors().join("; ")));
        QList<qint64> got = Ids(f.SQLQuery5, "fid");
        // The rows and their order are those of the statement built of literal texts.
        QList<qint64> literal;
        // The control statement runs on a separate connection to the same file, so its result owes
        // nothing to the form's query or to the way the form passes the two dates.
        WithConnection("QSQLITE", {}, f.AppFolder + "barlog.db", {}, {}, [&](QSqlDatabase& c) {
            QSqlQuery q(c);
            const QString sql = "select *,datetime(fdatetime) as d from tmarka_a where d between '" +
                                FormatSqlDateTime(from) + "' and  '" + FormatSqlDateTime(to) + "'";
            QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
            while (q.next()) literal << q.value("fid").toLongLong();
        });
        // This comparison must come before the sort below, since it is the one that checks the row
        // order.
        QCOMPARE(got, literal);
        std::sort(got.begin(), got.end());
        QCOMPARE(got, ids);
        // The grid shows every field of the table, titled with its name; the range column d is
        // in the result but not shown.
        QCOMPARE(f.SQLQuery5->Record().fieldName(6), QStringLiteral("d"));
        QCOMPARE(VisibleTitles(f.DBGrid2),
                 (QStringList{"fid", "fmarka", "fshkod", "fmarka_image", "fdescr", "fdatetime"}));
        // With no rows there is no record 0 to read, so the checks of the current row apply only
        // to the ranges that select something.
        if (!ids.isEmpty()) {
            // The first row is current and its 2D text is in the label; the stored Julian day
            // reads back as the record's date and time; pictures show a placeholder.
            QCOMPARE(f.DBText2->text(), f.SQLQuery5->Record(0).value("fmarka").toString());
            // The label shows its whole text, not the first 50 pixels of it.
            QVERIFY(f.DBText2->contentsRect().width() >= f.DBText2->fontMetrics().horizontalAdvance(f.DBText2->text()));
            // The expected value is the text SQLite itself made with datetime(), so the conversion
            // from the Julian day is checked against an independent one. The field is asked for in
            // capitals here and in small letters below; both spellings must find it.
            QCOMPARE(TForm1::FieldValue(f.SQLQuery5, 0, "FDATETIME").toDateTime(),
                     QDateTime::fromString(f.SQLQuery5->Record(0).value("d").toString(), "yyyy-MM-dd HH:mm:ss"));
            // Columns follow the table's field order: 3 is fmarka_image and 5 is fdatetime.
            QCOMPARE(TForm1::GridText(f.SQLQuery5->index(0, 3)), QStringLiteral("(BLOB)"));
            const QDateTime when = TForm1::FieldValue(f.SQLQuery5, 0, "fdatetime").toDateTime();
            QCOMPARE(TForm1::GridText(f.SQLQuery5->index(0, 5)), when.toString("dd.MM.yyyy HH:mm:ss"));
        }
    }

    // The pickers are left as the form sets them, so the records are built around the current date
    // instead of the fixed year used elsewhere.
    void localStartUpPickersSelectTodayInThatPartOfTheDay()
    {
        const QDate today = QDate::currentDate();
        Local env({
            {1, "today 06:00", QDateTime(today, QTime(6, 0)), {}},
            {2, "today 12:00", QDateTime(today, QTime(12, 0)), {}},
            {3, "yesterday 12:00", QDateTime(today.addDays(-1), QTime(12, 0)), {}},
            {4, "today 23:55:15", QDateTime(today, QTime(23, 55, 15)), {}},
            {5, "today 23:55:16", QDateTime(today, QTime(23, 55, 16)), {}},
        });
        TForm1& f = *env.form;
        QCOMPARE(f.DateTimePicker3->dateTime(), QDateTime(today, QTime(7, 15, 15)));
        QCOMPARE(f.DateTimePicker4->dateTime(), QDateTime(today, QTime(23, 55, 15)));
        f.Guarded([&] { f.BitBtn5Click(); });
        // Record 1 is too early in the day, 3 is from yesterday and 5 is one second past 23:55:15,
        // which leaves 2 and 4, the latter exactly on the end.
        QCOMPARE(Ids(f.SQLQuery5, "fid"), (QList<qint64>{2, 4}));
    }

    void localPictureOfTheClickedRow()
    {
        Local env(kLocal);
        TForm1& f = *env.form;
        f.DateTimePicker3->setDateTime(At(1, 12, 7, 15, 15));
        f.DateTimePicker4->setDateTime(At(13, 12, 23, 55, 15));
        f.Guarded([&] { f.BitBtn5Click(); });
        // The clicks below are aimed with visualRect(), which needs the grid laid out on a page
        // that is really shown; hence the wait for the window and the switch to the tab.
        f.TabSheet5->show();
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.PageControl1->setCurrentWidget(f.TabSheet5);

        // Rows come in the database's order, so a record's row is found as the position of its id
        // in this list.
        const QList<qint64> ids = Ids(f.SQLQuery5, "fid");
        QCOMPARE(ids.size(), 3);
        auto clickRecord = [&](qint64 id) {
            // Column 1 is the 2D text, a visible column; a hidden one would have no rectangle to
            // click. The click goes to the viewport because that is the widget which receives a
            // table view's mouse events.
            const QRect cell = f.DBGrid2->visualRect(f.SQLQuery5->index(int(ids.indexOf(id)), 1));
            QTest::mouseClick(f.DBGrid2->viewport(), Qt::LeftButton, {}, cell.center());
        };
        // The search result is dereferenced unchecked, so the id must be one of those in kLocal.
        auto record = [](qint64 id) {
            return *std::find_if(kLocal.begin(), kLocal.end(), [id](const TestRecord& r) { return r.id == id; });
        };
        clickRecord(3);
        QVERIFY2(env.dialogs.entries.empty(), qPrintable(env.dialogs.Errors().join("; ")));
        QCOMPARE(Shown(f.Image3), Decoded(record(3).picture));
        QCOMPARE(f.DBText2->text(), record(3).marka);

        // Moving by keyboard changes the label but not the picture.
        QTest::keyClick(f.DBGrid2, ids.indexOf(3) == 0 ? Qt::Key_Down : Qt::Key_Up);
        QVERIFY(f.DBText2->text() != record(3).marka);
        QCOMPARE(Shown(f.Image3), Decoded(record(3).picture));

        // A row without a readable picture: the error is shown and the picture stays.
        clickRecord(4);
        // Record 4 holds the bytes "not a picture". The dialogs are not cleared in this test, so a
        // list of exactly one error also shows that the keyboard move reported nothing.
        QCOMPARE(env.dialogs.Errors(), QStringList{"Unrecognised picture format"});
        QCOMPARE(Shown(f.Image3), Decoded(record(3).picture));
    }

    void localFailedSelectionLeavesTheGridEmpty()
    {
        Local env(kLocal);
        TForm1& f = *env.form;
        // The table is dropped only after the form is built, so start-up sees a normal database
        // and the failure belongs to the selection alone.
        ExecSqlite(f.AppFolder + "barlog.db", {"DROP TABLE tmarka_a"});
        f.Guarded([&] { f.BitBtn5Click(); });
        QCOMPARE(env.dialogs.Errors().size(), 1);
        // The details carry the database's own text, which names the table it could not find.
        QVERIFY(env.dialogs.ErrorDetails().front().contains("tmarka_a"));
        QVERIFY(!f.SQLQuery5->Active());
        QCOMPARE(f.SQLQuery5->rowCount(), 0);
    }

    // Date and time of day are tested independently here. In the first case record 1 (05.12 06:00)
    // and record 8 (01.12 23:56) fall out on time although their dates fit. Record 5 at 07:15:00
    // stays in although the picker says 07:15:15, because the start is cut to 07:15; record 3 at
    // 23:55:30 is past the end, cut to 23:55.
    void networkRanges_data()
    {
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        QTest::addColumn<QList<qint64>>("ids");
        // The pickers carry seconds (the design's 07:15:15); only whole minutes count.
        QTest::newRow("01.12.2026 07:15 to 13.12.2026 23:55")
            << At(1, 12, 7, 15, 15) << At(13, 12, 23, 55, 15) << QList<qint64>{2, 4, 5};
        // Only the dates are reversed; the times, 07:15 to 23:55, are a valid range.
        QTest::newRow("end date before start date") << At(13, 12, 7, 15) << At(1, 12, 23, 55) << QList<qint64>{};
        // Only the times are reversed. A range from 23:55 to 07:15 is not taken as running over
        // midnight; it selects nothing.
        QTest::newRow("end time before start time") << At(1, 12, 23, 55) << At(13, 12, 7, 15) << QList<qint64>{};
        QTest::newRow("one day, whole day") << At(5, 12, 0, 0) << At(5, 12, 23, 59) << QList<qint64>{1, 2};
    }
    void networkRanges()
    {
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        QFETCH(QList<qint64>, ids);
        REQUIRE_FIREBIRD(server);
        ScopedCurrentDir cwd;
        QTemporaryDir bin;
        const QString db = CreateFirebirdDatabase(server, QStringLiteral("browse"));
        InsertNetwork(server, db, kNetwork);
        // The settings must be in the working directory before the form is constructed;
        // NetworkMode() below confirms that it took them up.
        cwd.Write("barlog.ini", NetworkSettings(server, db));
        RecordingDialogs dialogs;
        TForm1 f(&dialogs, bin.path());
        QVERIFY(f.NetworkMode());
        f.DateTimePicker1->setDateTime(from);
        f.DateTimePicker2->setDateTime(to);
        QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
        QVERIFY2(dialogs.entries.empty(), qPrintable(dialogs.Errors().join("; ")));
        QList<qint64> got = Ids(f.SQLQuery2, "FID");
        // No order is asked for; compare as sets, and with the statement built of literal texts.
        std::sort(got.begin(), got.end());
        QCOMPARE(got, ids);
        QList<qint64> literal;
        WithConnection("QIBASE", server.host, db, server.user, server.password, [&](QSqlDatabase& c) {
            QSqlQuery q(c);
            // The literal statement has the same two separate ranges, with the times written as
            // hours and minutes, so the seconds of the pickers are dropped here as well.
            const QString sql = "select * from tmarka_a where fdate between '" + FormatDate(from.date()) + "' and '" +
                                FormatDate(to.date()) + "' and ftime between '" + FormatHourMinute(from.time()) +
                                "' and '" + FormatHourMinute(to.time()) + "'";
            QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
            while (q.next()) literal << q.value("FID").toLongLong();
        });
        // Both lists are sorted, since the server may return the same rows in a different order
        // for each statement.
        std::sort(literal.begin(), literal.end());
        QCOMPARE(got, literal);
    }

    void networkGridNavigatorLabelAndPicture()
    {
        REQUIRE_FIREBIRD(server);
        ScopedCurrentDir cwd;
        QTemporaryDir bin;
        const QString db = CreateFirebirdDatabase(server, QStringLiteral("browsegrid"));
        InsertNetwork(server, db, kNetwork);
        cwd.Write("barlog.ini", NetworkSettings(server, db));
        RecordingDialogs dialogs;
        TForm1 f(&dialogs, bin.path());
        f.DateTimePicker1->setDateTime(At(1, 12, 0, 0));
        // With whole days from 01.12 to 13.12 six records are selected: 1, 2, 3, 4, 5 and 8.
        // Record 4 is the one without a picture.
        f.DateTimePicker2->setDateTime(At(13, 12, 23, 59));
        f.Guarded([&] { f.BitBtn1Click(); });
        QVERIFY2(dialogs.entries.empty(), qPrintable(dialogs.Errors().join("; ")));
        // FID is part of the result, and Ids() reads it below, but it must not appear among the
        // visible columns.
        QCOMPARE(VisibleTitles(f.DBGrid1), (QStringList{"Коммент", "Дата", "Время", "Штрихкод", "2D-код"}));
        // Fitted to contents: the comment column is wider than its starting 58 pixels.
        const int descr = f.SQLQuery2->Record().indexOf("FDESCR");
        QVERIFY(f.DBGrid1->columnWidth(descr) > 58);
        // Padded CHAR text does not widen the 2D-code column to thousands of pixels.
        QVERIFY(f.DBGrid1->columnWidth(f.SQLQuery2->Record().indexOf("FMARKA")) < 600);

        auto marka = [&](int row) { return f.SQLQuery2->Record(row).value("FMARKA").toString(); };
        // Ids() also fetches the rows still outstanding, so row numbers up to rows - 1 can be used
        // from here on.
        const int rows = int(Ids(f.SQLQuery2, "FID").size());
        QCOMPARE(f.DBText1->text(), marka(0));  // CHAR text as read
        // The padded text widens the label as far as the grid reaches, no further.
        QCOMPARE(f.DBText1->geometry().right(), f.DBGrid1->geometry().right());
        f.DBNavigator1->Move(DBNavigator::Next);
        QCOMPARE(f.DBText1->text(), marka(1));
        f.DBNavigator1->Move(DBNavigator::Last);
        QCOMPARE(f.DBText1->text(), marka(rows - 1));
        f.DBNavigator1->Move(DBNavigator::First);
        QCOMPARE(f.DBText1->text(), marka(0));

        // Pictures: each row's own; a row with none keeps the previous one and reports why.
        for (int row = 0; row < rows; ++row) {
            // No mouse click is sent in this loop: the handler takes no row, so the row is made
            // current first and the handler is then called directly.
            f.DBGrid1->setCurrentIndex(f.SQLQuery2->index(row, 1));
            // Cleared for each row, so that the error from the row without a picture does not
            // count against the rows after it.
            dialogs.Clear();
            const QImage before = Shown(f.Image2);
            f.Guarded([&] { f.DBGrid1CellClick(); });
            const qint64 id = f.SQLQuery2->Record(row).value("FID").toLongLong();
            // The ids in kNetwork run from 1 in list order, which makes id - 1 the index; a record
            // added to that list has to keep this.
            const QByteArray stored = kNetwork[int(id) - 1].picture;
            if (stored.isEmpty()) {
                QCOMPARE(dialogs.Errors(), QStringList{"Unrecognised picture format"});
                QCOMPARE(Shown(f.Image2), before);
            } else {
                QVERIFY(dialogs.entries.empty());
                QCOMPARE(Shown(f.Image2), Decoded(stored));
            }
        }

        // Refresh runs the statement again and shows records stored meanwhile.
        InsertNetwork(server, db, {{9, "new", At(2, 12, 12, 0), {}}});
        // The new record, 02.12 12:00, lies inside the range but must not show up until the
        // statement is run again.
        QCOMPARE(Ids(f.SQLQuery2, "FID").size(), rows);
        f.DBNavigator1->Move(DBNavigator::Refresh);
        QCOMPARE(Ids(f.SQLQuery2, "FID").size(), rows + 1);
    }

    void networkSelectionFailsWhenTheServerRefuses()
    {
        REQUIRE_FIREBIRD(server);
        ScopedCurrentDir cwd;
        QTemporaryDir bin;
        const QString db = CreateFirebirdDatabase(server, QStringLiteral("browsefail"));
        cwd.Write("barlog.ini", NetworkSettings(server, db));
        RecordingDialogs dialogs;
        TForm1 f(&dialogs, bin.path());
        // A changed database name takes effect only when a connection is opened, so the form's
        // open connection is closed first. The form itself was built against a database that
        // exists.
        f.IBConnection1.close();
        f.IBConnection1.setDatabaseName(db + ".missing");
        f.Guarded([&] { f.BitBtn1Click(); });
        QCOMPARE(dialogs.Errors().size(), 1);
        // A failed selection must leave the query closed and without rows, as on the local page.
        QVERIFY(!f.SQLQuery2->Active());
        QCOMPARE(f.SQLQuery2->rowCount(), 0);
    }
};

QTEST_MAIN(TstBrowse)
#include "browse_test.moc"
