#include "report.h"

#include "test_util.h"

#include <QBuffer>
#include <QDate>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QTime>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace report {
namespace {

using test::CodeString;
using test::Texts;

// A report over an in-memory table whose "marka" answer is recorded with the row then current.
struct Fixture {
    MemoryDataSource source = test::ThreeRecords();
    DataLink link{QStringLiteral("frDBDataSet2")};
    Report report;
    std::vector<std::pair<QString, int>> asked;  // name, current row
    Fixture()
    {
        link.SetDataSet(&source);
        report.SetDataLink(&link);
        report.SetOnGetValue([this](const QString& name, QVariant& value) {
            asked.emplace_back(name, source.CurrentRow());
            if (name == u"marka") value = CodeString(source.Value(QStringLiteral("fmarka")).toString());
        });
    }
};

TEST(Prepare, EachRecordGetsTheSymbolOfItsOwnTextWithItsRowCurrent)
{
    Fixture f;
    f.report.SetTemplate(test::SymbolTemplate());
    ASSERT_FALSE(f.source.IsOpen());
    const PreparedReport out = f.report.Prepare();

    // The closed source was opened once, walked first to last, and left open.
    EXPECT_EQ(f.source.OpenCount(), 1);
    EXPECT_TRUE(f.source.IsOpen());
    ASSERT_EQ(f.asked.size(), 3u);
    for (int row = 0; row < 3; ++row) EXPECT_EQ(f.asked[size_t(row)], std::make_pair(QStringLiteral("marka"), row));

    auto source = test::ThreeRecords();
    source.Open();
    std::vector<QString> expected;
    for (int row = 0; row < 3; ++row) {
        source.SetCurrentRow(row);
        expected.push_back(source.Value("fdescr").toString() + " / " + source.Value("fshkod").toString());
        const QString code = CodeString(source.Value("fmarka").toString());
        ASSERT_FALSE(code.isEmpty());
        // Lines keep their order; the final CR LF adds no empty line.
        expected.push_back(code.trimmed().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }
    EXPECT_EQ(Texts(out), expected);

    // A second run uses the open source as it is.
    f.report.Prepare();
    EXPECT_EQ(f.source.OpenCount(), 1);
    EXPECT_EQ(f.asked.size(), 6u);
}

TEST(Prepare, SymbolLinesTouchAndTheBandStretchesToHoldThem)
{
    ASSERT_TRUE(QFontDatabase::families().contains(test::kCodeFont)) << "the barcode font is not built";
    Fixture f;
    f.report.SetTemplate(test::SymbolTemplate());
    const PreparedReport out = f.report.Prepare();
    ASSERT_EQ(out.pages.size(), 1u);
    const auto& items = out.pages[0].items;
    ASSERT_EQ(items.size(), 6u);
    const double em = 11.52 * 25.4 / 72;
    double previousBottom = 0;
    for (int row = 0; row < 3; ++row) {
        const PreparedItem& symbol = items[size_t(2 * row + 1)];
        // The font's cell is its em: ascent + descent, no line gap.
        EXPECT_NEAR(symbol.lineHeightMm, em, 1e-6);
        const auto lines = symbol.text.count(u'\n') + 1;
        EXPECT_NEAR(symbol.rect.height(), std::max(10.0, lines * em), 1e-6);
        // Each band instance starts below the previous one's stretched symbol.
        const PreparedItem& comment = items[size_t(2 * row)];
        EXPECT_GE(comment.rect.top() + 1e-9, previousBottom);
        previousBottom = symbol.rect.bottom();
    }
}

TEST(Prepare, VariablesReachTheProgramByExactNameAndUnansweredOnesPrintNothing)
{
    Fixture f;
    ReportTemplate tpl;
    ReportObject text;
    text.rect = QRectF(0, 0, 100, 5);
    text.text = QStringLiteral("<[Marka]|[marka ]|[FDESCR]|[nosuch]>");
    tpl.EnsureBand(BandKind::MasterData).objects.push_back(text);
    f.report.SetTemplate(tpl);
    const PreparedReport out = f.report.Prepare();
    // "Marka" is asked as written (the program does not answer it); fields are not asked at all.
    std::vector<std::pair<QString, int>> expected;
    for (int row = 0; row < 3; ++row) {
        expected.emplace_back("Marka", row);
        expected.emplace_back("marka", row);
        expected.emplace_back("nosuch", row);
    }
    EXPECT_EQ(f.asked, expected);
    const auto texts = Texts(out);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_TRUE(texts[0].startsWith("<|+*")) << texts[0].toStdString();
    EXPECT_TRUE(texts[2].endsWith("|Сканер В|>"));
}

TEST(Prepare, TemplateWithoutVariablesNeverCallsTheProgram)
{
    Fixture f;
    ReportTemplate tpl;
    ReportObject text;
    text.rect = QRectF(0, 0, 100, 5);
    text.text = QStringLiteral("[fid] [FSHKOD] [PAGE]/[PAGES] [LINE]");
    tpl.EnsureBand(BandKind::MasterData).objects.push_back(text);
    f.report.SetTemplate(tpl);
    const auto texts = Texts(f.report.Prepare());
    EXPECT_TRUE(f.asked.empty());
    EXPECT_EQ(texts, (std::vector<QString>{"1 4601234567890 1/1 1", "2 2000000000015 1/1 2", "3 12345670 1/1 3"}));
}

TEST(Prepare, PagesBreakBetweenRecordsWithHeaderAndFooterOnEveryPage)
{
    std::vector<std::vector<QVariant>> rows;
    for (int i = 0; i < 100; ++i) rows.push_back({i + 1, QStringLiteral("text %1").arg(i + 1)});
    MemoryDataSource source({"FID", "FMARKA"}, rows);
    DataLink link(QStringLiteral("frDBDataSet1"));
    link.SetDataSet(&source);
    Report report;
    report.SetDataLink(&link);
    ReportTemplate tpl;  // A4, 10 mm margins: a 277 mm body
    test::AddTextBand(tpl, BandKind::ReportTitle, 20, QStringLiteral("Title [DATE]"));
    test::AddTextBand(tpl, BandKind::PageHeader, 10, QStringLiteral("Header [PAGE]"));
    test::AddTextBand(tpl, BandKind::MasterData, 10, QStringLiteral("Row [FID]"));
    test::AddTextBand(tpl, BandKind::PageFooter, 7, QStringLiteral("Page [PAGE] of [PAGES]"));
    tpl.FindBand(BandKind::MasterData)->dataLink = QStringLiteral("FRDBDATASET1");  // any letter case
    report.SetTemplate(tpl);

    int progressCalls = 0;
    const PreparedReport out = report.Prepare([&](int done, int total) {
        EXPECT_EQ(total, 100);
        EXPECT_EQ(done, ++progressCalls);
        return true;
    });
    EXPECT_EQ(progressCalls, 100);
    // Page 1: 277 - 20 title - 10 header - 7 footer = 240 mm = 24 rows; later pages 26 rows.
    ASSERT_EQ(out.pages.size(), 4u);
    const int expectedRows[] = {24, 26, 26, 24};
    int row = 0;
    for (size_t p = 0; p < out.pages.size(); ++p) {
        SCOPED_TRACE(p);
        const auto& items = out.pages[p].items;
        EXPECT_EQ(items[p == 0 ? 1 : 0].text, QStringLiteral("Header %1").arg(p + 1));
        EXPECT_EQ(items.back().text, QStringLiteral("Page %1 of 4").arg(p + 1));
        EXPECT_DOUBLE_EQ(items.back().rect.top(), 297 - 10 - 7);
        int rowsHere = 0;
        for (const auto& item : items) {
            if (!item.text.startsWith(u"Row ")) continue;
            EXPECT_EQ(item.text, QStringLiteral("Row %1").arg(++row));
            EXPECT_LE(item.rect.bottom(), 297 - 10 - 7 + 1e-9);
            ++rowsHere;
        }
        EXPECT_EQ(rowsHere, expectedRows[p]);
    }
    // The title opens the first page, above its header.
    EXPECT_EQ(out.pages[0].items[0].text, "Title " + QDate::currentDate().toString("dd.MM.yyyy"));
    EXPECT_DOUBLE_EQ(out.pages[0].items[1].rect.top(), 30);
}

QByteArray PngBytes(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// A picture of dots at a known resolution, as PNG bytes.
QByteArray Dots(int width, int height, double dpi)
{
    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(0);
    image.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    return PngBytes(image);
}

TEST(Prepare, AnActualSizePictureKeepsItsOwnSizeOnItsDotGridAndGrowsItsBand)
{
    // 300 x 120 dots at 600 dpi: 12.7 x 5.08 mm, taller than the 3 mm band it sits in. The
    // second row's picture is 7 000 dots tall, more than a page: it shrinks whole.
    MemoryDataSource source({"PIC"}, {{Dots(300, 120, 600)}, {Dots(300, 120, 600)}, {Dots(10, 7000, 600)}});
    DataLink link;
    link.SetDataSet(&source);
    Report report;
    report.SetDataLink(&link);
    ReportTemplate tpl;  // A4, 10 mm margins
    Band& band = tpl.EnsureBand(BandKind::MasterData);
    band.heightMm = 3;
    ReportObject own;
    own.kind = ObjectKind::Picture;
    own.field = QStringLiteral("PIC");
    own.rect = QRectF(1.01, 0.49, 50, 2);
    own.actualSize = true;
    ReportObject fitted = own;
    fitted.actualSize = false;
    fitted.rect = QRectF(100, 0, 50, 2);
    band.objects = {own, fitted};
    report.SetTemplate(tpl);
    const PreparedReport out = report.Prepare();
    ASSERT_EQ(out.pages.size(), 2u);
    const auto& items = out.pages[0].items;
    ASSERT_EQ(items.size(), 4u);
    const double dotsPerMm = std::lround(600 / 0.0254) / 1000.0;
    for (const PreparedItem* picture : {&items[0], &items[2]}) {
        EXPECT_NEAR(picture->rect.width(), 300 / dotsPerMm, 1e-9);
        EXPECT_NEAR(picture->rect.height(), 120 / dotsPerMm, 1e-9);
        // Its corner lies on a whole dot of the page, within half a dot of where the object puts it.
        for (double edge : {picture->rect.left(), picture->rect.top()})
            EXPECT_NEAR(edge * dotsPerMm, std::round(edge * dotsPerMm), 1e-6);
        EXPECT_NEAR(picture->rect.left(), 10 + 1.01, 0.5 / dotsPerMm);
    }
    EXPECT_NEAR(items[0].rect.top(), 10 + 0.49, 0.5 / dotsPerMm);
    // The band grew to the picture's bottom: the next band starts there, its picture 0.49 mm lower.
    EXPECT_NEAR(items[2].rect.top() - 0.49, items[0].rect.bottom(), 1.0 / dotsPerMm);
    // A picture without the attribute still fits its object.
    EXPECT_EQ(items[1].rect, QRectF(110, 10, 50, 2));
    // Too tall for a page: as tall as the page's body below the object's top, width in proportion.
    const PreparedItem& tall = out.pages[1].items[0];
    EXPECT_NEAR(tall.rect.height(), 277 - 0.49, 1e-6);
    EXPECT_NEAR(tall.rect.width() / tall.rect.height(), 10.0 / 7000.0, 1e-9);
}

TEST(Prepare, StoppingFromTheProgressHandlerEndsWithThePagesSoFar)
{
    Fixture f;
    f.report.SetTemplate(test::SymbolTemplate());
    const PreparedReport out = f.report.Prepare([](int done, int) { return done < 2; });
    EXPECT_EQ(f.asked.size(), 2u);
    EXPECT_EQ(Texts(out).size(), 4u);
}

TEST(Prepare, EmptyTemplateGivesNoPagesAndLeavesTheSourceAlone)
{
    Fixture f;
    f.report.LoadFromFile(QStringLiteral("/nonexistent/template2.lrf"));
    EXPECT_TRUE(f.report.Template().IsEmpty());
    EXPECT_TRUE(f.report.Prepare().IsEmpty());
    EXPECT_FALSE(f.source.IsOpen());
}

TEST(Prepare, DataErrorsReachTheCaller)
{
    struct FailingSource : MemoryDataSource {
        FailingSource() : MemoryDataSource({}, {}) {}
        void Open() override { throw std::runtime_error("connection refused"); }
    } failing;
    DataLink link(QStringLiteral("frDBDataSet1"));
    Report report;
    report.SetTemplate(test::SymbolTemplate());
    // No data set bound to the link.
    report.SetDataLink(&link);
    EXPECT_THROW(report.Prepare(), std::runtime_error);
    link.SetDataSet(&failing);
    EXPECT_THROW(report.Prepare(), std::runtime_error);
    // A master band naming a link the report does not know.
    report.Template().FindBand(BandKind::MasterData)->dataLink = QStringLiteral("frDBDataSet9");
    try {
        report.Prepare();
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Report data link \"frDBDataSet9\" is not known");
    }
}

TEST(FormatValue, PrintsValuesAsAReportShowsThem)
{
    EXPECT_EQ(FormatValue(QDate(2026, 12, 5)), "05.12.2026");
    EXPECT_EQ(FormatValue(QTime(7, 5, 9)), "07:05:09");
    EXPECT_EQ(FormatValue(QDateTime(QDate(2026, 12, 5), QTime(23, 55, 15))), "05.12.2026 23:55:15");
    EXPECT_EQ(FormatValue(QDateTime(QDate(7, 1, 31), QTime(0, 0))), "31.01.0007 00:00:00");
    EXPECT_EQ(FormatValue(QDateTime(QDate(2026, 12, 5), QTime(23, 55, 15, 999))), "05.12.2026 23:55:15");
    // Years a four-digit field cannot hold, and invalid values, print as Qt's formats do.
    for (const QDate& d : {QDate(12026, 3, 4), QDate(-44, 3, 15), QDate()})
        EXPECT_EQ(FormatValue(d), d.toString(u"dd.MM.yyyy"));
    EXPECT_EQ(FormatValue(QTime(25, 0)), "");
    EXPECT_EQ(FormatValue(QStringLiteral("  padded CHAR      ")), "  padded CHAR");
    EXPECT_EQ(FormatValue(2461379.5), "2461379.5");
    EXPECT_EQ(FormatValue(QVariant()), "");
    EXPECT_EQ(FormatValue(QByteArray("BM....")), "");
    EXPECT_EQ(FormatValue(qlonglong(42)), "42");
}

}  // namespace
}  // namespace report

namespace report {
namespace {

TEST(Prepare, WrappedTextBreaksAtBlanksOrInsideOverlongWordsAndStretches)
{
    MemoryDataSource source({"t"}, {{QStringLiteral("alpha beta gamma delta epsilon ") + QString(60, u'x')}});
    DataLink link;
    link.SetDataSet(&source);
    Report report;
    report.SetDataLink(&link);
    ReportTemplate tpl;
    Band& band = tpl.EnsureBand(BandKind::MasterData);
    band.heightMm = 5;
    ReportObject o;
    o.rect = QRectF(0, 0, 30, 5);
    o.text = QStringLiteral("[t]");
    o.fontSize = 10;
    o.wordWrap = true;
    o.stretch = true;
    band.objects.push_back(o);
    report.SetTemplate(tpl);
    const PreparedReport out = report.Prepare();
    ASSERT_EQ(out.pages.size(), 1u);
    const PreparedItem& item = out.pages[0].items.at(0);
    const QStringList lines = item.text.split(u'\n');
    ASSERT_GE(lines.size(), 4);
    QFont font(o.fontName);
    font.setPixelSize(1000);
    const QFontMetricsF fm(font);
    const double limit = 30 / (10 * 25.4 / 72) * 1000;
    for (const QString& line : lines) {
        EXPECT_LE(fm.horizontalAdvance(line), limit + 1) << line.toStdString();
        EXPECT_FALSE(line.endsWith(u' '));
    }
    EXPECT_EQ(lines.front(), "alpha beta");  // whole words while they fit
    EXPECT_EQ(QString(lines.join(QString())).remove(u' '), source.Value("t").toString().remove(u' '));
    EXPECT_NEAR(item.rect.height(), lines.size() * item.lineHeightMm, 1e-9);
}

// A PNG of width x height pixels.
QByteArray Png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return PngBytes(image);
}

// The summary follows the last record once, on its page or, when it does not fit there, on a new
// one; its pictures come from the program when the data link has no such field, and a stretching
// picture takes its height from its width (none without a picture, never more than a page).
TEST(Prepare, SummaryFollowsTheLastRecordWithItsPictures)
{
    struct Case {
        int records;
        QByteArray chart;
        size_t pages;
        double chartHeight;  // -1: no picture printed
        const char* why;
    };
    const Case cases[] = {
        {3, Png(400, 200), 1, 90, "fits under three records: half as tall as wide"},
        {24, Png(400, 200), 2, 90, "24 records fill the first page: the summary opens the next"},
        {3, Png(100, 1000), 2, 260 - 8, "taller than a page: shrinks to a page of its own (260 mm under the header)"},
        {3, QByteArray(), 1, -1, "no picture: the band keeps its own height"},
        {0, Png(400, 200), 1, 90, "no record at all"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<std::vector<QVariant>> rows;
        for (int i = 0; i < c.records; ++i) rows.push_back({i + 1, Png(10, 10)});
        MemoryDataSource source({"FID", "FMARKA_IMAGE"}, rows);
        DataLink link(QStringLiteral("frDBDataSet1"));
        link.SetDataSet(&source);
        Report report;
        report.SetDataLink(&link);
        QStringList asked;
        report.SetOnGetValue([&](const QString& name, QVariant& value) {
            asked << name;
            if (name == u"CHARTS") value = c.chart;
        });
        ReportTemplate tpl;  // A4, 10 mm margins: a 277 mm body
        test::AddTextBand(tpl, BandKind::PageHeader, 10, QStringLiteral("Header"));
        test::AddTextBand(tpl, BandKind::MasterData, 10, QStringLiteral("Row [FID]"));
        test::AddTextBand(tpl, BandKind::ReportSummary, 8, QStringLiteral("Summary after [FID]"));
        test::AddTextBand(tpl, BandKind::PageFooter, 7, QStringLiteral("Footer"));
        ReportObject chart;
        chart.kind = ObjectKind::Picture;
        chart.rect = QRectF(0, 8, 180, 0);
        chart.field = QStringLiteral("CHARTS");
        chart.stretch = true;
        tpl.FindBand(BandKind::ReportSummary)->objects.push_back(chart);
        // A record's own picture is its field's, never asked of the program.
        ReportObject image = chart;
        image.rect = QRectF(100, 0, 10, 10);
        image.field = QStringLiteral("fmarka_image");
        image.stretch = false;
        tpl.FindBand(BandKind::MasterData)->objects.push_back(image);
        report.SetTemplate(tpl);

        const PreparedReport out = report.Prepare();
        ASSERT_EQ(out.pages.size(), c.pages);
        EXPECT_EQ(asked, QStringList{QStringLiteral("CHARTS")});
        const auto& items = out.pages.back().items;
        const auto summary = std::find_if(items.begin(), items.end(),
                                          [](const PreparedItem& i) { return i.text.startsWith(u"Summary"); });
        ASSERT_NE(summary, items.end());
        // The band sees the last record, after every record's band.
        EXPECT_EQ(summary->text,
                  c.records > 0 ? QStringLiteral("Summary after %1").arg(c.records) : QStringLiteral("Summary after "));
        for (const PreparedItem& i : items)
            if (i.text.startsWith(u"Row ")) EXPECT_LT(i.rect.top(), summary->rect.top());
        const double top = c.pages > 1 ? 20 : 20 + 10 * c.records;  // under the header and the records
        EXPECT_DOUBLE_EQ(summary->rect.top(), top);
        const auto picture = std::find_if(items.begin(), items.end(), [&](const PreparedItem& i) {
            return i.kind == PreparedItem::Kind::Picture && i.picture == c.chart;
        });
        if (c.chartHeight < 0) {
            EXPECT_EQ(picture, items.end());
            continue;
        }
        ASSERT_NE(picture, items.end());
        EXPECT_NEAR(picture->rect.top(), top + 8, 1e-9);
        EXPECT_NEAR(picture->rect.height(), c.chartHeight, 1e-9);
        // Nothing runs into the footer.
        EXPECT_LE(picture->rect.bottom(), 297 - 10 - 7 + 1e-9);
    }
}

}  // namespace
}  // namespace report
