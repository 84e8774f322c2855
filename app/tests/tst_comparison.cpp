// The comparison page over a real SQLite file and a real Firebird database: a day of scans of four
// scanners (a GS lost, the Russian layout active, a long text cut off) read back with their timing,
// the table, the CSV file, the printed report, and the operator's reference mark remembered.

#include "comparefixture.h"
#include "comparison.h"
#include "comparisoncsv.h"
#include "comparisonpage.h"
#include "comparisonstore.h"
#include "comparisonwriter.h"
#include "mainwindow.h"
#include "scanclock.h"
#include "testsupport.h"
#include "testwindow.h"
#include "tst_browse_support.h"

#include <QDateTimeEdit>
#include <QLineEdit>
#include <QSqlRecord>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTextBrowser>

namespace {

// The page's range is set to this day; a scan from the day before must stay out of the results.
const QDate kDay(2026, 12, 14);

// Writes the fixture on a connection of its own, as the program would have stored it.
void Store(const QString& driver, const QString& host, const QString& database, const std::vector<compare::Scan>& scans,
           const QString& user = {}, const QString& password = {})
{
    WithConnection(driver, host, database, user, password, [&](QSqlDatabase& db) {
        const QString error = StoreComparisonScans(db, scans);
        if (!error.isEmpty())
            qFatal("storing the fixture: %s", qPrintable(error));
    });
}

// The fixture as stored: blanks around a scanner's name are trimmed by the store.
std::vector<compare::Scan> StoredFixture()
{
    std::vector<compare::Scan> scans = comparefixture::Scans();
    for (compare::Scan& s : scans)
        s.scanner = s.scanner.trimmed();
    // Out of the range: another day.
    compare::Scan old = scans.front();
    // The copy needs an id of its own beside the scan it was made from. It keeps that scan's
    // sample, so if the range let it through, the first row and its scanner's figures would
    // change.
    old.id = 100;
    old.when = QDateTime(kDay.addDays(-1), QTime(12, 0));
    old.text = QStringLiteral("yesterday");
    scans.push_back(old);
    return scans;
}

// One line per row, for comparing the whole table at once. The first two columns give their shown
// text, the scanner columns their tooltip, where the verdict is spelled out with its reason. Each
// cell must hold an item, since item() returns null for an empty one.
QStringList TableLines(const QTableWidget* table)
{
    QStringList lines;
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c)
            cells << (c < 2 ? table->item(r, c)->text() : table->item(r, c)->toolTip());
        lines << cells.join(" | ");
    }
    return lines;
}

// Lays the report out and keeps its text items in page order, so the checks see what would be
// printed without making a PDF.
QStringList PrintedTexts(report::Report& report)
{
    QStringList texts;
    const report::PreparedReport prepared = report.Prepare();
    for (const report::PreparedPage& page : prepared.pages)
        for (const report::PreparedItem& item : page.items)
            if (item.kind == report::PreparedItem::Kind::Text)
                texts << item.text;
    return texts;
}

}  // namespace

// Each check runs once on SQLite and once on Firebird: the slots prepare the database and the
// form, then hand over to a shared Check method. Those stay outside the slots section, because Qt
// Test runs every private slot without arguments as a test.
class TstComparison : public QObject {
    Q_OBJECT
private slots:
    void scanClockTimesFromFirstCharacterToEnter();
    void localComparison();
    void networkComparison();
    void localScanDetailsGoWithTheRecord();
    void networkScanDetailsGoWithTheRecord();

private:
    void CheckPage(TForm1& form, RecordingDialogs& dialogs, const QString& folder);
    void CheckScanDetails(TForm1& form, RecordingDialogs& dialogs, const std::function<void()>& refuseThird);
};

void TstComparison::scanClockTimesFromFirstCharacterToEnter()
{
    // The clock reads this variable by reference, so each assignment below moves time on without
    // waiting.
    qint64 now = 1000;
    ScanClock clock([&] { return now; });
    QVERIFY(!clock.Finish());  // Enter in a field nobody typed into
    now = 1500;
    clock.Character();
    now = 1510;
    clock.Character();
    now = 1740;
    clock.Character();
    // Timing starts at the first character, not when the clock was made: 1740 - 1500 = 240 ms,
    // with three characters counted.
    QCOMPARE(*clock.Finish(), (compare::ScanTiming{240, 3}));
    QVERIFY(!clock.Finish());  // taken: the next Enter has nothing to time
    clock.Character();
    clock.Reset();  // the field was entered again
    QVERIFY(!clock.Finish());
}

// The steps build on each other: the CSV, the report and the marks work on the comparison made
// first. The mark is taken back before the end, so the last click is checked against the majority
// reference again. The folder is needed to open a second form on the same data.
void TstComparison::CheckPage(TForm1& form, RecordingDialogs& dialogs, const QString& folder)
{
    ComparisonPage* page = form.ComparisonTab;
    QVERIFY(page != nullptr);
    QCOMPARE(form.PageControl1->tabText(form.PageControl1->indexOf(page)), QStringLiteral("Сравнение"));
    // After both output pages, before the settings.
    QVERIFY(form.PageControl1->indexOf(page) > form.PageControl1->indexOf(form.TabSheet2));
    QVERIFY(form.PageControl1->indexOf(page) < form.PageControl1->indexOf(form.TabSheet3));

    page->From->setDateTime(QDateTime(kDay, QTime(0, 0)));
    page->To->setDateTime(QDateTime(kDay, QTime(23, 59)));
    form.Guarded([&] { page->CompareClick(); });
    QCOMPARE(dialogs.Errors(), QStringList());

    // After the sample and its reference comes one column per scanner. The last row ends with two
    // matches out of two, because that scanner read the sample twice.
    const QStringList expected{
        "4600439931256 | большинство | не совпадает: неверная раскладка | совпадает | совпадает | совпадает",
        "4607001234567 | большинство | совпадает | совпадает | не совпадает: потерян управляющий символ | совпадает",
        "4650001234561 | большинство | совпадает | совпадает | не совпадает: текст обрезан | совпадает 2 из 2",
    };
    QCOMPARE(TableLines(page->Table), expected);
    QCOMPARE(page->Stats->rowCount(), 4);
    // The statistics have a row per scanner in the order of the table's scanner columns, so row 2
    // here is column 4 above, the one with the lost control character and the cut text.
    QCOMPARE(page->Stats->item(2, 0)->text(), QStringLiteral("Mertech 2310"));
    QCOMPARE(page->Stats->item(2, 8)->text(), QStringLiteral("310 мс"));

    // Everything read back, control characters, Cyrillic and timing included, compares as the
    // fixture itself does.
    const compare::Comparison direct = compare::Compare(comparefixture::Scans());
    // Made from the fixture directly, without the database, the trimmed names or the extra scan of
    // the day before. Equal CSV bytes below therefore show that none of these alters the outcome.
    QTemporaryDir out;
    const QString csvPath = out.filePath(QStringLiteral("сравнение.csv"));
    QString suggested;
    // Stands in for the file dialog, which would block the test, and keeps the name the page
    // proposes.
    page->AskCsvPath = [&](const QString& name) {
        suggested = name;
        return csvPath;
    };
    form.Guarded([&] { page->CsvClick(); });
    QCOMPARE(dialogs.Errors(), QStringList());
    QVERIFY(suggested.endsWith(QStringLiteral(".csv")));
    QFile csv(csvPath);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    QCOMPARE(csv.readAll(), compare::ComparisonCsv(direct));
    // Cancelling the file dialog writes nothing.
    page->AskCsvPath = [](const QString&) { return QString(); };
    form.Guarded([&] { page->CsvClick(); });

    // The shipped template prints the figures and every sample with each scanner's answer.
    page->TemplateFolder = [&] { return QStringLiteral(BARLOG_PROGRAM_DIR "/"); };
    // Filled inside the guarded call, so it stays empty if preparing the report fails.
    QStringList printed;
    form.Guarded([&] { printed = PrintedTexts(page->Report()); });
    QCOMPARE(dialogs.Errors(), QStringList());
    const QString all = printed.join(u'\n');
    // Agrees with the first scanner column of the table: three scans, one in the wrong layout, two
    // matching.
    QVERIFY2(all.contains(QStringLiteral("Datalogic QD2430: сканов 3, совпало 2 (неверная раскладка — 1); медиана 240 мс")),
             qPrintable(all));
    QVERIFY(all.contains(QStringLiteral("Mertech 2310: не совпадает: потерян управляющий символ")));
    QVERIFY(all.contains(QStringLiteral("Mertech 2310: не совпадает: текст обрезан")));
    QVERIFY(all.contains(QStringLiteral("0104600439931256215sJ2kq<GS>91EE06<GS>92Yt0Qa7Ld8w")));
    // Looks in the list, not in the joined text: a printed item must equal the sample's code
    // exactly, not merely contain it.
    for (const char* sample : {"4600439931256", "4607001234567", "4650001234561"})
        QVERIFY(printed.contains(QString::fromLatin1(sample)));

    // The operator makes Datalogic's text the reference of the first sample; it is remembered.
    page->Table->setCurrentCell(0, 2);
    // Marking acts on the current cell, here row 0 and the first scanner column.
    form.Guarded([&] { page->MarkClick(); });
    QCOMPARE(dialogs.Errors(), QStringList());
    QCOMPARE(page->Result().rows[0].reference.source, compare::ReferenceSource::Operator);
    // The reference is the text exactly as it arrived under the Russian layout, not converted
    // back.
    QCOMPARE(page->Result().rows[0].reference.text, comparefixture::TypedInRussian(comparefixture::kLabel));
    {
        // A second form has none of the first one's state, so the mark it shows must have come
        // from the database.
        TForm1 again(&dialogs, folder);
        again.ComparisonTab->From->setDateTime(page->From->dateTime());
        again.ComparisonTab->To->setDateTime(page->To->dateTime());
        again.Guarded([&] { again.ComparisonTab->CompareClick(); });
        QCOMPARE(dialogs.Errors(), QStringList());
        QCOMPARE(again.ComparisonTab->Result().rows[0].reference.source, compare::ReferenceSource::Operator);
        // This scanner matched while the majority was the reference. Against the text typed in the
        // Russian layout, it is now the one reported with the wrong layout.
        QCOMPARE(again.ComparisonTab->Table->item(0, 3)->toolTip(), QStringLiteral("не совпадает: неверная раскладка"));
    }
    page->Table->setCurrentCell(0, 0);
    // Column 0 is current this time: taking a mark back needs only the row. Comparing again then
    // shows that the majority decides once more.
    form.Guarded([&] { page->UnmarkClick(); });
    form.Guarded([&] { page->CompareClick(); });
    QCOMPARE(page->Result().rows[0].reference.source, compare::ReferenceSource::Majority);

    // A clicked cell shows its text against the reference, control characters visible.
    form.Guarded([&] { page->CellClick(1, 4); });
    const QString diff = page->Diff->toPlainText();
    QVERIFY2(diff.contains(QStringLiteral("<GS>")), qPrintable(diff));
    QVERIFY(diff.contains(QStringLiteral("потерян управляющий символ")));
}

void TstComparison::localComparison()
{
    // The temporary current folder holds no barlog.ini, unlike in the network test, and the form
    // works on the SQLite file.
    ScopedCurrentDir cwd;
    QTemporaryDir bin;
    const QString folder = CreateLocalDatabase(bin.path());
    Store(QStringLiteral("QSQLITE"), {}, folder + QStringLiteral("barlog.db"), StoredFixture());
    RecordingDialogs dialogs;
    TForm1 form(&dialogs, folder);
    CheckPage(form, dialogs, folder);
}

void TstComparison::networkComparison()
{
    REQUIRE_FIREBIRD(server);
    ScopedCurrentDir cwd;
    QTemporaryDir bin;
    const QString database = CreateFirebirdDatabase(server, QStringLiteral("compare"));
    Store(QStringLiteral("QIBASE"), server.host, database, StoredFixture(), server.user, server.password);
    // Must be written before the form is constructed, as the mode is already settled when the
    // constructor returns.
    cwd.Write(QStringLiteral("barlog.ini"), NetworkSettings(server, database));
    RecordingDialogs dialogs;
    TForm1 form(&dialogs, bin.path());
    QVERIFY(form.NetworkMode());
    CheckPage(form, dialogs, bin.path());
}

namespace {

// Fills the form's fields as a finished scan would leave them and stores the record through the
// program's own add_to_db. The pending details have to be set before that call, which takes them
// along and leaves none pending. Two bytes do for the picture, since no check here reads it back.
void StoreWithDetails(TForm1& form, const QString& text, const ScanDetails& details)
{
    form.Edit8->setText(QStringLiteral("Zebra DS2208"));
    form.Edit1->setText(QStringLiteral("4607001234567"));
    form.Edit2->setText(text);
    form.PictureStream = std::make_unique<QBuffer>();
    form.PictureStream->setData(QByteArray("BM"));
    form.PendingScan = details;
    form.Guarded([&] { form.add_to_db(); });
}

// Returns each row as its values joined by blanks. NULL is spelled out to tell it from an empty
// text, and a failed query returns its error as the only row, so the comparison that fails shows
// the reason.
QStringList Rows(QSqlDatabase db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        return {q.lastError().text()};
    QStringList rows;
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString().trimmed());
        rows << cells.join(u' ');
    }
    return rows;
}

}  // namespace

// The scan's timing and self-check are stored beside the record in the same transaction: with the
// record, and lost with it when either write fails.
void TstComparison::CheckScanDetails(TForm1& form, RecordingDialogs& dialogs, const std::function<void()>& refuseThird)
{
    // The form's own connection, so the queries below look at the database the form writes to.
    QSqlDatabase& db = form.NetworkMode() ? form.IBConnection1 : form.SQLite3Connection1;
    StoreWithDetails(form, QStringLiteral("first"), ScanDetails{compare::ScanTiming{250, 40}, QStringLiteral("reads")});
    QCOMPARE(dialogs.Errors(), QStringList());
    QVERIFY(!form.PendingScan);
    // A capture nobody typed into has no timing, only its check.
    StoreWithDetails(form, QStringLiteral("second"), ScanDetails{std::nullopt, QStringLiteral("unreadable")});
    // An inner join drops a record without details, so getting both rows proves that each record
    // has its side row under the same fid.
    const QString joined = QStringLiteral("SELECT a.fmarka, s.fscan_ms, s.fscan_chars, s.fcheck FROM tmarka_a a "
                                          "JOIN tmarka_scan s ON s.fid = a.fid ORDER BY a.fid");
    QCOMPARE(Rows(db, joined), (QStringList{"first 250 40 reads", "second NULL NULL unreadable"}));

    // The record cannot be written: no details either.
    refuseThird();
    // The refusal matches only this text, which is why the two records before it went through.
    StoreWithDetails(form, QStringLiteral("third"), ScanDetails{compare::ScanTiming{300, 12}, QStringLiteral("reads")});
    QCOMPARE(dialogs.Errors().size(), 1);
    // Details are dropped after a failed write too; otherwise they would attach to the next
    // record.
    QVERIFY(!form.PendingScan);
    // Still the two from before: the third left no side row behind.
    QCOMPARE(Rows(db, QStringLiteral("SELECT count(*) FROM tmarka_scan")), QStringList{"2"});
}

void TstComparison::localScanDetailsGoWithTheRecord()
{
    TestWindow window;
    const QString file = window.Folder() + "barlog.db";
    CheckScanDetails(window.Form(), window.dialogs, [&] {
        // The trigger is added over a separate connection while the form is open. RAISE(ABORT)
        // makes the insert fail with an ordinary SQL error, which the form has to report.
        ExecSqlite(file, {"CREATE TRIGGER refuse_third BEFORE INSERT ON tmarka_a WHEN NEW.fmarka = 'third' "
                          "BEGIN SELECT RAISE(ABORT, 'refused'); END"});
    });
    // The details cannot be written (a side table another program made stricter): no record.
    TForm1& form = window.Restart([&] {
        // The replacement keeps the column names, so the insert itself stays valid and only the
        // check refuses it: 300 is not below 0.
        ExecSqlite(file, {"DROP TABLE tmarka_scan",
                          "CREATE TABLE tmarka_scan (fid INTEGER PRIMARY KEY, fscan_ms INTEGER CHECK (fscan_ms < 0), "
                          "fscan_chars INTEGER, fcheck VARCHAR(12))"});
    });
    // Removes the error left by the third record, so the count of one below belongs to the fourth.
    window.dialogs.Clear();
    StoreWithDetails(form, QStringLiteral("fourth"), ScanDetails{compare::ScanTiming{300, 12}, QStringLiteral("reads")});
    QCOMPARE(window.dialogs.Errors().size(), 1);
    QVERIFY(!window.dialogs.Errors().front().isEmpty());
    // Nothing blocks the record itself this time; its absence shows that it was rolled back
    // together with the details.
    QCOMPARE(Rows(form.SQLite3Connection1, QStringLiteral("SELECT count(*) FROM tmarka_a WHERE fmarka = 'fourth'")),
             QStringList{"0"});
}

void TstComparison::networkScanDetailsGoWithTheRecord()
{
    REQUIRE_FIREBIRD(server);
    ScopedCurrentDir cwd;
    QTemporaryDir bin;
    const QString database = CreateFirebirdDatabase(server, QStringLiteral("details"));
    cwd.Write(QStringLiteral("barlog.ini"), NetworkSettings(server, database));
    RecordingDialogs dialogs;
    TForm1 form(&dialogs, bin.path());
    QVERIFY(form.NetworkMode());
    CheckScanDetails(form, dialogs, [&] {
        WithConnection(QStringLiteral("QIBASE"), server.host, database, server.user, server.password, [&](QSqlDatabase& db) {
            QSqlQuery q(db);
            // Here a check constraint does the work of the SQLite trigger: it refuses the text of
            // the third record and no other.
            if (!q.exec(QStringLiteral("ALTER TABLE tmarka_a ADD CONSTRAINT refuse_third CHECK (FMARKA <> 'third')")))
                qFatal("%s", qPrintable(q.lastError().text()));
        });
    });
}

QTEST_MAIN(TstComparison)
#include "tst_comparison.moc"
