// The input page's focus chain and keyboard-layout switching, driven by real key and mouse
// events on the window, with a recording keyboard-layout service.

#include "keyboardlayout.h"
#include "mainwindow.h"
#include "testsupport.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSqlQuery>

using keyboard::kRussianLayout;
using keyboard::kUsEnglishLayout;
using Loads = std::vector<std::string>;

namespace {

const std::string kUs = "00000409";
const std::string kRu = "00000419";

// A shown, active window on a fresh local database, with the recording layout service.
struct Window {
    explicit Window(std::uint32_t layout) : keyboard(layout)
    {
        folder = CreateLocalDatabase(bin.path());
        form = std::make_unique<TForm1>(&dialogs, folder);
        form->SetKeyboardLayout(&keyboard);
        form->show();
        QApplication::setActiveWindow(form.get());
        if (!QTest::qWaitForWindowActive(form.get())) qFatal("the window did not become active");
    }
    ~Window() { form->SetKeyboardLayout(nullptr); }

    void Enter(QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }
    void Type(QWidget* w, const QString& text)
    {
        for (QChar c : text) {
            QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    // Comment field, Enter, linear code field, Enter: the focus arrives in the 2D field.
    void ChainToEdit2()
    {
        form->Edit8->setFocus();
        Enter(form->Edit8);
        Enter(form->Edit1);
        QVERIFY(form->Edit2->hasFocus());
    }
    int Records()
    {
        QSqlQuery q(form->SQLite3Connection1);
        return q.exec(QStringLiteral("select count(*) from tmarka_a")) && q.next() ? q.value(0).toInt() : -1;
    }

    ScopedCurrentDir cwd;
    QTemporaryDir bin;
    QString folder;
    RecordingDialogs dialogs;
    keyboard::RecordingKeyboardLayout keyboard;
    std::unique_ptr<TForm1> form;
};

}  // namespace

class TstCaptureLayout : public QObject {
    Q_OBJECT
private slots:
    void enterMovesFocusAndSelectsTheWholeText();
    void otherKeysOnlyEdit();
    void usLayoutThroughoutLoadsNothing();
    void russianLayoutCycle();
    void russianOfAnotherDeviceIsNotRussian();
    void mouseReleaseOverTheFieldLoadsEnglish();
    void releaseOutsideTheFieldIsNoMouseUp();
    void windowComingBackIsNoEntry();
    void secondScanInARowReplacesTheFirst();
    void codeFieldsTakeTheUsKeyAndControlCharacters();
};

void TstCaptureLayout::enterMovesFocusAndSelectsTheWholeText()
{
    Window w(kUsEnglishLayout);
    w.form->Edit1->setText(QStringLiteral("4600000000000"));
    w.form->Edit2->setText(QStringLiteral("previous scan"));
    w.form->Edit8->setFocus();
    w.Enter(w.form->Edit8);
    QVERIFY(w.form->Edit1->hasFocus());
    QCOMPARE(w.form->Edit1->selectedText(), QStringLiteral("4600000000000"));
    w.Type(w.form->Edit1, QStringLiteral("123"));
    QCOMPARE(w.form->Edit1->text(), QStringLiteral("123"));  // the next scan replaces the value
    w.Enter(w.form->Edit1);
    QVERIFY(w.form->Edit2->hasFocus());
    QCOMPARE(w.form->Edit2->selectedText(), QStringLiteral("previous scan"));
    QCOMPARE(w.Records(), 0);  // moving along the chain stores nothing
}

void TstCaptureLayout::otherKeysOnlyEdit()
{
    Window w(kUsEnglishLayout);
    w.form->Edit8->setFocus();
    w.Type(w.form->Edit8, QStringLiteral("Scanner X"));
    QTest::keyClick(w.form->Edit8, Qt::Key_Backspace);
    QTest::keyClick(w.form->Edit8, Qt::Key_Down);
    QVERIFY(w.form->Edit8->hasFocus());
    QCOMPARE(w.form->Edit8->text(), QStringLiteral(" Scanner "));  // after the initial blank

    w.form->Edit2->setFocus();
    w.Type(w.form->Edit2, QStringLiteral("abc"));
    QTest::keyClick(w.form->Edit2, Qt::Key_Left);
    QTest::keyClick(w.form->Edit2, Qt::Key_Escape);
    QCOMPARE(w.form->Edit2->text(), QStringLiteral("abc"));
    QVERIFY(w.dialogs.entries.empty());
    QCOMPARE(w.Records(), 0);
}

void TstCaptureLayout::usLayoutThroughoutLoadsNothing()
{
    Window w(kUsEnglishLayout);
    w.ChainToEdit2();
    w.Type(w.form->Edit2, QStringLiteral("abc"));
    QTest::mouseClick(w.form->Edit2, Qt::LeftButton);
    w.Enter(w.form->Edit2);
    QVERIFY(w.keyboard.loads.empty());
    QVERIFY(w.keyboard.tests > 0);
    QVERIFY(!w.form->RussianLayoutSeen);
    QCOMPARE(w.dialogs.Messages().count(QStringLiteral("Записали")), 1);
}

void TstCaptureLayout::russianLayoutCycle()
{
    Window w(kRussianLayout);
    w.ChainToEdit2();
    QVERIFY(w.form->RussianLayoutSeen);  // seen on entry
    QVERIFY(w.keyboard.loads.empty());

    w.Type(w.form->Edit2, QStringLiteral("0104"));  // the first character switches, later ones not
    QCOMPARE(w.keyboard.loads, Loads{kUs});
    QVERIFY(w.form->EnglishLayoutLoaded);
    QCOMPARE(w.keyboard.active, kUsEnglishLayout);

    w.Enter(w.form->Edit2);  // the capture switches back for the operator
    QCOMPARE(w.keyboard.loads, (Loads{kUs, kRu}));
    QCOMPARE(w.keyboard.active, kRussianLayout);
    QVERIFY(!w.form->EnglishLayoutLoaded);
    QCOMPARE(w.dialogs.Messages().count(QStringLiteral("Записали")), 1);
    QCOMPARE(w.Records(), 1);

    // The next scan into the same field switches again at its first character.
    w.Type(w.form->Edit2, QStringLiteral("56"));
    QCOMPARE(w.keyboard.loads, (Loads{kUs, kRu, kUs}));

    // Entering the field again starts the cycle over, even though English is active now: the
    // flag, once set, stays for the whole run.
    w.ChainToEdit2();
    QVERIFY(w.form->RussianLayoutSeen);
    QVERIFY(!w.form->EnglishLayoutLoaded);
    w.Type(w.form->Edit2, QStringLiteral("7"));
    w.Enter(w.form->Edit2);
    QCOMPARE(w.keyboard.loads, (Loads{kUs, kRu, kUs, kUs, kRu}));
    QCOMPARE(w.Records(), 2);
}

void TstCaptureLayout::russianOfAnotherDeviceIsNotRussian()
{
    Window w(0x08190419);
    w.ChainToEdit2();
    w.Type(w.form->Edit2, QStringLiteral("abc"));
    QTest::mouseClick(w.form->Edit2, Qt::LeftButton);
    w.Enter(w.form->Edit2);
    QVERIFY(!w.form->RussianLayoutSeen);
    QVERIFY(w.keyboard.loads.empty());
}

void TstCaptureLayout::mouseReleaseOverTheFieldLoadsEnglish()
{
    Window w(kRussianLayout);
    w.form->Edit8->setFocus();
    // A click into the field: focus (layout test), click (layout test), release (test + switch).
    QTest::mouseClick(w.form->Edit2, Qt::LeftButton, {}, QPoint(10, 5));
    QVERIFY(w.form->Edit2->hasFocus());
    QVERIFY(w.form->RussianLayoutSeen);
    QCOMPARE(w.keyboard.loads, Loads{kUs});
    // Every release loads it again, whatever is active.
    QTest::mouseClick(w.form->Edit2, Qt::LeftButton, {}, QPoint(20, 5));
    QCOMPARE(w.keyboard.loads, (Loads{kUs, kUs}));
    // Typing after a click still switches once: the key-press flag is separate.
    w.Type(w.form->Edit2, QStringLiteral("ab"));
    QCOMPARE(w.keyboard.loads, (Loads{kUs, kUs, kUs}));
}

// The field keeps the mouse while a button is down: a press inside and a release outside reach
// it, but the release is not over it.
void TstCaptureLayout::releaseOutsideTheFieldIsNoMouseUp()
{
    Window w(kRussianLayout);
    w.ChainToEdit2();
    QVERIFY(w.form->RussianLayoutSeen);
    w.keyboard.loads.clear();
    QTest::mousePress(w.form->Edit2, Qt::LeftButton, {}, QPoint(10, 5));
    QTest::mouseRelease(w.form->Edit2, Qt::LeftButton, {}, QPoint(10, w.form->Edit2->height() + 40));
    QCOMPARE(w.keyboard.loads, Loads{});
    QTest::mouseClick(w.form->Edit2, Qt::LeftButton, {}, QPoint(10, 5));
    QCOMPARE(w.keyboard.loads, Loads{kUs});
}

// Alt-Tab back to the program gives the field the focus again without the operator entering it:
// the English layout loaded for the scan in progress stays loaded, and so does its flag.
void TstCaptureLayout::windowComingBackIsNoEntry()
{
    Window w(kRussianLayout);
    w.ChainToEdit2();
    w.Type(w.form->Edit2, QStringLiteral("01"));
    QVERIFY(w.form->EnglishLayoutLoaded);
    QFocusEvent back(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(w.form->Edit2, &back);
    QVERIFY(w.form->EnglishLayoutLoaded);
    w.Type(w.form->Edit2, QStringLiteral("04"));
    QCOMPARE(w.keyboard.loads, Loads{kUs});
    // Entering it by Tab is an entry.
    QFocusEvent tab(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(w.form->Edit2, &tab);
    QVERIFY(!w.form->EnglishLayoutLoaded);
}

// A keyboard-emulating scanner used twice in a row on the 2D field: the second scan replaces the
// first instead of being appended to it.
void TstCaptureLayout::secondScanInARowReplacesTheFirst()
{
    Window w(kUsEnglishLayout);
    w.ChainToEdit2();
    w.Type(w.form->Edit2, QStringLiteral("PDF417"));
    w.Enter(w.form->Edit2);
    QCOMPARE(w.form->Edit2->selectedText(), QStringLiteral("PDF417"));
    w.Type(w.form->Edit2, QStringLiteral("0104600439931256"));
    w.Enter(w.form->Edit2);
    QSqlQuery q(w.form->SQLite3Connection1);
    QVERIFY(q.exec(QStringLiteral("select fmarka from tmarka_a order by rowid")));
    QStringList stored;
    while (q.next()) stored << q.value(0).toString();
    QCOMPARE(stored, (QStringList{"PDF417", "0104600439931256"}));
}

// The window side of byte-exact capture: a key that the active (Russian) layout types as "з" is
// read as the US layout's "p" in the code fields and left alone in the comment; Control+] is a GS
// shown as its picture and stored as the real byte.
void TstCaptureLayout::codeFieldsTakeTheUsKeyAndControlCharacters()
{
    Window w(kRussianLayout);
    constexpr quint32 kKeyP = 33, kKeyBracket = 35;
    w.keyboard.usCharacters = {{kKeyP, U'p'}, {kKeyBracket, U']'}};
    auto press = [](QWidget* field, quint32 code, Qt::Key key, Qt::KeyboardModifiers mods, const QString& text) {
        QKeyEvent down(QEvent::KeyPress, key, mods, code, 0, 0, text);
        QApplication::sendEvent(field, &down);
        QKeyEvent up(QEvent::KeyRelease, key, mods, code, 0, 0, text);
        QApplication::sendEvent(field, &up);
    };
    w.form->Edit8->setFocus();
    w.form->Edit8->clear();
    press(w.form->Edit8, kKeyP, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("з"));
    QCOMPARE(w.form->Edit8->text(), QStringLiteral("з"));  // the operator's own comment
    w.Enter(w.form->Edit8);
    press(w.form->Edit1, kKeyP, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("з"));
    QCOMPARE(w.form->Edit1->text(), QStringLiteral("p"));
    w.Enter(w.form->Edit1);
    QVERIFY(w.form->Edit2->hasFocus());
    press(w.form->Edit2, kKeyP, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("з"));
    // The first character of the scan still switches the system layout for the operator.
    QCOMPARE(w.keyboard.loads, Loads{kUs});
    press(w.form->Edit2, kKeyBracket, Qt::Key_BracketRight, Qt::ControlModifier, QStringLiteral("\x1d"));
    // Without the US layout's answer (no key code), Control+key is read from Qt's key.
    QTest::keyClick(w.form->Edit2, Qt::Key_AsciiCircum, Qt::ControlModifier);
    QTest::keyClick(w.form->Edit2, Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(w.form->Edit2->text(), QStringLiteral("p␝␞␄"));
    // Tab keeps moving the focus; it is no character of the scan.
    QTest::keyClick(w.form->Edit2, Qt::Key_Tab);
    w.form->Edit2->setFocus();
    w.form->Edit2->end(false);
    w.Enter(w.form->Edit2);
    QCOMPARE(w.dialogs.Confirmations(), QStringList{QStringLiteral("Записали")});
    QSqlQuery q(w.form->SQLite3Connection1);
    QVERIFY(q.exec(QStringLiteral("select fshkod, fmarka from tmarka_a")) && q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("p"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("p\x1d\x1e\x04"));
    // Pasted or set by the program, a control character is shown the same way.
    w.form->Edit2->setText(QStringLiteral("01\x1d"
                                          "21"));
    QCOMPARE(w.form->Edit2->text(), QStringLiteral("01␝21"));
}

QTEST_MAIN(TstCaptureLayout)
#include "capture_layout_test.moc"
