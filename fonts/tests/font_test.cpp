// The generated "Code PDF417" font through Qt's own text stack: family name, metrics on whole
// pixels at the size the program draws with, each character's modules, and the "++" ligature.

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <QtTest>
#include <vector>

#ifdef HAVE_GLYPHCODER_ENCODER
#include "encoder/modules.h"
#endif
#include "refsymbol.h"

namespace {

// 1 = bar. The characters' meaning, written out here independently of the generator.
using reftest::Widths;

std::vector<int> Modules(const QString& s)
{
    if (s == QLatin1String("+")) return Widths({8, 1, 1, 1, 1, 1, 1, 2});
    if (s == QLatin1String("-")) return Widths({6, 1, 1, 3, 1, 1, 1, 2, 1});
    if (s == QLatin1String("*")) return {0, 1};
    if (s == QLatin1String("++")) {  // the ligature: a quiet zone, then one start pattern
        std::vector<int> m(16, 0);
        const auto start = Modules(QStringLiteral("+"));
        m.insert(m.end(), start.begin(), start.end());
        return m;
    }
    const char16_t c = s.at(0).unicode();
    const int v = c <= u'F' ? c - u'A' : c - u'a' + 6;
    std::vector<int> m;
    for (int bit = 4; bit >= 0; --bit) m.push_back((v >> bit) & 1);
    return m;
}

QString Letters() { return QStringLiteral("ABCDEFabcdefghijklmnopqrstuvwxyz"); }

// A 96-dpi picture, as the program's symbol pictures are at the usual screen resolution.
QImage Canvas(int width, int height)
{
    QImage img(width, height, QImage::Format_RGB32);
    img.setDotsPerMeterX(3780);
    img.setDotsPerMeterY(3780);
    img.fill(Qt::white);
    return img;
}

}  // namespace

class TestFont : public QObject {
    Q_OBJECT

    QFont font_;

private slots:
    void initTestCase()
    {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(BARLOG_FONT_FILE));
        QVERIFY2(id >= 0, BARLOG_FONT_FILE);
        QCOMPARE(QFontDatabase::applicationFontFamilies(id), QStringList{"Code PDF417"});
        font_ = QFont(QStringLiteral("Code PDF417"));
        font_.setPointSize(18);
        font_.setStyleStrategy(QFont::NoAntialias);
        QCOMPARE(QFontInfo(font_).family(), QStringLiteral("Code PDF417"));
    }

    // 18 pt at 96 dpi is 24 px per em: the cell is the em, split 20 + 4, no line gap.
    void metricsAreWholePixels()
    {
        QImage img = Canvas(8, 8);
        const QFontMetrics fm(font_, &img);
        QCOMPARE(fm.ascent(), 20);
        QCOMPARE(fm.descent(), 4);
        QCOMPARE(fm.height(), 24);
        QCOMPARE(fm.leading(), 0);
    }

    // A module is 2 px: advances are the characters' module counts times two.
    void advancesAreModuleCounts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pixels");
        QTest::newRow("+") << "+" << 32;
        QTest::newRow("*") << "*" << 4;
        QTest::newRow("-") << "-" << 34;
        for (QChar c : Letters()) QTest::newRow(qPrintable(QString(c))) << QString(c) << 10;
        QTest::newRow("++ keeps two starts' width") << "++" << 64;
        // "+" in front of a 5-column row: 16 + 17 * 5 + 69 = 170 modules.
        QTest::newRow("drawn row") << "++*urA*uls*xfs*ypy*unk*Blm*xdw*-" << 340;
    }
    void advancesAreModuleCounts()
    {
        QFETCH(QString, text);
        QFETCH(int, pixels);
        QImage img = Canvas(8, 8);
        QCOMPARE(QFontMetrics(font_, &img).horizontalAdvance(text), pixels);
    }

    // Each character alone: its bars fill the whole 24-px cell, spaces stay white, and nothing
    // spills past its advance.
    void glyphsDrawTheirModules_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("+") << "+";
        QTest::newRow("*") << "*";
        QTest::newRow("-") << "-";
        QTest::newRow("++") << "++";
        for (QChar c : Letters()) QTest::newRow(qPrintable(QString(c))) << QString(c);
    }
    void glyphsDrawTheirModules()
    {
        QFETCH(QString, text);
        const auto modules = Modules(text);
        QImage img = Canvas(2 * static_cast<int>(modules.size()) + 8, 32);
        {
            QPainter p(&img);
            p.setFont(font_);
            p.setPen(Qt::black);
            p.drawText(QPoint(0, 4 + 20), text);  // cell from y = 4 to y = 28
        }
        for (int x = 0; x < img.width(); ++x) {
            const int m = x / 2;
            const bool bar = m < static_cast<int>(modules.size()) && modules[m];
            for (int y = 0; y < img.height(); ++y) {
                const bool inCell = y >= 4 && y < 28;
                const bool black = qGray(img.pixel(x, y)) < 128;
                if (black != (bar && inCell))
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 of \"%3\"").arg(x).arg(y).arg(text)));
            }
        }
    }

#ifdef HAVE_GLYPHCODER_ENCODER
    // The font and the encoder agree on what every character of a code string stands for.
    void glyphsAgreeWithTheEncoder()
    {
        const QString chars = QStringLiteral("+*-") + Letters();
        for (QChar c : chars) {
            const auto encoder = glyphcoder::GlyphModules(c.unicode());
            QVERIFY(encoder.has_value());
            const auto font = Modules(QString(c));
            QVERIFY2(std::equal(encoder->begin(), encoder->end(), font.begin(), font.end()), qPrintable(QString(c)));
        }
    }
#endif

    // The ligature is a shaping result, not a drawing trick: HarfBuzz turns "++" into one glyph,
    // and "+" elsewhere stays a plain start pattern.
    void plusPlusShapesToOneGlyph_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("glyphs");
        QTest::newRow("++") << "++" << 1;
        QTest::newRow("+") << "+" << 1;
        QTest::newRow("++*A") << "++*A" << 3;
        QTest::newRow("+*A") << "+*A" << 3;
        QTest::newRow("+++") << "+++" << 2;
    }
    void plusPlusShapesToOneGlyph()
    {
        QFETCH(QString, text);
        QFETCH(int, glyphs);
        QTextLayout layout(text, font_);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        int count = 0;
        for (const QGlyphRun& run : layout.glyphRuns()) count += static_cast<int>(run.glyphIndexes().size());
        QCOMPARE(count, glyphs);
    }
};

QTEST_MAIN(TestFont)
#include "font_test.moc"
