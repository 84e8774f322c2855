// The whole capture on the real window: typed comment, linear code and 2D text, each closed with
// Enter; the real component registered in a private registry; the record in a real SQLite file;
// its stored picture read back and scanned with zxing-cpp.

#include "encoder/pdf417.h"
#include "codefont.h"
#include "databasefailure.h"
#include "mainwindow.h"
#include "picture.h"
#include "refsymbol.h"
#include "symbolrender.h"
#include "selfcheck.h"
#include "testsupport.h"
#include "capture_test_support.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QTableView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlError>
#include <QSqlQuery>

namespace {

struct Record {
    qint64 fid = 0;
    QString fmarka, fshkod, fdescr;
    QByteArray picture;
    QString datetime;
};

QList<Record> ReadRecords(const QString& folder)
{
    QList<Record> out;
    const QString name = QStringLiteral("capture-check");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(folder + QStringLiteral("barlog.db"));
        if (!db.open()) qFatal("%s", qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("select fid, fmarka, fshkod, fdescr, fmarka_image, datetime(fdatetime) "
                                   "from tmarka_a order by rowid")))
            qFatal("%s", qPrintable(q.lastError().text()));
        while (q.next())
            out.push_back({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                           q.value(4).toByteArray(), q.value(5).toString()});
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

QString CodeString(const QString& text)
{
    std::int16_t level = -1, columns = 5, error = 0;
    return QString::fromStdU16String(glyphcoder::EncodePdf417(text.toStdU16String(), level, columns, error));
}

bool AllWhite(const QImage& img)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128) return false;
    return true;
}

struct Window {
    Window()
    {
        folder = CreateLocalDatabase(bin.path());
        form = std::make_unique<TForm1>(&dialogs, folder);
        form->show();
        QApplication::setActiveWindow(form.get());
        if (!QTest::qWaitForWindowActive(form.get())) qFatal("the window did not become active");
    }
    // Typed like a keyboard-emulating scanner: one key event per character.
    void Type(QWidget* w, const QString& text)
    {
        for (QChar c : text) {
            QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    void Enter(QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }
    // Comment, Enter, linear code, Enter, 2D text, Enter.
    void Scan(const QString& comment, const QString& linear, const QString& twoD)
    {
        form->Edit8->setFocus();
        form->Edit8->selectAll();
        Type(form->Edit8, comment);
        Enter(form->Edit8);
        Type(form->Edit1, linear);
        Enter(form->Edit1);
        Type(form->Edit2, twoD);
        Enter(form->Edit2);
    }

    ScopedCurrentDir cwd;
    QTemporaryDir bin;
    QString folder;
    RecordingDialogs dialogs;
    std::unique_ptr<TForm1> form;
};

}  // namespace

class TstCapture : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateRegistry> registry_;
    std::unique_ptr<Apartment> apartment_;

private slots:
    void initTestCase()
    {
        apartment_ = std::make_unique<Apartment>();
        registry_ = std::make_unique<PrivateRegistry>(true);
        QCOMPARE(capture::EnsureCodeFont(QStringLiteral(BARLOG_FONT_DIR "/")) == capture::CodeFontSource::Missing,
                 false);
    }
    void cleanupTestCase()
    {
        registry_.reset();
        apartment_.reset();
    }

    void scanIsStoredWithItsRedrawnSymbol_data()
    {
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QString>("linear");
        QTest::addColumn<QString>("twoD");
        QTest::addColumn<QString>("stored");
        QTest::newRow("marking code with Cyrillic") << QStringLiteral("Сканер А1") << QStringLiteral("4607001234567")
                                                    << QStringLiteral("0104607001234567215Kj8fG'Молоко 3,2% №5")
                                                    << QStringLiteral("0104607001234567215Kj8fG'Молоко 3,2% №5");
        QTest::newRow("blanks around every field")
            << QStringLiteral("  Zebra DS2208 ") << QStringLiteral(" 123 ") << QStringLiteral("   ABC-123 xyz  ")
            << QStringLiteral("ABC-123 xyz");
    }
    void scanIsStoredWithItsRedrawnSymbol()
    {
        QFETCH(QString, comment);
        QFETCH(QString, linear);
        QFETCH(QString, twoD);
        QFETCH(QString, stored);
        Window w;
        w.Scan(comment, linear, twoD);

        QCOMPARE(w.dialogs.Errors(), QStringList());
        QCOMPARE(w.dialogs.Messages(), QStringList{QStringLiteral("Записали")});
        QVERIFY(!w.form->PictureStream);
        // The fields keep their texts and the focus stays in the 2D field.
        QCOMPARE(w.form->Edit2->text(), twoD);
        QVERIFY(w.form->Edit2->hasFocus());

        // The hidden memo holds the code string of the trimmed text, the component's.
        const QString code = CodeString(stored);
        QVERIFY(!code.isEmpty());
        QCOMPARE(w.form->Memo1->toPlainText().remove(u'\r').remove(u'\n'), QString(code).remove(u'\r').remove(u'\n'));

        const QList<Record> records = ReadRecords(w.folder);
        QCOMPARE(records.size(), 1);
        const Record& r = records.front();
        QCOMPARE(r.fid, 1);
        QCOMPARE(r.fmarka, stored);
        QCOMPARE(r.fshkod, linear.trimmed());
        QCOMPARE(r.fdescr, comment.trimmed());
        QVERIFY(!r.datetime.isEmpty());

        // The stored picture: a 1-bit BMP of the memo's size, the symbol as drawn, and it scans
        // back to the text.
        QCOMPARE(static_cast<quint8>(r.picture.at(28)), 1);
        const QImage picture = capture::LoadBmp(r.picture);
        QCOMPARE(picture.size(), QSize(484, 112));
        QCOMPARE(reftest::DifferingPixels(picture, capture::RenderCodeImage(code, 112, 484, 18)), 0);
        bool ok = false;
        QCOMPARE(QString::fromStdString(reftest::DecodePdf417(picture, &ok)), stored);
        QVERIFY(ok);
        // And it is what the input page shows.
        QCOMPARE(reftest::DifferingPixels(w.form->Image1->pixmap().toImage(), picture), 0);
    }

    // The 1-bit picture is what the output page shows for the record's row.
    void storedPictureReadsBackOnTheOutputPage()
    {
        Window w;
        w.Scan(QStringLiteral("Comment"), QStringLiteral("4600000000000"), QStringLiteral("Молоко №5"));
        const QDateTime now = QDateTime::currentDateTime();
        w.form->DateTimePicker3->setDateTime(now.addSecs(-3600));
        w.form->DateTimePicker4->setDateTime(now.addSecs(3600));
        w.form->Guarded([&] { w.form->BitBtn5Click(); });
        QCOMPARE(w.form->SQLQuery5->rowCount(), 1);
        w.form->DBGrid2->setCurrentIndex(w.form->SQLQuery5->index(0, 0));
        w.form->Guarded([&] { w.form->DBGrid2CellClick(); });
        QCOMPARE(w.dialogs.Errors(), QStringList());
        const QImage shown = w.form->Image3->pixmap().toImage();
        QCOMPARE(shown.size(), QSize(484, 112));
        bool ok = false;
        QCOMPARE(QString::fromStdString(reftest::DecodePdf417(shown, &ok)), QStringLiteral("Молоко №5"));
        QVERIFY(ok);
    }

    // A symbol of 30 rows is taller than the memo: the picture grows in whole rows, the stored
    // picture holds every row and reads back whole, and the self-check says so beside the symbol
    // and in the record's side table.
    void tallSymbolIsStoredWholeAndReadsBack()
    {
        QString text, code;
        for (int n = 100; n < 1200; ++n) {
            text.clear();
            for (int i = 0; text.size() < n; ++i)
                text += QStringLiteral("%1;").arg(i * 7919 % 100003, 5, 10, QChar(u'0')) + QChar(u'A' + i % 26);
            text.truncate(n);
            code = CodeString(text);
            if (capture::SplitCodeLines(code).size() == 30) break;
        }
        QCOMPARE(capture::SplitCodeLines(code).size(), 30);
        Window w;
        w.Scan(QStringLiteral("Honeywell 1450g"), QStringLiteral("4650001234561"), text);
        QCOMPARE(w.dialogs.Errors(), QStringList());

        const QList<Record> records = ReadRecords(w.folder);
        QCOMPARE(records.size(), 1);
        const QImage picture = capture::LoadBmp(records.front().picture);
        // 29 pitches of 6 and a last row of 24 pixels: 198, grown from 112 in steps of 6.
        QCOMPARE(picture.size(), QSize(484, 112 + 15 * 6));
        QCOMPARE(reftest::DifferingPixels(picture, capture::RenderCodeImage(code, picture.height(), 484, 18)), 0);
        for (const auto& setting : reftest::ReaderSettings()) {
            bool ok = false;
            QCOMPARE(QString::fromStdString(reftest::DecodePdf417(picture, setting, &ok)), text);
            QVERIFY2(ok, setting.name);
        }
        QCOMPARE(w.form->CheckLabel->text(), capture::SelfCheckText(capture::SelfCheck::Reads));

        QSqlQuery q(w.form->SQLite3Connection1);
        QVERIFY(q.exec(QStringLiteral("select fscan_chars, fscan_ms, fcheck from tmarka_scan where fid = 1")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toLongLong(), qint64(text.size()));
        QVERIFY(q.value(1).toLongLong() >= 0);
        QCOMPARE(q.value(2).toString(), QStringLiteral("reads"));
    }

    // A text the code page cannot hold is drawn with "?" for it: the symbol reads, as another text.
    void selfCheckSeesTextTheSymbolCannotCarry()
    {
        Window w;
        // "€" is in Windows-1251; the tick and the star are not, and the operator is told so, each once.
        w.Scan(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("Price 5€ ✓ ✓ ★?"));
        QCOMPARE(w.form->CheckLabel->text(),
                 QStringLiteral("Проверка: символ читается как другой текст: кодовая страница не содержит "
                                "«✓» (U+2713), «★» (U+2605)"));
        // Enter in an empty field draws nothing: nothing reads.
        w.form->Edit2->clear();
        w.Enter(w.form->Edit2);
        QCOMPARE(w.form->CheckLabel->text(), capture::SelfCheckText(capture::SelfCheck::Unreadable));
    }

    void secondScanGetsTheNextId()
    {
        Window w;
        w.Scan(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("first"));
        w.Scan(QStringLiteral("B"), QStringLiteral("2"), QStringLiteral("second"));
        const QList<Record> records = ReadRecords(w.folder);
        QCOMPARE(records.size(), 2);
        QCOMPARE(records[1].fid, 2);
        QCOMPARE(records[1].fmarka, QStringLiteral("second"));
        QCOMPARE(w.dialogs.Messages().count(QStringLiteral("Записали")), 2);
    }

    void emptyTwoDFieldStoresBlankPicture()
    {
        Window w;
        w.Scan(QStringLiteral("Comment"), QStringLiteral("4600000000000"), QString());
        // The encoder refuses an empty text without a message; the capture goes on.
        QCOMPARE(w.dialogs.Messages(), QStringList{QStringLiteral("Записали")});
        QVERIFY(w.form->Memo1->toPlainText().isEmpty());
        const QList<Record> records = ReadRecords(w.folder);
        QCOMPARE(records.size(), 1);
        QCOMPARE(records[0].fmarka, QString());
        const QImage picture = capture::LoadBmp(records[0].picture);
        QCOMPARE(picture.size(), QSize(484, 112));
        QVERIFY(AllWhite(picture));
    }

    void unregisteredComponentAlertsTwiceAndStillStores()
    {
        {
            PrivateRegistry empty(false);
            Window w;
            w.Scan(QStringLiteral("Comment"), QStringLiteral("4600000000000"), QStringLiteral("PDF417"));
            QCOMPARE(w.dialogs.Messages(),
                     (QStringList{QStringLiteral("Ole not loaded! Alert!"), QStringLiteral("Ole not loaded! Alert!"),
                                  QStringLiteral("Записали")}));
            const QList<Record> records = ReadRecords(w.folder);
            QCOMPARE(records.size(), 1);
            QCOMPARE(records[0].fmarka, QStringLiteral("PDF417"));
            QVERIFY(AllWhite(capture::LoadBmp(records[0].picture)));
        }
        registry_->Use();
    }

    // A failing store: its error is shown, "Записали" is not, the stream is gone and the
    // operator's texts stay for another try.
    void failingStoreShowsTheErrorOnly()
    {
        Window w;
        ExecSqlite(w.folder + QStringLiteral("barlog.db"), {QStringLiteral("drop table tmarka_a")});
        w.Scan(QStringLiteral("Comment"), QStringLiteral("4600000000000"), QStringLiteral("PDF417"));
        QCOMPARE(w.dialogs.Messages(), QStringList());
        QCOMPARE(w.dialogs.Errors().size(), 1);
        // The operator reads what happened; the server's text waits in the details.
        QCOMPARE(w.dialogs.Errors().front(), DatabaseProblemSentence(DatabaseProblem::MissingTable));
        QVERIFY2(w.dialogs.ErrorDetails().front().contains(QStringLiteral("tmarka_a")),
                 qPrintable(w.dialogs.ErrorDetails().front()));
        QVERIFY(!w.form->PictureStream);
        QCOMPARE(w.form->Edit2->text(), QStringLiteral("PDF417"));
        QCOMPARE(w.form->Edit1->text(), QStringLiteral("4600000000000"));
    }

    // A picture that cannot be drawn ends the capture before the stream or the store.
    void failingDrawingStoresNothing()
    {
        Window w;
        w.form->Memo1->resize(0, 0);
        w.Scan(QStringLiteral("Comment"), QStringLiteral("4600000000000"), QStringLiteral("PDF417"));
        QCOMPARE(w.dialogs.Messages(), QStringList());
        QCOMPARE(w.dialogs.Errors().size(), 1);
        QVERIFY(!w.form->PictureStream);
        QCOMPARE(ReadRecords(w.folder).size(), 0);
    }
};

QTEST_MAIN(TstCapture)
#include "capture_test.moc"
