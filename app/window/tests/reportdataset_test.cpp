// The report's data source over a selection query, without a window: it reads the statement's
// rows forward with its own reader, counts them first, leaves the grid's query with the rows it
// had, and lets the table go when the report ends or is cancelled.

#include "barlogerror.h"
#include "pagerender.h"
#include "querymodel.h"
#include "report.h"
#include "reportdataset.h"
#include "browse_test_support.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int kRows = 3000;
// About the size of a stored capture picture: a reader that kept its rows would hold 24 MB.
const QByteArray kPicture(8 * 1024, 'p');

QDateTime When(int i) { return QDateTime(QDate(2026, 12, 1), QTime(0, 0)).addSecs(60 * i); }

struct Table {
    QTemporaryDir dir;
    QString file;
    std::unique_ptr<SecondConnection> connection;  // the one the grid's query and the reader use
    std::unique_ptr<QueryModel> query;
    TfrDBDataSet source{QStringLiteral("frDBDataSet2")};
    report::Report report;
    QList<qint64> printed;  // fid of each record, as the report asked for its symbol

    Table()
    {
        file = CreateLocalDatabase(dir.path()) + QStringLiteral("barlog.db");
        WithConnection(QStringLiteral("QSQLITE"), {}, file, {}, {}, [&](QSqlDatabase& db) {
            db.transaction();
            QSqlQuery q(db);
            q.prepare(QStringLiteral("INSERT INTO tmarka_a VALUES (?, ?, ?, ?, ?, ?)"));
            for (int i = 0; i < kRows; ++i) {
                q.addBindValue(i + 1);
                q.addBindValue(QStringLiteral("code %1").arg(i + 1));
                q.addBindValue(QStringLiteral("4601234567890"));
                q.addBindValue(kPicture);
                q.addBindValue(QStringLiteral("Сканер"));
                q.addBindValue(JulianDay(When(i)));
                Exec(q);
            }
            db.commit();
        });
        connection = std::make_unique<SecondConnection>(QStringLiteral("QSQLITE"), QString(), file);
        query = std::make_unique<QueryModel>(connection->Name(), QStringLiteral("select * from tmarka_a"));
        source.DataSet = query.get();
        report.SetDataLink(&source.Link);
        report.LoadFromFile(QStringLiteral(BARLOG_PROGRAM_DIR "/template2.lrf"));
        report.SetOnGetValue([this](const QString& name, QVariant&) {
            if (name == u"marka") printed << source.Value(QStringLiteral("fid")).toLongLong();
        });
    }

    // Whether another connection can write to the table now: not while a statement reads it. The
    // grid's query holds the table too while it has rows left to fetch, so it is closed first.
    bool Writable() const
    {
        query->Close();
        SecondConnection writer = SecondConnection::Local(file);
        QSqlQuery q(writer.Database());
        return q.exec(QStringLiteral("UPDATE tmarka_a SET fdescr = fdescr WHERE fid = 1"));
    }
};

QList<qint64> Range(qint64 first, qint64 last)
{
    QList<qint64> ids;
    for (qint64 i = first; i <= last; ++i) ids << i;
    return ids;
}

}  // namespace

class TstReportDataSet : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { report::RegisterProgramFonts(QStringLiteral(BARLOG_PROGRAM_DIR)); }

    void theReportReadsEveryRowOnceWithoutTheGridFetchingThem()
    {
        Table t;
        int gridRows = 0;
        bool reading = true;
        report::PreparedReport prepared = t.report.Prepare([&](int done, int total) {
            gridRows = std::max(gridRows, t.query->HeldRows());
            reading = reading && t.source.Reading() == (done < total);
            return true;
        });
        QCOMPARE(t.printed, Range(1, kRows));
        // The report opened the closed query for the grid, which knows the total and holds no
        // more rows than it read before.
        QVERIFY(t.query->Active());
        QCOMPARE(t.query->rowCount(), kRows);
        QVERIFY2(gridRows < 300, qPrintable(QString::number(gridRows)));
        QVERIFY(t.query->HeldRows() <= gridRows);
        // The reader lets the table go with the last row, which stays readable.
        QVERIFY(reading);
        QVERIFY(t.Writable());
        // [PAGES] comes from the count: the last page's footer names the page count.
        QVERIFY(prepared.PageCount() > 1);
    }

    void cancelStopsTheReadingAndLetsTheTableGo()
    {
        Table t;
        int calls = 0;
        t.report.Prepare([&](int done, int) {
            ++calls;
            return done < 100;
        });
        QCOMPARE(calls, 100);
        QCOMPARE(t.printed, Range(1, 100));
        QVERIFY(!t.source.Reading());
        QVERIFY(t.Writable());
    }

    void theSelectionsBoundValuesLimitTheCountAndTheRows()
    {
        Table t;
        t.query->SQL = QStringLiteral("select *,datetime(fdatetime) as d from tmarka_a where d between ? and ?;");
        t.query->Params = {QStringLiteral("2026-12-01 00:10:00"), QStringLiteral("2026-12-01 01:00:00")};
        t.query->Open();
        int total = 0;
        t.report.Prepare([&](int, int n) {
            total = n;
            return true;
        });
        QCOMPARE(total, 51);
        QCOMPARE(t.printed, Range(11, 61));
        // Outside a report the source reads the grid's current row (without a grid, its first),
        // the Julian day as the date and time it was written as.
        QCOMPARE(t.source.CurrentRow(), 0);
        QCOMPARE(t.source.Value(QStringLiteral("fdatetime")).toDateTime(), When(10));
    }

    void rowsAreReadForwardAndAnEarlierRowRunsTheReaderAgain()
    {
        Table t;
        t.query->Open();
        QCOMPARE(t.source.RowCount(), kRows);
        const struct {
            int row;
            qint64 fid;  // 0: no values
        } steps[] = {
            {0, 1},
            {5, 6},
            {5, 6},
            {2, 3},              // back: read again from the start
            {kRows - 1, kRows},  // the last row ends the reading
            {kRows + 3, 0},      // past the rows found (deleted since they were counted)
        };
        for (const auto& step : steps) {
            t.source.SetCurrentRow(step.row);
            QCOMPARE(t.source.CurrentRow(), step.row);
            QCOMPARE(t.source.Value(QStringLiteral("fid")).toLongLong(), step.fid);
        }
        QVERIFY(t.source.FieldNames().contains(QStringLiteral("fmarka_image")));
        t.source.EndReading();
        QVERIFY(t.Writable());
    }

    void thePictureIsReadOnlyOnceAskedAndThenOnEveryRow()
    {
        Table t;
        const auto pictureOf = [](int fid) { return QByteArray("picture of ") + QByteArray::number(fid); };
        {
            SecondConnection writer = SecondConnection::Local(t.file);
            QSqlQuery q(writer.Database());
            q.prepare(QStringLiteral("UPDATE tmarka_a SET fmarka_image = ? WHERE fid = ?"));
            for (int fid : {8, 9, 10, kRows}) {
                q.addBindValue(pictureOf(fid));
                q.addBindValue(fid);
                QVERIFY(q.exec());
            }
        }
        t.query->Open();
        const QString picture = QStringLiteral("FMARKA_IMAGE");
        const struct {
            int row;
            bool askPicture;
        } steps[] = {
            {0, false}, {7, true},  // first asked mid-reading: the rows are read again, with it, up to here
            {8, false},             // the reader goes on with it
            {9, true},  {kRows - 1, true},
        };
        QCOMPARE(t.source.RowCount(), kRows);
        for (const auto& step : steps) {
            t.source.SetCurrentRow(step.row);
            QCOMPARE(t.source.Value(QStringLiteral("fid")).toLongLong(), step.row + 1);
            if (step.askPicture) QCOMPARE(t.source.Value(picture).toByteArray(), pictureOf(step.row + 1));
        }
        QVERIFY(t.source.Value(QStringLiteral("no_such_field")).isNull());
        QVERIFY(t.source.FieldNames().contains(QStringLiteral("fmarka_image")));
        t.source.EndReading();
        QVERIFY(t.Writable());

        // First asked on the last row, after the reader has let the table go.
        t.query->Open();
        QCOMPARE(t.source.RowCount(), kRows);
        t.source.SetCurrentRow(kRows - 1);
        QCOMPARE(t.source.Value(picture).toByteArray(), pictureOf(kRows));
        QCOMPARE(t.source.Value(QStringLiteral("fid")).toLongLong(), kRows);
        t.source.EndReading();
        QVERIFY(t.Writable());
    }

    void aBrokenStatementIsReportedAndNothingIsRead()
    {
        Table t;
        t.query->Open();
        t.query->SQL = QStringLiteral("select * from no_such_table");
        QVERIFY_THROWS_EXCEPTION(BarlogError, t.source.RowCount());
        QVERIFY(!t.source.Reading());
    }
};

QTEST_MAIN(TstReportDataSet)
#include "reportdataset_test.moc"
