// Reports from the window: the records each report prints, the symbol each record gets through
// codestr and the registered component, the printed symbols read back by a decoder, and the
// failures a template can cause.

#include "encoder/pdf417.h"
#include "imagereadback.h"
#include "mainwindow.h"
#include "preview.h"
#include "recordedwindows.h"
#include "pagerender.h"
#include "browse_test_support.h"
#include "capture_test_support.h"

#include <QAction>
#include <QDateTimeEdit>
#include <QTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTableView>

namespace {

// Symbols recognises a printed symbol by this font name alone, so the name must match the font the
// templates give their symbol object.
const QString kCodeFont = QStringLiteral("Code PDF417");

// Works out the expected symbol by calling the encoder directly, past codestr and the component,
// so that comparing it with a report checks the whole route between them.
QString Encoded(const QString& text)
{
    std::int16_t level = -1, columns = 5, error = 0;
    return QString::fromStdU16String(glyphcoder::EncodePdf417(text.toStdU16String(), level, columns, error));
}

// A code string as a prepared report holds it: lines joined by "\n", no line end after the last.
QString AsPrinted(const QString& code) { return code.trimmed().replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

// Walks pages and items in order, so the list follows the print order. An item with empty text
// still counts, which is how a test can see three blank symbols instead of none.
QStringList Symbols(const report::PreparedReport& r)
{
    QStringList out;
    for (const auto& page : r.pages)
        for (const auto& item : page.items)
            if (item.kind == report::PreparedItem::Kind::Text && item.fontName == kCodeFont) out << item.text;
    return out;
}

// Takes every text item whatever its font, so the code strings of the symbols are in the list too.
QStringList AllText(const report::PreparedReport& r)
{
    QStringList out;
    for (const auto& page : r.pages)
        for (const auto& item : page.items)
            if (item.kind == report::PreparedItem::Kind::Text) out << item.text;
    return out;
}

QDateTime At(int day, int h, int m, int s = 0) { return QDateTime(QDate(2026, 12, day), QTime(h, m, s)); }

// The third record, on 20 December, lies outside the ranges the tests select. The fourth falls at
// 23:55:15, within a minute of the end of the day, and tells the local and network selections
// apart.
const QList<TestRecord> kRecords = {
    {1, "0104601234567890215abcDEF123", At(2, 10, 0), BmpPicture(qRgb(1, 1, 1))},
    {2, "Накладная №17 от 02.12.2026", At(3, 11, 30), BmpPicture(qRgb(2, 2, 2))},
    {3, "outside the range", At(20, 12, 0), BmpPicture(qRgb(3, 3, 3))},
    {4, "HTTPS://EXAMPLE.ORG/0123456789", At(4, 23, 55, 15), BmpPicture(qRgb(4, 4, 4))},
};
// Rows 0, 1 and 3 of kRecords, in the order the local selection must give them. It is built from
// kRecords at start-up and so has to stay below it.
const QStringList kSelected = {kRecords[0].marka, kRecords[1].marka, kRecords[3].marka};

// Every PDF417 symbol on the page, as the text bytes read as Windows-1251, each symbol once.
QStringList Decode(const QImage& source)
{
    // The reader may find symbols in any order on the page; sorting makes the result comparable.
    QStringList texts = ReadPdf417Texts(source);
    texts.sort();
    return texts;
}

// One local-mode window with its own folder, database and templates. Members are destroyed in
// reverse order, so the form, declared after the dialogs and the folder, goes before both of them.
struct Local {
    ScopedCurrentDir cwd;
    QTemporaryDir bin;
    RecordingDialogs dialogs;
    std::unique_ptr<TForm1> form;
    // name, DBGrid2's current row and its 2D text, at each variable request of frReport2
    QList<std::tuple<QString, int, QString>> asked;

    explicit Local(const QList<TestRecord>& records = kRecords)
    {
        const QString folder = CreateLocalDatabase(bin.path());
        InsertLocal(folder + "barlog.db", records);
        // Each test works on copies, so WriteTemplate can spoil one without touching the shipped
        // file.
        for (const char* t : {"template.lrf", "template2.lrf"})
            QFile::copy(QStringLiteral(BARLOG_PROGRAM_DIR "/") + t, folder + t);
        form = std::make_unique<TForm1>(&dialogs, folder);
        TForm1& f = *form;
        // This takes the place of the handler on frReport2, so it has to pass each request on to
        // the form's own method; without that call the symbols would print blank. frReport1 is not
        // wrapped, and its requests never reach asked.
        f.frReport2->SetOnGetValue([this](const QString& name, QVariant& value) {
            const int row = form->DBGrid2->currentIndex().row();
            asked << std::make_tuple(name, row, form->SQLQuery5->Record(row).value("fmarka").toString());
            form->frReport2GetValue(name, value);
        });
    }
    // From 1 December 00:00 to 13 December 23:55:15: of kRecords this takes the 2nd, 3rd and 4th
    // of the month and leaves out the 20th, three rows in all.
    void Select()
    {
        form->DateTimePicker3->setDateTime(At(1, 0, 0));
        form->DateTimePicker4->setDateTime(At(13, 23, 55, 15));
        form->Guarded([this] { form->BitBtn5Click(); });
    }
    // Replaces the whole file in the form's folder. The file is closed when the helper returns, so
    // the bytes are on disk before the next report loads them.
    void WriteTemplate(const QString& name, const QByteArray& bytes)
    {
        QFile file(form->AppFolder + name);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // Reads from the program's folder, not the test's, so it gives the original text even after
    // WriteTemplate has changed the copy. The result is empty when the file cannot be opened.
    QByteArray ShippedTemplate(const char* name)
    {
        QFile file(QStringLiteral(BARLOG_PROGRAM_DIR "/") + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

}  // namespace

// Qt Test runs the private slots one after another on a single object. The component is shared by
// them all, while each test builds its own window and database.
class TstReport : public QObject {
    Q_OBJECT

    std::unique_ptr<ComponentFixture> component_;

private slots:
    void initTestCase()
    {
        component_ = std::make_unique<ComponentFixture>();
        report::RegisterProgramFonts(QStringLiteral(BARLOG_PROGRAM_DIR));
    }
    void cleanupTestCase() { component_.reset(); }

    void localPreviewPrintsTheSelectionEachWithItsOwnSymbol()
    {
        Local env;
        env.Select();
        // Has to exist before the button is pressed: it answers the preview's dialog, which would
        // otherwise wait for a user.
        Windows windows;
        QTest::mouseClick(env.form->BitBtn7, Qt::LeftButton);
        QVERIFY2(env.dialogs.entries.empty(), qPrintable(env.dialogs.Errors().join("; ")));
        QCOMPARE(windows.previews.size(), 1);
        const report::PreparedReport& shown = windows.previews.front();

        // The engine asked once per printed record, with that record current in the grid.
        QCOMPARE(env.asked.size(), 3);
        // For row 1, for example, the entry must be "marka", 1 and the text of the second selected
        // record.
        for (int row = 0; row < 3; ++row)
            QCOMPARE(env.asked[row], std::make_tuple(QStringLiteral("marka"), row, kSelected[row]));
        QStringList expected;
        for (const QString& text : kSelected) expected << AsPrinted(Encoded(text));
        // Compared unsorted, so a symbol printed beside the wrong record fails here as well as a
        // wrong symbol.
        QCOMPARE(Symbols(shown), expected);
        // The list is searched for an item equal to this word. Record 2's own text, which only
        // begins with it, would not satisfy the check.
        QVERIFY(AllText(shown).contains(QStringLiteral("Накладная")));

        // Printed to PDF and scanned at 300 dpi, every symbol reads back as its record's text.
        const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
        QVERIFY2(!pdftoppm.isEmpty(), "poppler-utils is missing");
        QTemporaryDir out;
        report::ExportPdf(shown, out.filePath("report.pdf"));
        QCOMPARE(
            QProcess::execute(pdftoppm, {"-r", "300", "-gray", "-png", out.filePath("report.pdf"), out.filePath("p")}),
            0);
        QStringList decoded;
        // The prefix "p" given to pdftoppm names the page images, and the filter picks up just
        // those. Decode sorts within one page, so the joined list is sorted again below.
        for (const QString& png : QDir(out.path()).entryList({"p*.png"})) decoded += Decode(QImage(out.filePath(png)));
        decoded.sort();
        QStringList sortedSelected = kSelected;
        sortedSelected.sort();
        QCOMPARE(decoded, sortedSelected);
    }

    // Over more records than the grid holds at once, the report reads them all through its own
    // reader; the grid keeps the rows it holds and the operator's current row.
    void aLargeSelectionLeavesTheGridWhereTheOperatorHadIt()
    {
        QList<TestRecord> many;
        // One record a minute from midnight on 2 December: the last, i = 399, falls at 06:39 the
        // same day, so Select takes all 400.
        for (int i = 0; i < 400; ++i)
            many.append({i + 1, QStringLiteral("record %1").arg(i + 1), At(2, 0, 0).addSecs(60 * i), QByteArray()});
        Local env(many);
        env.Select();
        TForm1& f = *env.form;
        QCOMPARE(f.SQLQuery5->rowCount(), many.size());
        const int fetched = f.SQLQuery5->HeldRows();
        // A precondition: if the grid already held every row, the later check that the report
        // loads no more into it would prove nothing.
        QVERIFY(fetched < many.size());
        // Any row but the first would do; it must still be current once 400 records have been
        // printed.
        f.DBGrid2->setCurrentIndex(f.SQLQuery5->index(7, 1));
        Windows windows;
        f.Guarded([&] { f.BitBtn7Click(); });
        QVERIFY2(env.dialogs.entries.empty(), qPrintable(env.dialogs.Errors().join("; ")));
        QCOMPARE(windows.previews.size(), 1);
        const QStringList symbols = Symbols(windows.previews.front());
        QCOMPARE(symbols.size(), many.size());
        QCOMPARE(symbols.back(), AsPrinted(Encoded(many.back().marka)));
        QVERIFY(f.SQLQuery5->HeldRows() <= fetched);
        QCOMPARE(f.DBGrid2->currentIndex().row(), 7);
        QCOMPARE(env.asked.size(), many.size());
    }

    // The only test here that lets the real dialog run. The click does not return until the
    // preview closes, so a timer inside the modal loop has to inspect it and close it.
    void realPreviewIsModalAndTheWindowWaitsForIt()
    {
        Local env;
        env.Select();
        TForm1& f = *env.form;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // No recorder: the engine's own modal loop runs until the preview is closed.
        int symbols = -1;
        bool modal = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* preview = qobject_cast<report::PreviewWindow*>(QApplication::activeModalWidget());
            // Returning without stopping the timer means another look 10 ms later.
            if (preview == nullptr || preview->PageCount() == 0) return;  // still preparing
            poll.stop();
            // Findings are stored and checked after the click. A failed check in here would only
            // leave the lambda, with the preview still open and the click never returning.
            modal = preview->isModal() && preview->parentWidget() == &f;
            symbols = int(Symbols(preview->Report()).size());
            preview->findChild<QAction*>("exit")->trigger();
        });
        // Started before the click, since nothing after the click runs while the preview is open.
        poll.start();
        QTest::mouseClick(f.BitBtn7, Qt::LeftButton);
        QVERIFY(modal);
        QCOMPARE(symbols, 3);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY(env.dialogs.entries.empty());
    }

    void aCapturedRecordShowsTheSymbolOfItsCaptureAndPrintsIt()
    {
        // The table starts empty, so the single row found later can only be the captured record.
        Local env(QList<TestRecord>{});
        TForm1& f = *env.form;
        f.Edit8->setText(QStringLiteral("Сканер Г"));
        f.Edit1->setText(QStringLiteral("4601234567890"));
        f.Edit2->setText(QStringLiteral("Молоко 3,2% №5 0104601234567890"));
        f.Guarded([&] { f.Edit2KeyDown(TForm1::VK_RETURN); });
        QCOMPARE(env.dialogs.Messages(), QStringList{QStringLiteral("Записали")});
        // Both pictures are brought to one pixel format, so the later comparison is of the pixels
        // and not of how each was stored.
        const QImage captured = f.Image1->pixmap().toImage().convertToFormat(QImage::Format_RGB32);

        // The selection of the capture's day finds it; a click shows the same symbol. The day is
        // taken after the capture, not from the start-up range, which a run across midnight leaves
        // on the day before.
        env.dialogs.Clear();
        const QDate today = QDate::currentDate();
        f.DateTimePicker3->setDateTime(QDateTime(today, QTime(0, 0)));
        f.DateTimePicker4->setDateTime(QDateTime(today, QTime(23, 59)));
        f.Guarded([&] { f.BitBtn5Click(); });
        QCOMPARE(f.SQLQuery5->rowCount(), 1);
        f.DBGrid2->setCurrentIndex(f.SQLQuery5->index(0, 1));
        f.Guarded([&] { f.DBGrid2CellClick(); });
        QVERIFY2(env.dialogs.entries.empty(), qPrintable(env.dialogs.Errors().join("; ")));
        QCOMPARE(f.Image3->pixmap().toImage().convertToFormat(QImage::Format_RGB32), captured);

        Windows windows;
        f.Guarded([&] { f.BitBtn7Click(); });
        // The expected symbol is made from the field as it stands after the capture, so this
        // relies on the field keeping its text.
        QCOMPARE(Symbols(windows.previews.front()), QStringList{AsPrinted(Encoded(f.Edit2->text()))});
    }

    void reportBeforeAnySelectionCoversTheWholeTable()
    {
        Local env;
        TForm1& f = *env.form;
        QVERIFY(!f.SQLQuery5->Active());
        Windows windows;
        f.Guarded([&] { f.BitBtn7Click(); });
        QVERIFY2(env.dialogs.entries.empty(), qPrintable(env.dialogs.Errors().join("; ")));
        QCOMPARE(windows.previews.size(), 1);
        // All four records, including the one on 20 December that Select would leave out.
        QCOMPARE(Symbols(windows.previews.front()).size(), kRecords.size());
        // The query the report opened stays open in the grid with the whole table.
        QVERIFY(f.SQLQuery5->Active());
        QCOMPARE(f.DBGrid2->model()->rowCount(), kRecords.size());
        QCOMPARE(f.SQLQuery5->SQL, QStringLiteral("select * from tmarka_a"));
    }

    void pictureClickPreviewsTheNetworkTemplateOverTheLocalSelection()
    {
        Local env;
        env.Select();
        TForm1& f = *env.form;
        f.show();
        f.PageControl1->setCurrentWidget(f.TabSheet5);
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        Windows windows;
        QTest::mouseClick(f.Image3, Qt::LeftButton);
        QVERIFY2(env.dialogs.entries.empty(), qPrintable(env.dialogs.Errors().join("; ")));
        QCOMPARE(windows.previews.size(), 1);
        QStringList expected;
        for (const QString& text : kSelected) expected << AsPrinted(Encoded(text));
        QCOMPARE(Symbols(windows.previews.front()), expected);
        // template.lrf was loaded into frReport1, not template2.lrf into frReport2.
        QVERIFY(f.frReport1->FileName().endsWith("/template.lrf"));
        // Only frReport2's requests are recorded, so an empty list confirms that the other report
        // did the printing.
        QVERIFY(env.asked.isEmpty());
    }

    void onlyTheExactNameMarkaIsAnswered()
    {
        Local env;
        env.Select();
        TForm1& f = *env.form;
        // Wrong case, a trailing blank, the field's own name and a null name: each must leave the
        // value untouched, that is, still invalid.
        for (const QString& name : {QStringLiteral("Marka"), QStringLiteral("MARKA"), QStringLiteral("marka "),
                                    QStringLiteral("fmarka"), QString()}) {
            QVariant value;
            f.frReport2GetValue(name, value);
            QVERIFY2(!value.isValid(), qPrintable(name));
        }
        QVariant value;
        f.frReport2GetValue(QStringLiteral("marka"), value);
        // Asked outside any report, the handler answers for the first selected row. AsPrinted is
        // not applied, because the line ends are changed only when the report takes the value in.
        QCOMPARE(value.toString(), Encoded(kSelected[0]));

        // In a template: "[Marka]" prints nothing of the program's.
        QByteArray tpl = env.ShippedTemplate("template2.lrf");
        tpl.replace("[marka]", "[Marka]");
        env.WriteTemplate("template2.lrf", tpl);
        Windows windows;
        f.Guarded([&] { f.BitBtn7Click(); });
        QCOMPARE(windows.previews.size(), 1);
        // The symbol objects are still printed, one per record, but with empty text.
        QCOMPARE(Symbols(windows.previews.front()), QStringList({"", "", ""}));
        QCOMPARE(env.asked.size(), 3);
        QCOMPARE(std::get<0>(env.asked.front()), QStringLiteral("Marka"));
    }

    void templateWithoutMarkaNeverCallsTheBridge()
    {
        Local env;
        env.Select();
        TForm1& f = *env.form;
        // With the component unregistered, any bridge call would show its message.
        PrivateRegistry empty(false);
        QByteArray tpl = env.ShippedTemplate("template2.lrf");
        // The variable gives way to a field of the record, which the report reads without asking
        // the program.
        tpl.replace("[marka]", "[fshkod]");
        env.WriteTemplate("template2.lrf", tpl);
        Windows windows;
        f.Guarded([&] { f.BitBtn7Click(); });
        QCOMPARE(windows.previews.size(), 1);
        QVERIFY2(env.dialogs.entries.empty(), qPrintable(env.dialogs.Messages().join("; ")));
        // The same run with the symbol: the bridge is called once per record and says why it fails.
        env.WriteTemplate("template2.lrf", env.ShippedTemplate("template2.lrf"));
        f.Guarded([&] { f.BitBtn7Click(); });
        QCOMPARE(env.dialogs.Messages(), QStringList(3, QStringLiteral("Ole not loaded! Alert!")));
        // Makes the shared component's registry the one in use again, as later tests need the
        // component to draw symbols.
        component_->registry.Use();
    }

    void badTemplatesFailWithoutPreview_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("where");
        QTest::newRow("not XML") << QByteArray("PK\x03\x04 this is no template") << QStringLiteral("template2.lrf:1: ");
        QTest::newRow("wrong root") << QByteArray("<?xml version=\"1.0\"?>\n<report version=\"1\"/>\n")
                                    << QStringLiteral("template2.lrf:2: ");
        QTest::newRow("unknown object")
            << QByteArray("<lrf version=\"1\">\n <band type=\"MasterData\" height=\"9\">\n"
                          "  <chart x=\"0\" y=\"0\" width=\"9\" height=\"9\"/>\n </band>\n</lrf>\n")
            << QStringLiteral("template2.lrf:3: unknown object <chart>");
    }
    void badTemplatesFailWithoutPreview()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, where);
        Local env;
        env.Select();
        TForm1& f = *env.form;
        env.WriteTemplate("template2.lrf", bytes);
        Windows windows;
        QTest::mouseClick(f.BitBtn7, Qt::LeftButton);
        QCOMPARE(windows.previews.size(), 0);
        QCOMPARE(env.dialogs.Errors().size(), 1);
        QVERIFY2(env.dialogs.Errors().front().contains(where), qPrintable(env.dialogs.Errors().front()));
        // Loading fails before any record is printed, so no variable was asked for.
        QVERIFY(env.asked.isEmpty());
        // The designer does not open on it either, and the program goes on working.
        QTest::mouseClick(f.BitBtn6, Qt::LeftButton);
        // Errors add up over the test: one from the preview, one from the designer.
        QCOMPARE(env.dialogs.Errors().size(), 2);
        QCOMPARE(windows.others, 0);
        // With the good file back, the same window must print, which shows that the template is
        // read afresh on each press.
        env.WriteTemplate("template2.lrf", env.ShippedTemplate("template2.lrf"));
        QTest::mouseClick(f.BitBtn7, Qt::LeftButton);
        QCOMPARE(windows.previews.size(), 1);
        QCOMPARE(Symbols(windows.previews.front()).size(), 3);
    }

    void queryThatCannotOpenReachesTheErrorDisplay()
    {
        Local env;
        TForm1& f = *env.form;
        // The table goes after the window is up and before any selection, so the report's own
        // attempt to open the query is what fails.
        ExecSqlite(f.AppFolder + "barlog.db", {"DROP TABLE tmarka_a"});
        Windows windows;
        QTest::mouseClick(f.BitBtn7, Qt::LeftButton);
        QCOMPARE(windows.previews.size(), 0);
        QCOMPARE(env.dialogs.Errors().size(), 1);
        QVERIFY(env.dialogs.ErrorDetails().front().contains("tmarka_a"));
        QVERIFY(!f.SQLQuery5->Active());
    }

    // Unlike a damaged template, an absent one is no error: the preview opens with nothing in it,
    // and the designer starts from an empty template.
    void missingTemplateGivesAnEmptyReport()
    {
        Local env;
        env.Select();
        TForm1& f = *env.form;
        QVERIFY(QFile::remove(f.AppFolder + "template2.lrf"));
        Windows windows;
        f.Guarded([&] { f.BitBtn7Click(); });
        QVERIFY(env.dialogs.entries.empty());
        QCOMPARE(windows.previews.size(), 1);
        QVERIFY(windows.previews.front().IsEmpty());
        f.Guarded([&] { f.BitBtn6Click(); });
        QVERIFY(env.dialogs.entries.empty());
        QVERIFY(f.frReport2->Template().IsEmpty());
        QCOMPARE(f.frDBDataSet2.DataSet, f.SQLQuery5);
    }

    void networkPreviewPrintsExactlyTheSelection()
    {
        REQUIRE_FIREBIRD(server);
        ScopedCurrentDir cwd;
        QTemporaryDir bin;
        const QString db = CreateFirebirdDatabase(server, QStringLiteral("report"));
        InsertNetwork(server, db, kRecords);
        // The settings must be in the current folder before the form is built, as the form is
        // already in network mode once constructed.
        cwd.Write("barlog.ini", NetworkSettings(server, db));
        for (const char* t : {"template.lrf", "template2.lrf"})
            QFile::copy(QStringLiteral(BARLOG_PROGRAM_DIR "/") + t, bin.filePath(t));
        RecordingDialogs dialogs;
        TForm1 f(&dialogs, bin.path());
        QVERIFY(f.NetworkMode());
        QCOMPARE(f.frDBDataSet1.DataSet, f.SQLQuery2);
        QStringList passed;
        f.frReport1->SetOnGetValue([&](const QString& name, QVariant& value) {
            if (name == u"marka") passed << f.frDBDataSet1.Value("FMARKA").toString();
            f.frReport1GetValue(name, value);
        });
        f.DateTimePicker1->setDateTime(At(1, 7, 15, 15));
        f.DateTimePicker2->setDateTime(At(13, 23, 55, 15));
        f.Guarded([&] { f.BitBtn1Click(); });
        Windows windows;
        f.Guarded([&] { f.BitBtn2Click(); });
        QVERIFY2(dialogs.entries.empty(), qPrintable(dialogs.Errors().join("; ")));
        QCOMPARE(windows.previews.size(), 1);
        // Records 1, 2 and 4 (3 is outside the dates; 4's 23:55:15 lies after 23:55, so no).
        QStringList symbols = Symbols(windows.previews.front());
        // Record 4's date is inside the range, so its time of day is what leaves it out; the local
        // selection with the same end keeps it. Two symbols are expected here, not three.
        QStringList expected = {AsPrinted(Encoded(kRecords[0].marka)), AsPrinted(Encoded(kRecords[1].marka))};
        symbols.sort();
        expected.sort();
        QCOMPARE(symbols, expected);
        // The 2D text went to the bridge as read: CHAR(1200), blank-padded.
        QCOMPARE(passed.size(), 2);
        // The padding reaches the handler, yet the symbols above equal those of the unpadded
        // texts, so the blanks must not alter what is printed.
        for (const QString& text : passed) {
            QVERIFY(text.size() >= 1200);
            QVERIFY(text.endsWith(u' '));
        }
    }
};

QTEST_MAIN(TstReport)
#include "report_test.moc"
