#include "linebreaker.h"
#include "test_util.h"
#include "report.h"
#include "textparts.h"

#include <QFont>
#include <QRandomGenerator>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace report {
namespace {

QFont MeasuringFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(1000);
    return font;
}

TEST(TextParts, SplitsLiteralsFromNamesAndKnowsTheBuiltIns)
{
    using K = TextPart::Kind;
    const struct {
        QString text;
        std::vector<TextPart> parts;
    } cases[] = {
        {"", {}},
        {"plain", {{K::Literal, "plain"}}},
        {"№ [LINE]", {{K::Literal, "№ "}, {K::Line, {}}}},
        // Built-ins in any letter case; other names trimmed, their case kept for the program.
        {"[page]/[Pages] [ marka ]",
         {{K::Page, {}}, {K::Literal, "/"}, {K::Pages, {}}, {K::Literal, " "}, {K::Name, "marka"}}},
        {"[DATE][TIME]", {{K::Date, {}}, {K::Time, {}}}},
        // A "[" without a "]" after it is literal to the end; a second "[" inside a name is part of it.
        {"a [b", {{K::Literal, "a [b"}}},
        {"x [a[b] y [c", {{K::Literal, "x "}, {K::Name, "a[b"}, {K::Literal, " y [c"}}},
        {"[]", {{K::Name, ""}}},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseTextParts(c.text), c.parts) << c.text.toStdString();
}

TEST(LineBreaker, SimpleTextIsWhatShapingCannotChange)
{
    EXPECT_TRUE(LineBreaker::Simple(u"Накладная — № 12, «Сканер» €5 ±1 → ok"));
    for (const char16_t* text :
         {u"a\tb", u"e\u0301", u"\u05D0\u05D1", u"\u0627\u0644", u"x\u00ADy", u"\U0001F600", u"a\u200Bb"})
        EXPECT_FALSE(LineBreaker::Simple(text)) << QString::fromUtf16(text).toStdString();
}

// Random lines of words of random length (some wider than a line), with punctuation that allows
// breaks of its own, each wrapped at a random width: no text is lost or reordered, a line holds only
// what fits (or a single character), and a line ends only where the next word (or, inside a word
// wider than a line, the next character) would not have fit. Widths are the breaker's own: pages
// draw each character at that advance.
TEST(LineBreaker, WrapsGreedilyAtWordsAndInsideOverlongOnes)
{
    LineBreaker breaker(MeasuringFont());
    QRandomGenerator rng(23);
    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCXYZабвгдежзЖЩЮ0123456789.,;-/");
    for (int round = 0; round < 300; ++round) {
        QString line;
        const int words = rng.bounded(1, 20);
        for (int w = 0; w < words; ++w) {
            if (w > 0) line += QString(rng.bounded(1, 3), u' ');
            const int length = rng.bounded(20) == 0 ? rng.bounded(30, 120) : rng.bounded(1, 12);
            for (int i = 0; i < length; ++i) line += letters[rng.bounded(int(letters.size()))];
        }
        const double width = rng.bounded(2000, 40000);
        QStringList lines;
        breaker.Wrap(line, width, lines);
        ASSERT_FALSE(lines.isEmpty());
        ASSERT_EQ(lines.join(QString()), line);
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, line);
        qsizetype at = 0;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QString shown = lines[i];
            while (shown.size() > 1 && shown.endsWith(u' ')) shown.chop(1);
            EXPECT_TRUE(breaker.Width(shown) <= width || shown.size() == 1) << lines[i].toStdString();
            at += lines[i].size();
            if (i + 1 == lines.size()) break;
            breaks.setPosition(at);
            qsizetype next = at + 1;
            if (breaks.isAtBoundary()) {
                next = breaks.toNextBoundary();
                while (next > at + 1 && line[next - 1] == u' ') --next;
            }
            EXPECT_GT(breaker.Width(lines[i] + line.mid(at, next - at)), width)
                << lines[i].toStdString() << " | " << lines[i + 1].toStdString();
        }
    }
}

TEST(LineBreaker, AgreesWithQtOnOrdinaryText)
{
    LineBreaker breaker(MeasuringFont());
    const QString line = QStringLiteral(
        "Коллекция 2D-штрихкодов PDF417: маркировка 0104601234567890215abcDEF; партия 17/12 — склад №3, "
        "a very_long_identifier_without_any_blanks_that_is_wider_than_the_line_itself_by_far and the rest.");
    for (double width : {8000.0, 15000.0, 30000.0, 60000.0}) {
        QStringList ours;
        breaker.Wrap(line, width, ours);
        QTextLayout layout(line, MeasuringFont());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        QStringList qt;
        layout.beginLayout();
        for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
            l.setLineWidth(width);
            qt.append(line.mid(l.textStart(), l.textLength()));
        }
        layout.endLayout();
        EXPECT_EQ(ours, qt) << width;
    }
}

TEST(LineBreaker, TextThatNeedsShapingIsLaidOutByQtPieceByPiece)
{
    LineBreaker breaker(MeasuringFont());
    // Hebrew with a tab: Qt's layout; longer than one piece, no blank anywhere.
    const QString line = QString(9000, QChar(0x05D0)) + u'\t' + QStringLiteral("end");
    QStringList lines;
    breaker.Wrap(line, 50000, lines);
    EXPECT_GT(lines.size(), 100);
    EXPECT_EQ(lines.join(QString()), line);
}

}  // namespace
}  // namespace report

namespace report {
namespace {

// Line ends of every kind in a stretching text: the lines printed and the height they take.
TEST(Prepare, TextLinesEndAtCrLfOrCrLfAndALastLineEndAddsNoLine)
{
    const struct {
        QString text;
        QString printed;
        int lines;
    } cases[] = {
        {"", "", 0},
        {"one", "one", 1},
        {"a\r\n", "a", 1},
        {"a\r\n\r\n", "a\n", 2},  // the second line end closes an empty line
        {"\n", "", 1},
        {"a\rb\nc\r\n", "a\nb\nc", 3},
        {"a\n\nb", "a\n\nb", 3},
        {"a\r\rb", "a\n\nb", 3},  // CR CR is two line ends, not one
    };
    for (const auto& c : cases) {
        ReportTemplate tpl;
        Band& band = tpl.EnsureBand(BandKind::ReportTitle);
        ReportObject o;
        o.rect = QRectF(0, 0, 50, 0.1);
        o.text = c.text;
        o.stretch = true;
        band.objects.push_back(o);
        Report report;
        report.SetTemplate(tpl);
        const PreparedReport out = report.Prepare();
        ASSERT_EQ(out.pages.size(), 1u);
        const PreparedItem& item = out.pages[0].items.at(0);
        EXPECT_EQ(item.text, c.printed) << c.text.toStdString();
        EXPECT_NEAR(item.rect.height(), c.lines ? c.lines * item.lineHeightMm : 0.1, 1e-9) << c.text.toStdString();
    }
}

}  // namespace
}  // namespace report

namespace report {
namespace {

// Records keep their order and a symbol is never split, so a page ends only where the next
// record's band, stretched to its symbol, no longer fits: the page count follows from the band
// heights alone (filling each page as far as it goes is the fewest pages any such layout needs),
// and a tall symbol shares its page with whatever fits beside it.
TEST(Layout, TallSymbolsSharePagesWhereverTheirBandFits)
{
    QRandomGenerator rng(7);
    std::vector<std::vector<QVariant>> rows;
    for (int i = 0; i < 200; ++i) {
        // 20 to 300 letters, Cyrillic ones in byte compaction: symbols of 5 to 80 rows.
        const int length = 20 + int(rng.bounded(281));
        QString text;
        for (int k = 0; k < length; ++k) text += QChar(u'а' + rng.bounded(32));
        rows.push_back({text});
    }
    MemoryDataSource source({"fmarka"}, rows);
    DataLink link;
    link.SetDataSet(&source);
    Report report;
    report.SetDataLink(&link);
    report.SetOnGetValue([&](const QString& name, QVariant& value) {
        if (name == u"marka") value = test::CodeString(source.Value("fmarka").toString());
    });
    ReportTemplate tpl;
    Band& band = tpl.EnsureBand(BandKind::MasterData);
    band.heightMm = 10;
    ReportObject symbol;
    symbol.rect = QRectF(0, 2, 62, 8);
    symbol.fontName = test::kCodeFont;
    symbol.fontSize = 11.52;
    symbol.stretch = true;
    symbol.text = QStringLiteral("[marka]");
    band.objects.push_back(symbol);
    report.SetTemplate(tpl);
    const PreparedReport prepared = report.Prepare();

    const double room = tpl.page.BodyRectMm().height();
    std::vector<double> heights;
    std::vector<int> pageOf;
    bool tallShared = false;
    for (int p = 0; p < prepared.PageCount(); ++p) {
        const PreparedPage page = prepared.Page(p);
        for (const PreparedItem& item : page.items) {
            heights.push_back(std::max(band.heightMm, 2 + item.rect.height()));
            pageOf.push_back(p);
        }
        if (page.items.size() > 1)
            for (const PreparedItem& item : page.items) tallShared |= item.rect.height() > room / 2;
    }
    ASSERT_EQ(heights.size(), rows.size());
    int page = 0;
    double y = 0;
    for (size_t i = 0; i < heights.size(); ++i) {
        if (y > 0 && y + heights[i] > room + 1e-6) {
            ++page;
            y = 0;
        }
        EXPECT_EQ(pageOf[i], page) << "record " << i + 1;
        y += heights[i];
    }
    EXPECT_EQ(prepared.PageCount(), page + 1);
    EXPECT_TRUE(tallShared);
}

}  // namespace
}  // namespace report
