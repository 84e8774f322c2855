#include "pagerender.h"
#include "report.h"

#include "test_util.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

namespace report {
namespace {

std::vector<QString> RecordTexts()
{
    auto source = test::ThreeRecords();
    source.Open();
    std::vector<QString> texts;
    for (int row = 0; row < source.RowCount(); ++row) {
        source.SetCurrentRow(row);
        texts.push_back(source.Value("fmarka").toString());
    }
    std::sort(texts.begin(), texts.end());
    return texts;
}

PreparedReport SymbolReport()
{
    static MemoryDataSource source = test::ThreeRecords();
    static DataLink link;
    link.SetDataSet(&source);
    Report report;
    report.SetDataLink(&link);
    report.SetOnGetValue([](const QString& name, QVariant& value) {
        if (name == u"marka") value = test::CodeString(source.Value("FMARKA").toString());
    });
    report.SetTemplate(test::SymbolTemplate());
    return report.Prepare();
}

TEST(Render, PdfPrintedAt300DpiScansBackToEveryRecordsText)
{
    ASSERT_TRUE(QFontDatabase::families().contains(test::kCodeFont)) << "the barcode font is not built";
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    ASSERT_FALSE(pdftoppm.isEmpty()) << "poppler-utils is not installed";
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    const PreparedReport prepared = SymbolReport();
    ASSERT_EQ(prepared.pages.size(), 1u);
    ExportPdf(prepared, pdf);

    QProcess raster;
    raster.start(pdftoppm, {"-r", "300", "-gray", "-png", pdf, dir.filePath(QStringLiteral("page"))});
    ASSERT_TRUE(raster.waitForFinished(120000));
    ASSERT_EQ(raster.exitCode(), 0) << raster.readAllStandardError().toStdString();
    const QStringList pages = QDir(dir.path()).entryList({QStringLiteral("page*.png")});
    ASSERT_EQ(pages.size(), 1);
    const QImage page(dir.filePath(pages.front()));
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(page.width(), 2480);  // A4 at 300 dpi

    auto decoded = test::DecodeAll(page);
    std::sort(decoded.begin(), decoded.end());
    EXPECT_EQ(decoded, RecordTexts());
}

TEST(Render, PageImageScansAndEmbedsNoDeviceScale)
{
    const PreparedReport prepared = SymbolReport();
    const QImage at300 = RenderPageImage(prepared.pages[0], 300);
    EXPECT_EQ(at300.size(), QSize(2481, 3508));
    auto decoded = test::DecodeAll(at300);
    std::sort(decoded.begin(), decoded.end());
    EXPECT_EQ(decoded, RecordTexts());

    // The same page at another resolution is the same drawing scaled: the first symbol's top-left
    // bar starts at the same place in millimetres.
    auto firstDark = [](const QImage& img) {
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) < 128) return QPointF(x, y) / (img.width() / 210.0);
        return QPointF(-1, -1);
    };
    const QPointF a = firstDark(RenderPageImage(prepared.pages[0], 150));
    const QPointF b = firstDark(at300);
    EXPECT_NEAR(a.x(), b.x(), 0.3);
    EXPECT_NEAR(a.y(), b.y(), 0.3);
}

// At 100 % on a 96 dpi screen the rows of a symbol meet at fractions of a pixel. The start
// pattern's wide bar runs down every row at the same place: in its middle column no pixel from the
// first row to the last may be lighter than dark grey, as a seam between two rows would be.
TEST(Render, SymbolRowsMeetWithoutLightSeamsOnScreen)
{
    const PreparedReport prepared = SymbolReport();
    const PreparedPage& page = prepared.pages[0];
    for (const double dpi : {96.0, 120.0}) {
        const QImage image = RenderPageImage(page, dpi).convertToFormat(QImage::Format_Grayscale8);
        const double pxPerMm = dpi / 25.4;
        int symbols = 0;
        for (const PreparedItem& item : page.items) {
            if (item.kind != PreparedItem::Kind::Text || item.fontName != test::kCodeFont || item.text.isEmpty())
                continue;
            ++symbols;
            const int rows = int(item.text.count(u'\n')) + (item.text.endsWith(u'\n') ? 0 : 1);
            const int top = int(std::ceil(item.rect.top() * pxPerMm)) + 1;
            const int bottom = int(std::floor((item.rect.top() + rows * item.lineHeightMm) * pxPerMm)) - 2;
            ASSERT_GT(bottom - top, 10);
            // The darkest column within the first two millimetres holds the start bar.
            int best = 255;
            for (int x = int(item.rect.left() * pxPerMm); x < int((item.rect.left() + 2) * pxPerMm); ++x) {
                int lightest = 0;
                for (int y = top; y <= bottom; ++y) lightest = std::max(lightest, int(qGray(image.pixel(x, y))));
                best = std::min(best, lightest);
            }
            EXPECT_LT(best, 64) << "a light seam between rows at " << dpi << " dpi";
        }
        EXPECT_GT(symbols, 0);
    }
}

QByteArray ImageFile(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A 100 x 50 mm page with a line, a framed right-aligned text and pictures: an RGB one, a
// black-and-white one (as captures store symbols) and one half transparent.
PreparedPage PageOfEveryKind()
{
    PreparedPage page;
    page.sizeMm = QSizeF(100, 50);
    PreparedItem line;
    line.kind = PreparedItem::Kind::Line;
    line.rect = QRectF(10, 40, 80, 0);
    line.lineWidthMm = 1;
    page.items.push_back(line);
    QImage red(20, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    PreparedItem picture;
    picture.kind = PreparedItem::Kind::Picture;
    picture.rect = QRectF(10, 5, 20, 20);  // kept in aspect: 20 x 10 mm, centred at y 10..20
    picture.picture = ImageFile(red, "BMP");
    page.items.push_back(picture);
    // White is the first colour of the table: the bits say which colour, not black or white.
    QImage mono(20, 10, QImage::Format_Mono);
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    mono.fill(0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) mono.setPixel(x, y, 1);
    picture.rect = QRectF(10, 27, 20, 10);
    picture.picture = ImageFile(mono, "BMP");
    page.items.push_back(picture);
    QImage half(10, 10, QImage::Format_ARGB32);
    half.fill(Qt::transparent);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 5; ++x) half.setPixel(x, y, qRgb(0, 0, 255));
    picture.rect = QRectF(35, 27, 10, 10);
    picture.picture = ImageFile(half, "PNG");
    page.items.push_back(picture);
    PreparedItem text;
    text.rect = QRectF(50, 5, 40, 10);
    text.text = QStringLiteral("IIII");
    text.fontName = QStringLiteral("DejaVu Sans");
    text.fontSize = 20;
    text.alignment = 2;  // right
    text.frame = true;
    text.lineHeightMm = 8;
    text.ascentMm = 6;
    page.items.push_back(text);
    return page;
}

// The page of PageOfEveryKind at 10 pixels a millimetre.
void ExpectEveryKindWhereLaidOut(const QImage& img)
{
    auto at = [&](double xMm, double yMm) { return img.pixelColor(int(xMm * 10), int(yMm * 10)); };
    EXPECT_LT(at(50, 40).lightness(), 60);   // the line
    EXPECT_GT(at(50, 42).lightness(), 200);  // 1 mm wide only
    EXPECT_EQ(at(20, 15).red(), 255);        // picture, centred and kept in aspect
    EXPECT_EQ(at(20, 15).green(), 0);
    EXPECT_GT(at(20, 8).lightness(), 200);
    EXPECT_LT(at(13, 32).lightness(), 30);   // the black half of the black-and-white picture
    EXPECT_GT(at(27, 32).lightness(), 225);  // and its white half
    EXPECT_EQ(at(37, 32).blue(), 255);       // the opaque half
    EXPECT_LT(at(37, 32).red(), 30);
    EXPECT_GT(at(43, 32).lightness(), 225);  // the page through the transparent half
    EXPECT_LT(at(50, 10).lightness(), 100);  // frame's left edge
    // Right-aligned text: ink near the right edge, none at the left.
    int inkRight = 0, inkLeft = 0;
    for (int y = 60; y < 120; ++y) {
        for (int x = 805; x < 895; ++x) inkRight += qGray(img.pixel(x, y)) < 128;
        for (int x = 505; x < 700; ++x) inkLeft += qGray(img.pixel(x, y)) < 128;
    }
    EXPECT_GT(inkRight, 100);
    EXPECT_EQ(inkLeft, 0);
}

TEST(Render, LinesFramesPicturesAndAlignmentLandWhereLaidOut)
{
    ExpectEveryKindWhereLaidOut(RenderPageImage(PageOfEveryKind(), 254));  // 10 px per mm
}

TEST(Render, LinesFramesPicturesAndAlignmentLandWhereLaidOutInThePdf)
{
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    ASSERT_FALSE(pdftoppm.isEmpty()) << "poppler-utils is not installed";
    QTemporaryDir dir;
    PreparedReport report;
    report.AppendPage(PageOfEveryKind());
    ExportPdf(report, dir.filePath(QStringLiteral("kinds.pdf")));
    QProcess raster;
    raster.start(pdftoppm, {"-r", "254", "-png", "-singlefile", dir.filePath(QStringLiteral("kinds.pdf")),
                            dir.filePath(QStringLiteral("kinds"))});
    ASSERT_TRUE(raster.waitForFinished(120000));
    ASSERT_EQ(raster.exitCode(), 0) << raster.readAllStandardError().toStdString();
    const QImage page(dir.filePath(QStringLiteral("kinds.png")));
    ASSERT_FALSE(page.isNull());
    ExpectEveryKindWhereLaidOut(page);
}

TEST(Render, RegisteringProgramFontsTwiceAddsNothingNew)
{
    EXPECT_TRUE(RegisterProgramFonts(QStringLiteral(BARLOG_RUNTIME_DIR)).isEmpty());
    EXPECT_TRUE(QFontDatabase::families().contains(test::kCodeFont));
}

}  // namespace
}  // namespace report

namespace report {
namespace {

TEST(Render, ShippedTemplatesPrintEveryRecordWithAScannableSymbol)
{
    for (const char* name : {"template.lrf", "template2.lrf"}) {
        SCOPED_TRACE(name);
        MemoryDataSource source = test::ThreeRecords();
        DataLink link(QLatin1String(name) == u"template.lrf" ? QStringLiteral("frDBDataSet1")
                                                             : QStringLiteral("frDBDataSet2"));
        link.SetDataSet(&source);
        Report report;
        report.SetDataLink(&link);
        QStringList asked;
        report.SetOnGetValue([&](const QString& var, QVariant& value) {
            asked << var;
            if (var == u"marka") value = test::CodeString(source.Value("fmarka").toString());
        });
        report.LoadFromFile(QStringLiteral(BARLOG_RUNTIME_DIR "/") + QLatin1String(name));
        const PreparedReport prepared = report.Prepare();
        ASSERT_EQ(prepared.pages.size(), 1u);
        EXPECT_EQ(asked.count(QStringLiteral("marka")), 3);
        const QImage page = RenderPageImage(prepared.pages[0], 300);
        if (qEnvironmentVariableIsSet("REPORT_TEST_KEEP"))
            page.save(QStringLiteral("%1/%2.png").arg(qEnvironmentVariable("REPORT_TEST_KEEP"), QLatin1String(name)));
        auto decoded = test::DecodeAll(page);
        std::sort(decoded.begin(), decoded.end());
        EXPECT_EQ(decoded, RecordTexts());
        const auto texts = test::Texts(prepared);
        EXPECT_TRUE(std::find(texts.begin(), texts.end(), QStringLiteral("Сканер Б")) != texts.end());
        EXPECT_TRUE(std::find(texts.begin(), texts.end(), QStringLiteral("Страница 1 из 1")) != texts.end());
    }
}

}  // namespace
}  // namespace report

namespace report {
namespace {

TEST(Render, ASymbolTallerThanAPageShrinksToOnePageAndStillScans)
{
    // About 75 rows: 300 mm at the template's size, more than the page's 277 mm body.
    QString text;
    for (int i = 0; text.size() < 420; ++i) text += QStringLiteral("Партия %1; ").arg(i * 7919 % 100000);
    ASSERT_GT(test::CodeString(text).count(u'\n'), 68);
    MemoryDataSource source({"fmarka"}, {{text}});
    DataLink link;
    link.SetDataSet(&source);
    Report report;
    report.SetDataLink(&link);
    report.SetOnGetValue([&](const QString&, QVariant& value) { value = test::CodeString(text); });
    ReportTemplate tpl = test::SymbolTemplate();
    tpl.FindBand(BandKind::MasterData)->objects.erase(tpl.FindBand(BandKind::MasterData)->objects.begin());
    report.SetTemplate(tpl);
    const PreparedReport prepared = report.Prepare();
    ASSERT_EQ(prepared.pages.size(), 1u);
    const PreparedItem& symbol = prepared.pages[0].items.at(0);
    EXPECT_LT(symbol.fontSize, 11.52);
    EXPECT_LE(symbol.rect.bottom(), 287 + 1e-9);
    EXPECT_NEAR(symbol.rect.height(), (symbol.text.count(u'\n') + 1) * symbol.lineHeightMm, 1e-6);
    EXPECT_EQ(test::DecodeAll(RenderPageImage(prepared.pages[0], 300)), std::vector<QString>{text});
}

}  // namespace
}  // namespace report
