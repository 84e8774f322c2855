// Drawing a code string: line splitting, stripping, placement on the pixel grid, the picture
// format, and that what is drawn scans.

#include "codefont.h"
#include "picture.h"
#include "refsymbol.h"
#include "symbolrender.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QtTest>

namespace {

// The three rows of the symbol for the data codewords 1, 2, 3 ("ABACAD") at the automatic level
// with five columns.
const QString kRow0 = QStringLiteral("+*urA*uls*xfs*ypy*unk*Blm*xdw*-");
const QString kRow1 = QStringLiteral("+*xcc*jus*jus*yrj*thA*dzb*ypk*-");
const QString kRow2 = QStringLiteral("+*uny*Dvg*tpy*gBb*bpA*biy*eDs*-");
const QString kCrLf = QStringLiteral("\r\n");

QString Example() { return kRow0 + kCrLf + kRow1 + kCrLf + kRow2 + kCrLf; }

QStringList Drawn(const QStringList& lines)
{
    QStringList out;
    for (const QString& l : lines) out << QLatin1Char('+') + l;
    return out;
}

bool AllWhite(const QImage& img, int top = 0)
{
    for (int y = top; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != qRgb(255, 255, 255)) return false;
    return true;
}

}  // namespace

class TestRender : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(capture::EnsureCodeFont(QString::fromUtf8(BARLOG_FONT_DIR "/")) != capture::CodeFontSource::Missing,
                 "the generated font must be in the program folder");
        QCOMPARE(capture::ScreenDpiY(), 96.0);
    }

    void splitsLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("empty") << QString() << QStringList{};
        QTest::newRow("no break") << "a" << QStringList{"a"};
        QTest::newRow("CR LF at the end adds nothing") << "a\r\n" << QStringList{"a"};
        QTest::newRow("CR") << "a\rb" << QStringList{"a", "b"};
        QTest::newRow("LF") << "a\nb" << QStringList{"a", "b"};
        QTest::newRow("CR LF") << "a\r\nb\r\n" << QStringList{"a", "b"};
        QTest::newRow("CR CR gives an empty line") << "a\r\rb" << QStringList{"a", "", "b"};
        QTest::newRow("LF CR is two breaks") << "a\n\rb" << QStringList{"a", "", "b"};
        QTest::newRow("lone break") << "\r\n" << QStringList{""};
        QTest::newRow("trailing CR CR") << "a\r\r" << QStringList{"a", ""};
    }
    void splitsLines()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QCOMPARE(capture::SplitCodeLines(text), lines);
    }

    void stripsControlsAndBlanks_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("stripped");
        QTest::newRow("blanks") << "  ab c  "
                                << "ab c";
        QTest::newRow("tab and controls") << QString("\t\x01"
                                                     "ab\x1f\x7f ")
                                          << QString("ab\x1f\x7f");
        QTest::newRow("only blanks") << " \t "
                                     << "";
        QTest::newRow("no-break space stays") << QString::fromUtf16(u"\u00a0ab") << QString::fromUtf16(u"\u00a0ab");
    }
    void stripsControlsAndBlanks()
    {
        QFETCH(QString, line);
        QFETCH(QString, stripped);
        QCOMPARE(capture::StripControls(line), stripped);
    }

    void emptyTextGivesWhitePictureOfGivenSize()
    {
        const QImage img = capture::RenderCodeImage(QString(), 112, 484, 18);
        QCOMPARE(img.width(), 484);  // height comes first in the call
        QCOMPARE(img.height(), 112);
        QVERIFY(AllWhite(img));
    }

    // Every pixel of the picture, against the picture the rows must give: tops at 0, 6 and 12,
    // each earlier row cut to 6 px by the next one's white background, the last row whole, a
    // quiet zone of 16 modules where "+" meets the row's own "+".
    void drawsRowsOnTheGrid_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("drawn");
        QTest::newRow("three rows") << Example() << Drawn({kRow0, kRow1, kRow2});
        QTest::newRow("blanks and tabs stripped")
            << " \t" + kRow0 + "  \r\n\t" + kRow1 + "\t\r\n" + kRow2 << Drawn({kRow0, kRow1, kRow2});
        QTest::newRow("CR CR draws a lone start pattern between")
            << kRow0 + "\r\r" + kRow2 << Drawn({kRow0, QString(), kRow2});
        QTest::newRow("LF-only line ends") << kRow0 + "\n" + kRow1 + "\n" << Drawn({kRow0, kRow1});
        QTest::newRow("one row ending in CR LF: no extra line") << kRow0 + kCrLf << Drawn({kRow0});
    }
    void drawsRowsOnTheGrid()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, drawn);
        const QImage img = capture::RenderCodeImage(text, 112, 484, 18);
        const QImage expected = reftest::ExpectedPicture(drawn, 112, 484);
        QCOMPARE(reftest::DifferingPixels(img, expected), 0);
        // Pure black and white: nothing is lost by storing one bit per pixel.
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb p = img.pixel(x, y);
                QVERIFY(p == qRgb(0, 0, 0) || p == qRgb(255, 255, 255));
            }
    }

    void linesBelowTheBottomAreCutOff()
    {
        QStringList rows;
        for (int i = 0; i < 30; ++i) rows << (i % 3 == 0 ? kRow0 : i % 3 == 1 ? kRow1 : kRow2);
        const QImage img = capture::RenderCodeImage(rows.join(kCrLf), 40, 484, 18);
        QCOMPARE(img.size(), QSize(484, 40));
        QCOMPARE(reftest::DifferingPixels(img, reftest::ExpectedPicture(Drawn(rows), 40, 484)), 0);
    }

    // At 96 PPI a line is 24 pixels high and the pitch 6: n lines need (n - 1) * 6 + 24 pixels.
    void pictureGrowsInWholeRows_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("height");
        QTest::newRow("no line") << 0 << 112;
        QTest::newRow("three rows fit") << 3 << 112;
        QTest::newRow("15 rows: 108 pixels fit") << 15 << 112;
        QTest::newRow("16 rows: 114 pixels, one step more") << 16 << 118;
        QTest::newRow("17 rows: 120 pixels, still one step") << 17 << 118 + 6;
        QTest::newRow("30 rows") << 30 << 112 + 15 * 6;
        QTest::newRow("90 rows, the most a symbol has") << 90 << 112 + 75 * 6;
    }
    void pictureGrowsInWholeRows()
    {
        QFETCH(int, lines);
        QFETCH(int, height);
        QStringList rows;
        for (int i = 0; i < lines; ++i) rows << kRow0;
        const QString text = rows.join(kCrLf) + (lines > 0 ? kCrLf : QString());
        const int got = capture::PictureHeight(text, 112, 18);
        QCOMPARE(got, height);
        // The rule itself: never below the design's height, grown by whole steps, and only as far
        // as the last line needs.
        const int needed = lines == 0 ? 0 : (lines - 1) * 6 + 24;
        QVERIFY(got >= 112 && got >= needed);
        QCOMPARE((got - 112) % 6, 0);
        if (got > 112) QVERIFY(got - 6 < needed);
    }

    // A symbol taller than the design's picture is drawn whole at the grown height, and reads.
    void tallSymbolIsDrawnWhole()
    {
        QStringList rows;
        for (int i = 0; i < 30; ++i) rows << (i % 3 == 0 ? kRow0 : i % 3 == 1 ? kRow1 : kRow2);
        const QString text = rows.join(kCrLf) + kCrLf;
        const int height = capture::PictureHeight(text, 112, 18);
        const QImage img = capture::RenderCodeImage(text, height, 484, 18);
        QCOMPARE(reftest::DifferingPixels(img, reftest::ExpectedPicture(Drawn(rows), height, 484)), 0);
        // The last row's 24 pixels end inside the picture, leaving at most one step of white.
        QVERIFY(!AllWhite(img, 29 * 6 + 23));
        QVERIFY(AllWhite(img, 29 * 6 + 24));
    }

    void impossibleSizeThrows()
    {
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, capture::RenderCodeImage(Example(), 0, 484, 18));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, capture::RenderCodeImage(Example(), 112, -1, 18));
    }

    // The font's "++" ligature puts a quiet zone in front of each row; without it the doubled
    // start pattern fools the reader under most settings. Every setting must read the picture.
    void pictureScansUnderEveryReaderSetting()
    {
        const QImage img = capture::RenderCodeImage(Example(), 112, 484, 18);
        for (const auto& setting : reftest::ReaderSettings()) {
            bool ok = false;
            const std::string text = reftest::DecodePdf417(img, setting, &ok);
            QVERIFY2(ok, setting.name);
            QCOMPARE(QString::fromStdString(text), QStringLiteral("ABACAD"));
        }
    }

    void storedPictureIsOneBitBmpThatReadsBack()
    {
        const QImage img = capture::RenderCodeImage(Example(), 112, 484, 18);
        const QByteArray bmp = capture::SaveMonoBmp(img);
        QVERIFY(bmp.startsWith("BM"));
        const auto u16 = [&](int at) { return static_cast<quint8>(bmp[at]) | static_cast<quint8>(bmp[at + 1]) << 8; };
        QCOMPARE(u16(28), 1);  // bits per pixel
        // Headers, a two-entry colour table and 112 rows of 64 bytes.
        QCOMPARE(bmp.size(), 14 + 40 + 8 + 112 * 64);
        const QImage back = capture::LoadBmp(bmp);
        QCOMPARE(back.size(), img.size());
        QCOMPARE(reftest::DifferingPixels(back, img), 0);
        bool ok = false;
        QCOMPARE(QString::fromStdString(reftest::DecodePdf417(back, &ok)), QStringLiteral("ABACAD"));
        QVERIFY(ok);

        QVERIFY(capture::LoadBmp(QByteArray("not a picture")).isNull());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, capture::SaveMonoBmp(QImage()));
    }
};

QTEST_MAIN(TestRender)
#include "render_test.moc"
