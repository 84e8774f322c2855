// The input page against keyboard-wedge scanners on a real X server: a private Xvfb with the
// layouts "us,ru", the Russian layout locked as the operator left it, and a scanner of our own
// that presses US-layout keys through XTest (control characters as Control+key) at 1 ms a key.
// What must come out: every stored 2D text is the text sent, byte for byte; the stored picture
// reads back to it; the self-check agrees; the comparison sees a scanner that drops GS; and the
// "Записали" confirmation, left open, splits no scan.

#include "codefont.h"
#include "comparisonpage.h"
#include "keyboardlayout.h"
#include "mainwindow.h"
#include "pdf417readback.h"
#include "testsupport.h"
#include "xvfbcapturesession.h"
#include "wedgescanner.h"
#include "xvfbtest.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSqlRecord>
#include <QTableWidget>

#include <chrono>

namespace {

testx::XvfbServer* g_server = nullptr;

void LockGroup(unsigned int group) { testx::LockGroup(g_server->DisplayName(), group); }

// Records every box like the tests' fake, and shows "Записали" for real, so that the box is open
// on the screen while the next scan is typed.
class OpenConfirmationDialogs : public RecordingDialogs {
public:
    explicit OpenConfirmationDialogs(QWidget* parent) : real(parent) {}
    void ShowConfirmation(const QString& text) override
    {
        RecordingDialogs::ShowConfirmation(text);
        real.ShowConfirmation(text);
    }
    MessageBoxDialogs real;
};

struct Stored {
    QString fshkod, fdescr, fmarka;
    QByteArray picture;
    QString check;
};

QList<Stored> ReadStored(const QString& file)
{
    QList<Stored> out;
    const SecondConnection db = SecondConnection::Local(file);
    for (const QSqlRecord& r :
         db.Rows(QStringLiteral("select a.fshkod, a.fdescr, a.fmarka, a.fmarka_image, s.fcheck from tmarka_a a "
                                "left join tmarka_scan s on s.fid = a.fid order by a.fid")))
        out.push_back({r.value(0).toString(), r.value(1).toString(), r.value(2).toString(), r.value(3).toByteArray(),
                       r.value(4).toString()});
    return out;
}

// The text zxing-cpp reads from a stored picture, its bytes taken as the program's code page
// (ASCII here).
QString ReadBack(const QByteArray& bmp)
{
    const QImage grey = QImage::fromData(bmp).convertToFormat(QImage::Format_Grayscale8);
    const readback::Reading r =
        readback::ReadOne({grey.constBits(), grey.width(), grey.height(), static_cast<int>(grey.bytesPerLine())});
    return r.ok ? QString::fromLatin1(r.bytes)
                : QStringLiteral("<unreadable: %1>").arg(QString::fromStdString(r.error));
}

// 300 characters of every printable kind, no blank at the ends.
QString LongText()
{
    QString text;
    const QString pool = QStringLiteral(
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~");
    quint32 x = 12345;
    while (text.size() < 300) {
        x = x * 1103515245u + 12345u;
        text += pool[static_cast<qsizetype>((x >> 16) % static_cast<quint32>(pool.size()))];
    }
    text[0] = u'L';
    text[299] = u'9';
    return text;
}

}  // namespace

class TstCaptureWedge : public QObject {
    Q_OBJECT

    XvfbCaptureSession session_;

private slots:
    void initTestCase() { session_.Start(); }
    void cleanupTestCase() { session_.Stop(); }

    void scansAreStoredAsSentWhileRussianIsLocked()
    {
        QVERIFY(g_server->SetLayouts("us,ru"));
        LockGroup(1);  // the operator typed a Russian comment and left the layout so

        ScopedCurrentDir cwd;
        QTemporaryDir bin;
        const QString folder = CreateLocalDatabase(bin.path());
        OpenConfirmationDialogs dialogs(nullptr);
        TForm1 form(&dialogs, folder);
        dialogs.real.SetParent(&form);
        form.PageControl1->setCurrentWidget(form.TabSheet1);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(form.Keyboard().ActiveLayout(), keyboard::kRussianLayout);

        const QString gs1 = QStringLiteral("0104600439931256215Kj8fG\x1d"
                                           "91EE06\x1d"
                                           "92Yt0Qa7Ld8w");
        const QString message = QStringLiteral("[)>\x1e"
                                               "06\x1dPBL-4607\x1dQ12\x1dSN 000123\x1e\x04");
        const QString letter = QStringLiteral("PDF417 Invoice 2026/12 {qty=3}");
        struct Scan {
            QString scanner, sample, sent;
            unsigned int group = 1;  // locked while the scanner types: 1 Russian, 0 US
        };
        QString gsLost = gs1;
        gsLost.remove(QChar(0x1D));
        const Scan scans[] = {
            {QStringLiteral("Сканер А"), QStringLiteral("4600000000015"), gs1},
            {QStringLiteral("Сканер А"), QStringLiteral("4600000000022"), message},
            {QStringLiteral("Сканер А"), QStringLiteral("4600000000039"), letter},
            {QStringLiteral("Сканер А"), QStringLiteral("4600000000046"), LongText()},
            // The same long scan with the US layout locked.
            {QStringLiteral("Сканер Б"), QStringLiteral("4600000000046"), LongText(), 0},
            // A second good scanner and one that drops GS, on the GS1 sample.
            {QStringLiteral("Сканер Б"), QStringLiteral("4600000000015"), gs1},
            {QStringLiteral("Сканер В"), QStringLiteral("4600000000015"), gsLost},
            // Once more while "Записали" is open: each field still gets its part.
            {QStringLiteral("Сканер Б"), QStringLiteral("4600000000022"), message},
        };

        testx::WedgeScanner scanner(g_server->DisplayName(), std::chrono::milliseconds(1));
        QList<Stored> stored;
        int n = 0;
        for (const Scan& s : scans) {
            // The operator names the scanner in Russian and moves on to the linear code field; the
            // scanner does the rest: linear code, Enter, 2D text, Enter.
            form.Edit8->setFocus();
            form.Edit8->setText(s.scanner);
            QTest::keyClick(form.Edit8, Qt::Key_Return);
            QVERIFY(form.Edit1->hasFocus());
            if (n > 0) {
                // The confirmation of the previous scan is still open and has not taken the keyboard.
                QVERIFY(dialogs.real.Confirmation() != nullptr && dialogs.real.Confirmation()->isVisible());
                QCOMPARE(QApplication::activeWindow(), &form);
            }
            LockGroup(s.group);
            scanner.Scan({s.sample, s.sent});
            ++n;
            QTRY_VERIFY_WITH_TIMEOUT(scanner.Done() && dialogs.Confirmations().size() == n, 30000);
            QTest::qWait(50);  // nothing more arrives after the Enter
            stored = ReadStored(folder + QStringLiteral("barlog.db"));
            QCOMPARE(stored.size(), n);
            const Stored& r = stored.last();
            QCOMPARE(r.fdescr, s.scanner);
            QCOMPARE(r.fshkod, s.sample);
            QCOMPARE(r.fmarka.toUtf8(), s.sent.toUtf8());
            QCOMPARE(ReadBack(r.picture), s.sent);
            QCOMPARE(r.check, QStringLiteral("reads"));
            QCOMPARE(form.CheckLabel->text(), QStringLiteral("Проверка: символ читается, текст совпадает"));
            if (s.sent.contains(QChar(0x1D))) {
                // The field shows the scanner's GS, not a blank.
                QVERIFY(form.Edit2->text().contains(QChar(0x241D)));
            }
        }
        QVERIFY(dialogs.Errors().isEmpty());
        QCOMPARE(dialogs.Messages(), QStringList(n, QStringLiteral("Записали")));

        // The comparison judges the scanners from what they sent.
        ComparisonPage* page = form.ComparisonTab;
        page->From->setDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
        page->To->setDateTime(QDateTime(QDate::currentDate().addDays(1), QTime(0, 0)));
        page->CompareClick();
        const compare::Comparison& c = page->Result();
        QCOMPARE(c.scanners,
                 (QStringList{QStringLiteral("Сканер А"), QStringLiteral("Сканер Б"), QStringLiteral("Сканер В")}));
        QCOMPARE(c.stats[0].matches, 4);
        QCOMPARE(c.stats[1].matches, 3);
        QCOMPARE(c.stats[2].matches, 0);
        QCOMPARE(c.stats[2].KindCount(compare::Kind::LostControl), 1);
        QCOMPARE(c.stats[2].KindCount(compare::Kind::WrongLayout), 0);
        QCOMPARE(c.stats[0].KindCount(compare::Kind::WrongLayout), 0);
    }
};

int main(int argc, char** argv) { return testx::RunOnXvfb<TstCaptureWedge>(argc, argv, g_server); }

#include "capture_wedge_test.moc"
