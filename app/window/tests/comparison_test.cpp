// The comparison page over a real SQLite file and a real Firebird database: a day of scans of four
// scanners (a GS lost, the Russian layout active, a long text cut off) read back with their timing,
// the table, the CSV file, the printed report, and the operator's reference mark remembered.

#include "comparefixture.h"
#include "comparison.h"
#include "comparisoncsv.h"
#include "comparisonpage.h"
#include "comparisonstore.h"
#include "comparisonwriter.h"
#include "visibletext.h"
#include "mainwindow.h"
#include "scanclock.h"
#include "testsupport.h"
#include "testwindow.h"
#include "browse_test_support.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QSqlRecord>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QHeaderView>
#include <QPushButton>
#include <QTextBrowser>

namespace {

const QDate kDay(2026, 12, 14);

// Writes the fixture on a connection of its own, as the program would have stored it.
void Store(const QString& driver, const QString& host, const QString& database, const std::vector<compare::Scan>& scans,
           const QString& user = {}, const QString& password = {})
{
    WithConnection(driver, host, database, user, password, [&](QSqlDatabase& db) {
        const QString error = StoreComparisonScans(db, scans);
        if (!error.isEmpty()) qFatal("storing the fixture: %s", qPrintable(error));
    });
}

// The fixture as stored: blanks around a scanner's name are trimmed by the store.
std::vector<compare::Scan> StoredFixture()
{
    std::vector<compare::Scan> scans = comparefixture::Scans();
    for (compare::Scan& s : scans) s.scanner = s.scanner.trimmed();
    // Out of the range: another day.
    compare::Scan old = scans.front();
    old.id = 100;
    old.when = QDateTime(kDay.addDays(-1), QTime(12, 0));
    old.text = QStringLiteral("yesterday");
    scans.push_back(old);
    return scans;
}

QStringList TableLines(const QTableWidget* table)
{
    QStringList lines;
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c)
            cells << (c < 1 ? table->item(r, c)->text() : table->item(r, c)->toolTip());
        lines << cells.join(" | ");
    }
    return lines;
}

QStringList PrintedTexts(report::Report& report)
{
    QStringList texts;
    const report::PreparedReport prepared = report.Prepare();
    for (const report::PreparedPage& page : prepared.pages)
        for (const report::PreparedItem& item : page.items)
            if (item.kind == report::PreparedItem::Kind::Text) texts << item.text;
    return texts;
}

// Every pair of printed things that share ink on a page: texts (as tall as their lines) against
// texts and against lines.
QStringList Overlaps(report::Report& report)
{
    QStringList found;
    const report::PreparedReport prepared = report.Prepare();
    for (const report::PreparedPage& page : prepared.pages) {
        std::vector<std::pair<QRectF, QString>> texts;
        std::vector<QRectF> lines;
        for (const report::PreparedItem& item : page.items) {
            if (item.kind == report::PreparedItem::Kind::Text) {
                QRectF r = item.rect;
                r.setHeight(std::max(r.height(), (item.text.count(u'\n') + 1) * item.lineHeightMm));
                texts.emplace_back(r, item.text.left(30));
            } else if (item.kind == report::PreparedItem::Kind::Line) {
                lines.push_back(item.rect);
            }
        }
        for (size_t i = 0; i < texts.size(); ++i) {
            for (size_t j = i + 1; j < texts.size(); ++j) {
                const QRectF both = texts[i].first.intersected(texts[j].first);
                if (both.width() > 0.1 && both.height() > 0.1)
                    found << texts[i].second + QStringLiteral(" / ") + texts[j].second;
            }
            for (const QRectF& line : lines) {
                const QRectF& r = texts[i].first;
                if (line.top() > r.top() + 0.1 && line.top() < r.bottom() - 0.1 && line.left() < r.right() &&
                    line.right() > r.left())
                    found << QStringLiteral("line across ") + texts[i].second;
            }
        }
    }
    return found;
}

}  // namespace

class TstComparison : public QObject {
    Q_OBJECT
private slots:
    void scanClockTimesFromFirstCharacterToEnter();
    void localComparison();
    void networkComparison();
    void rangeFieldsTakeTypedDigits();
    void localDecisions();
    void networkDecisions();
    void localScanDetailsGoWithTheRecord();
    void networkScanDetailsGoWithTheRecord();

private:
    void CheckPage(TForm1& form, RecordingDialogs& dialogs, const QString& folder);
    void CheckDecisions(TForm1& form, RecordingDialogs& dialogs);
    void CheckScanDetails(TForm1& form, RecordingDialogs& dialogs, const std::function<void()>& refuseThird);
};

void TstComparison::scanClockTimesFromFirstCharacterToEnter()
{
    qint64 now = 1000;
    ScanClock clock([&] { return now; });
    QVERIFY(!clock.Finish());  // Enter in a field nobody typed into
    now = 1500;
    clock.Character();
    now = 1510;
    clock.Character();
    now = 1740;
    clock.Character();
    QCOMPARE(*clock.Finish(), (compare::ScanTiming{240, 3}));
    QVERIFY(!clock.Finish());  // taken: the next Enter has nothing to time
    clock.Character();
    clock.Reset();  // the field was entered again
    QVERIFY(!clock.Finish());
}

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

    const QStringList expected{
        "4600439931256 | Эталон: большинство; так прислали сканеров: 3 | не совпадает: неверная раскладка | совпадает "
        "| совпадает | совпадает",
        "4607001234567 | Эталон: большинство; так прислали сканеров: 3 | совпадает | совпадает | не совпадает: потерян "
        "управляющий символ | совпадает",
        "4650001234561 | Эталон: большинство; так прислали сканеров: 3 | совпадает | совпадает | не совпадает: текст "
        "обрезан | совпадает 2 из 2",
    };
    QCOMPARE(TableLines(page->Table), expected);
    // The reference column shows the reference itself, control characters visible.
    QCOMPARE(page->Table->item(1, 1)->text(), compare::VisibleText(comparefixture::kGs1));
    QCOMPARE(page->Table->item(1, 4)->text(), QStringLiteral("✗ потерян управляющий символ"));
    QCOMPARE(page->Stats->rowCount(), 4);
    QCOMPARE(page->Stats->item(2, 0)->text(), QStringLiteral("Mertech 2310"));
    QCOMPARE(page->Stats->item(2, 9)->text(), QStringLiteral("310 мс"));

    // Everything read back, control characters, Cyrillic and timing included, compares as the
    // fixture itself does.
    const compare::Comparison direct = compare::Compare(comparefixture::Scans());
    QTemporaryDir out;
    const QString csvPath = out.filePath(QStringLiteral("сравнение.csv"));
    QString suggested;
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
    QStringList printed;
    form.Guarded([&] { printed = PrintedTexts(page->Report()); });
    QCOMPARE(dialogs.Errors(), QStringList());
    const QString all = printed.join(u'\n');
    QVERIFY2(
        all.contains(QStringLiteral("Datalogic QD2430: сканов 3, совпало 2 (неверная раскладка — 1); медиана 240 мс")),
        qPrintable(all));
    QVERIFY(all.contains(QStringLiteral("Mertech 2310: не совпадает: потерян управляющий символ")));
    QVERIFY(all.contains(QStringLiteral("Mertech 2310: не совпадает: текст обрезан")));
    QVERIFY(all.contains(QStringLiteral("0104600439931256215sJ2kq<GS>91EE06<GS>92Yt0Qa7Ld8w")));
    for (const char* sample : {"4600439931256", "4607001234567", "4650001234561"})
        QVERIFY(printed.contains(QString::fromLatin1(sample)));
    // The figures of every scanner and a reference of several lines take their own room.
    QStringList overlaps;
    form.Guarded([&] { overlaps = Overlaps(page->Report()); });
    QCOMPARE(overlaps, QStringList());

    // The operator makes Datalogic's text the reference of the first sample; it is remembered.
    page->Table->setCurrentCell(0, 2);
    QVERIFY(page->MarkButton->isEnabled());
    QVERIFY(!page->UnmarkButton->isEnabled());
    form.Guarded([&] { page->MarkClick(); });
    QCOMPARE(dialogs.Errors(), QStringList());
    QCOMPARE(page->Result().rows[0].reference.source, compare::ReferenceSource::Operator);
    QCOMPARE(page->Result().rows[0].reference.text, comparefixture::TypedInRussian(comparefixture::kLabel));
    {
        TForm1 again(&dialogs, folder);
        again.ComparisonTab->From->setDateTime(page->From->dateTime());
        again.ComparisonTab->To->setDateTime(page->To->dateTime());
        again.Guarded([&] { again.ComparisonTab->CompareClick(); });
        QCOMPARE(dialogs.Errors(), QStringList());
        QCOMPARE(again.ComparisonTab->Result().rows[0].reference.source, compare::ReferenceSource::Operator);
        QCOMPARE(again.ComparisonTab->Table->item(0, 3)->toolTip(), QStringLiteral("не совпадает: неверная раскладка"));
    }
    page->Table->setCurrentCell(0, 0);
    QVERIFY(page->UnmarkButton->isEnabled());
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
    cwd.Write(QStringLiteral("barlog.ini"), NetworkSettings(server, database));
    RecordingDialogs dialogs;
    TForm1 form(&dialogs, bin.path());
    QVERIFY(form.NetworkMode());
    CheckPage(form, dialogs, bin.path());
}

namespace {

// Scans where the reference takes a decision: a tie, a scanner that sent two texts, and the last
// minute of the range.
std::vector<compare::Scan> DecisionScans()
{
    const QDateTime ten(kDay, QTime(10, 0));
    const QString pdf = QStringLiteral("PDF417 Invoice");
    const QString russian = comparefixture::TypedInRussian(pdf);
    return {
        // One scanner against one: nothing decides which was right.
        {1, "T1", "A", "first", ten, compare::ScanTiming{200, 5}},
        {2, "T1", "B", "second", ten.addSecs(10), compare::ScanTiming{300, 6}},
        // A sent the wrong layout once and the right text once ("1/2"); the majority is clear.
        {3, "T2", "A", russian, ten.addSecs(20), {}},
        {4, "T2", "A", pdf, ten.addSecs(30), {}},
        {5, "T2", "B", pdf, ten.addSecs(40), {}},
        {6, "T2", "C", pdf, ten.addSecs(50), {}},
        // The range ends "по 23:59": its whole last minute counts, the next day does not.
        {7, "T3", "A", "late", QDateTime(kDay, QTime(23, 59, 0)), {}},
        {8, "T3", "B", "late", QDateTime(kDay, QTime(23, 59, 59, 900)), {}},
        {9, "T3", "C", "next day", QDateTime(kDay.addDays(1), QTime(0, 0)), {}},
        {10, "T3", "C", "too early", QDateTime(kDay, QTime(7, 59, 59, 999)), {}},
    };
}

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

QStringList Rows(QSqlDatabase db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql)) return {q.lastError().text()};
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
    QSqlDatabase& db = form.NetworkMode() ? form.IBConnection1 : form.SQLite3Connection1;
    StoreWithDetails(form, QStringLiteral("first"), ScanDetails{compare::ScanTiming{250, 40}, QStringLiteral("reads")});
    QCOMPARE(dialogs.Errors(), QStringList());
    QVERIFY(!form.PendingScan);
    // A capture nobody typed into has no timing, only its check.
    StoreWithDetails(form, QStringLiteral("second"), ScanDetails{std::nullopt, QStringLiteral("unreadable")});
    const QString joined = QStringLiteral("SELECT a.fmarka, s.fscan_ms, s.fscan_chars, s.fcheck FROM tmarka_a a "
                                          "JOIN tmarka_scan s ON s.fid = a.fid ORDER BY a.fid");
    QCOMPARE(Rows(db, joined), (QStringList{"first 250 40 reads", "second NULL NULL unreadable"}));

    // The record cannot be written: no details either.
    refuseThird();
    StoreWithDetails(form, QStringLiteral("third"), ScanDetails{compare::ScanTiming{300, 12}, QStringLiteral("reads")});
    QCOMPARE(dialogs.Errors().size(), 1);
    QVERIFY(!form.PendingScan);
    QCOMPARE(Rows(db, QStringLiteral("SELECT count(*) FROM tmarka_scan")), QStringList{"2"});
}

void TstComparison::CheckDecisions(TForm1& form, RecordingDialogs& dialogs)
{
    ComparisonPage* page = form.ComparisonTab;
    page->From->setDateTime(QDateTime(kDay, QTime(8, 0)));
    page->To->setDateTime(QDateTime(kDay, QTime(23, 59)));
    form.Guarded([&] { page->CompareClick(); });
    QCOMPARE(dialogs.Errors(), QStringList());
    const compare::Comparison* c = &page->Result();
    QCOMPARE(c->scanners, (QStringList{"A", "B", "C"}));
    QCOMPARE(c->rows.size(), size_t(3));
    // 23:59:00 and 23:59:59.9 are in; midnight and 07:59:59.999 are not.
    QCOMPARE(c->rows[2].sample, QStringLiteral("T3"));
    QCOMPARE(c->rows[2].cells[0].scans + c->rows[2].cells[1].scans + c->rows[2].cells[2].scans, 2);

    // The tie: "не решено", counted for nobody.
    QCOMPARE(c->rows[0].reference.source, compare::ReferenceSource::Tie);
    QCOMPARE(page->Table->item(0, 1)->text(), QStringLiteral("? не решено"));
    QCOMPARE(page->Table->item(0, 2)->toolTip(), QStringLiteral("не решено"));
    QCOMPARE(c->stats[0].undecided, 1);
    QCOMPARE(c->stats[1].Mismatches(), 0);
    QCOMPARE(page->Stats->item(1, 3)->text(), QStringLiteral("1"));

    // A's "1/2" cell holds two texts: the button does not guess which one is meant.
    page->Table->setCurrentCell(1, 2);
    QVERIFY(!page->MarkButton->isEnabled());
    form.Guarded([&] { page->MarkClick(); });
    QCOMPARE(page->Result().rows[1].reference.source, compare::ReferenceSource::Majority);
    QCOMPARE(page->Result().stats[1].matches, 2);  // B: T2 and T3

    // The operator picks A's scan of the tie in the difference view.
    page->Table->setCurrentCell(0, 2);
    form.Guarded([&] { page->CellClick(0, 2); });
    QVERIFY(page->Diff->toHtml().contains(QStringLiteral("pick:0")));
    QVERIFY(page->Diff->toPlainText().contains(QStringLiteral("сделать эталоном")));
    form.Guarded([&] { page->PickText(0); });
    QCOMPARE(dialogs.Errors(), QStringList());
    c = &page->Result();
    QCOMPARE(c->rows[0].reference.source, compare::ReferenceSource::Operator);
    QCOMPARE(c->rows[0].reference.text, QStringLiteral("first"));
    QCOMPARE(c->stats[0].undecided, 0);
    QCOMPARE(c->stats[1].Mismatches(), 1);
    QCOMPARE(compare::CellText(c->rows[0].cells[1]), QStringLiteral("не совпадает: другие отличия"));

    // Picking from the sample's own column offers every scanner's texts; B's text wins now.
    form.Guarded([&] { page->CellClick(0, 0); });
    form.Guarded([&] { page->PickText(1); });
    QCOMPARE(page->Result().rows[0].reference.text, QStringLiteral("second"));

    // Every statistics column is in sight on a 1280 x 800 screen.
    form.resize(1280, 800);
    form.PageControl1->setCurrentWidget(page);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTRY_VERIFY(page->Stats->horizontalHeader()->length() <= page->Stats->viewport()->width());
}

// A click puts the cursor into a section; the digits typed next replace that section at once,
// without a double click to select it first.
void TstComparison::rangeFieldsTakeTypedDigits()
{
    ComparisonPage page;
    page.show();
    QApplication::setActiveWindow(&page);
    QVERIFY(QTest::qWaitForWindowActive(&page));
    page.From->setDateTime(QDateTime(QDate(2026, 12, 14), QTime(9, 30)));
    auto* text = page.From->findChild<QLineEdit*>();
    QVERIFY(text != nullptr);
    const QFontMetrics fm(text->font());
    const auto clickAt = [&](const QString& before) {
        // Just inside the section that follows `before` in "14.12.2026 09:30" (the field's text
        // starts a few pixels in from its frame).
        const int left = fm.horizontalAdvance(before) + 6;
        QTest::mouseClick(text, Qt::LeftButton, Qt::NoModifier, QPoint(left, text->height() / 2));
        QCoreApplication::processEvents();
    };
    clickAt(QString());
    QTest::keyClicks(page.From, QStringLiteral("03"));
    clickAt(QStringLiteral("03.12.2026 09:"));
    QTest::keyClicks(page.From, QStringLiteral("45"));
    QCOMPARE(page.From->dateTime(), QDateTime(QDate(2026, 12, 3), QTime(9, 45)));
}

void TstComparison::localDecisions()
{
    ScopedCurrentDir cwd;
    QTemporaryDir bin;
    const QString folder = CreateLocalDatabase(bin.path());
    Store(QStringLiteral("QSQLITE"), {}, folder + QStringLiteral("barlog.db"), DecisionScans());
    RecordingDialogs dialogs;
    TForm1 form(&dialogs, folder);
    CheckDecisions(form, dialogs);
}

void TstComparison::networkDecisions()
{
    REQUIRE_FIREBIRD(server);
    ScopedCurrentDir cwd;
    QTemporaryDir bin;
    const QString database = CreateFirebirdDatabase(server, QStringLiteral("decisions"));
    Store(QStringLiteral("QIBASE"), server.host, database, DecisionScans(), server.user, server.password);
    cwd.Write(QStringLiteral("barlog.ini"), NetworkSettings(server, database));
    RecordingDialogs dialogs;
    TForm1 form(&dialogs, bin.path());
    QVERIFY(form.NetworkMode());
    CheckDecisions(form, dialogs);
}

void TstComparison::localScanDetailsGoWithTheRecord()
{
    TestWindow window;
    const QString file = window.Folder() + "barlog.db";
    CheckScanDetails(window.Form(), window.dialogs, [&] {
        ExecSqlite(file, {"CREATE TRIGGER refuse_third BEFORE INSERT ON tmarka_a WHEN NEW.fmarka = 'third' "
                          "BEGIN SELECT RAISE(ABORT, 'refused'); END"});
    });
    // The details cannot be written (a side table another program made stricter): no record.
    TForm1& form = window.Restart([&] {
        ExecSqlite(file, {"DROP TABLE tmarka_scan",
                          "CREATE TABLE tmarka_scan (fid INTEGER PRIMARY KEY, fscan_ms INTEGER CHECK (fscan_ms < 0), "
                          "fscan_chars INTEGER, fcheck VARCHAR(12))"});
    });
    window.dialogs.Clear();
    StoreWithDetails(form, QStringLiteral("fourth"),
                     ScanDetails{compare::ScanTiming{300, 12}, QStringLiteral("reads")});
    QCOMPARE(window.dialogs.Errors().size(), 1);
    QVERIFY(!window.dialogs.Errors().front().isEmpty());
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
        WithConnection(
            QStringLiteral("QIBASE"), server.host, database, server.user, server.password, [&](QSqlDatabase& db) {
                QSqlQuery q(db);
                if (!q.exec(
                        QStringLiteral("ALTER TABLE tmarka_a ADD CONSTRAINT refuse_third CHECK (FMARKA <> 'third')")))
                    qFatal("%s", qPrintable(q.lastError().text()));
            });
    });
}

QTEST_MAIN(TstComparison)
#include "comparison_test.moc"
