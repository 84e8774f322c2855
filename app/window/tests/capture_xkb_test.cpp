// The capture's keyboard-layout switching against a real X server: a private Xvfb with the
// layouts "us,ru", the window on it through the xcb platform, and the system's XKB service.
// With BARLOG_SCREENSHOT_DIR set, the screen after a capture is saved there as a PNG.

#include "keyboardlayout.h"
#include "codefont.h"
#include "mainwindow.h"
#include "testsupport.h"
#include "xvfbcapturesession.h"
#include "wedgescanner.h"
#include "xvfbtest.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTabWidget>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace {

testx::XvfbServer* g_server = nullptr;

// The locked group as another client of the server sees it.
unsigned int LockedGroup()
{
    Display* d = XOpenDisplay(g_server->DisplayName().c_str());
    XkbStateRec state{};
    XkbGetState(d, XkbUseCoreKbd, &state);
    XCloseDisplay(d);
    return state.locked_group;
}

void LockGroup(unsigned int group) { testx::LockGroup(g_server->DisplayName(), group); }

}  // namespace

class TstCaptureXkb : public QObject {
    Q_OBJECT

    XvfbCaptureSession session_;

private slots:
    void initTestCase() { session_.Start(); }
    void cleanupTestCase() { session_.Stop(); }

    void russianOnEntryEnglishWhileScanningRussianAfterEnter()
    {
        QVERIFY(g_server->SetLayouts(QStringLiteral("us,ru").toStdString()));
        LockGroup(1);  // the operator works in Russian

        ScopedCurrentDir cwd;
        QTemporaryDir bin;
        RecordingDialogs dialogs;
        TForm1 form(&dialogs, CreateLocalDatabase(bin.path()));
        form.PageControl1->setCurrentWidget(form.TabSheet1);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(form.Keyboard().ActiveLayout(), keyboard::kRussianLayout);

        form.Edit8->setFocus();
        QTest::keyClicks(form.Edit8, QStringLiteral("Scanner"));
        QTest::keyClick(form.Edit8, Qt::Key_Return);
        QTest::keyClicks(form.Edit1, QStringLiteral("4600000000000"));
        QTest::keyClick(form.Edit1, Qt::Key_Return);
        QVERIFY(form.Edit2->hasFocus());
        QVERIFY(form.RussianLayoutSeen);
        QCOMPARE(LockedGroup(), 1u);

        // The scanner's first character switches the keyboard to US English.
        QTest::keyClick(form.Edit2, Qt::Key_0, Qt::NoModifier);
        QCOMPARE(LockedGroup(), 0u);
        QCOMPARE(form.Keyboard().ActiveLayout(), keyboard::kUsEnglishLayout);
        QTest::keyClicks(form.Edit2, QStringLiteral("104600439931256215Kj8fG"));
        QCOMPARE(LockedGroup(), 0u);

        // Enter captures and gives the operator Russian back.
        QTest::keyClick(form.Edit2, Qt::Key_Return);
        QCOMPARE(LockedGroup(), 1u);
        QCOMPARE(dialogs.Messages(), QStringList{QStringLiteral("Записали")});
        QVERIFY(!form.Image1->pixmap().isNull());

        const QByteArray shots = qgetenv("BARLOG_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            QTest::qWait(1200);  // a clock tick and the last repaint reach the screen
            const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
            QVERIFY(screen.save(QString::fromLocal8Bit(shots) + QStringLiteral("/input-page-after-capture.png")));
        }
    }

    void englishThroughoutSwitchesNothing()
    {
        QVERIFY(g_server->SetLayouts("us,ru"));
        LockGroup(0);
        ScopedCurrentDir cwd;
        QTemporaryDir bin;
        RecordingDialogs dialogs;
        TForm1 form(&dialogs, CreateLocalDatabase(bin.path()));
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.Edit1->setFocus();
        QTest::keyClick(form.Edit1, Qt::Key_Return);
        QTest::keyClicks(form.Edit2, QStringLiteral("PDF417"));
        QTest::keyClick(form.Edit2, Qt::Key_Return);
        QVERIFY(!form.RussianLayoutSeen);
        QCOMPARE(LockedGroup(), 0u);
        QCOMPARE(dialogs.Messages(), QStringList{QStringLiteral("Записали")});
    }
};

int main(int argc, char** argv) { return testx::RunOnXvfb<TstCaptureXkb>(argc, argv, g_server); }

#include "capture_xkb_test.moc"
