// What a key press types into a code field, and the field's shown form of control characters.

#include "controlpictures.h"
#include "scankey.h"

#include <QRegularExpression>
#include <QTest>

using capture::KeyPress;

Q_DECLARE_METATYPE(KeyPress)
Q_DECLARE_METATYPE(std::optional<QChar>)

class TstScanKeys : public QObject {
    Q_OBJECT
private slots:
    void typedCharacter_data()
    {
        QTest::addColumn<KeyPress>("key");
        QTest::addColumn<std::optional<QChar>>("typed");
        const std::optional<QChar> none;
        auto ch = [](char16_t c) { return std::optional<QChar>(QChar(c)); };
        // The US layout's answer wins over what the active (Russian) layout typed.
        QTest::newRow("letter read as US") << KeyPress{U'P', Qt::Key_P, false, false} << ch(u'P');
        QTest::newRow("bracket read as US") << KeyPress{U'[', Qt::Key_BracketLeft, false, false} << ch(u'[');
        QTest::newRow("GS as Control+]") << KeyPress{U']', Qt::Key_BracketRight, true, false} << ch(0x1D);
        // Control+Shift+6 and Control+6 are both how scanners send RS.
        QTest::newRow("RS as Control+^") << KeyPress{U'^', Qt::Key_AsciiCircum, true, false} << ch(0x1E);
        QTest::newRow("RS as Control+6") << KeyPress{U'6', Qt::Key_6, true, false} << ch(0x1E);
        QTest::newRow("EOT as Control+d") << KeyPress{U'd', Qt::Key_D, true, false} << ch(0x04);
        QTest::newRow("FS as Control+\\") << KeyPress{U'\\', Qt::Key_Backslash, true, false} << ch(0x1C);
        QTest::newRow("US as Control+/") << KeyPress{U'/', Qt::Key_Slash, true, false} << ch(0x1F);
        QTest::newRow("HT as Control+I is data") << KeyPress{U'i', Qt::Key_I, true, false} << ch(0x09);
        QTest::newRow("CR as Control+M is the scanner's Enter") << KeyPress{U'm', Qt::Key_M, true, false} << ch(0x0D);
        QTest::newRow("NUL cannot be held") << KeyPress{U'@', Qt::Key_At, true, false} << none;
        QTest::newRow("Control+2 is NUL too") << KeyPress{U'2', Qt::Key_2, true, false} << none;
        QTest::newRow("Control+8 is DEL, not data") << KeyPress{U'8', Qt::Key_8, true, false} << none;
        QTest::newRow("Control+1 types nothing") << KeyPress{U'1', Qt::Key_1, true, false} << none;
        // Without the US layout's answer Qt's key code stands in, for Control keys only.
        QTest::newRow("GS without the US layout") << KeyPress{0, Qt::Key_BracketRight, true, false} << ch(0x1D);
        QTest::newRow("letter without the US layout left to the field") << KeyPress{0, Qt::Key_P, false, false} << none;
        QTest::newRow("Control+Backspace edits") << KeyPress{0, Qt::Key_Backspace, true, false} << none;
        QTest::newRow("Backspace edits") << KeyPress{0, Qt::Key_Backspace, false, false} << none;
        QTest::newRow("Tab keeps its meaning") << KeyPress{0, Qt::Key_Tab, false, false} << none;
        QTest::newRow("Alt shortcut") << KeyPress{U'f', Qt::Key_F, false, true} << none;
        QTest::newRow("Control+Alt is no control character")
            << KeyPress{U']', Qt::Key_BracketRight, true, true} << none;
    }
    void typedCharacter()
    {
        QFETCH(KeyPress, key);
        QFETCH(std::optional<QChar>, typed);
        QCOMPARE(capture::TypedCharacter(key), typed);
    }

    void controlPictures()
    {
        const QString real = QStringLiteral("[)>\x1e"
                                            "06\x1dQ3\x1e\x04 \x01 end");
        const QString shown = capture::ShownText(real);
        QCOMPARE(shown, QStringLiteral("[)>␞06␝Q3␞␄ ␁ end"));
        QCOMPARE(capture::RealText(shown), real);
        // A field that got a real control character (pasted, or set by the program) reads the same.
        QCOMPARE(capture::RealText(real), real);
        // NUL, DEL and text beyond the pictures are left alone.
        const QString other = QStringLiteral("Ж\x7f␀␡");
        QCOMPARE(capture::ShownText(other), other);
        QCOMPARE(capture::RealText(other), other);
        // Every control character 0x01..0x1F goes there and back.
        QString all;
        for (char16_t c = 1; c < 0x20; ++c) all += QChar(c);
        QVERIFY(!capture::ShownText(all).contains(QRegularExpression(QStringLiteral("[\\x01-\\x1f]"))));
        QCOMPARE(capture::RealText(capture::ShownText(all)), all);
    }
};

QTEST_APPLESS_MAIN(TstScanKeys)
#include "scankeys_test.moc"
