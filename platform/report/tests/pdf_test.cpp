// The PDF files ExportPdf writes, read by poppler's tools as a reader would read them: every page
// there at its size, every font embedded with its text copyable, the fonts' cut-down programs
// drawing what the whole fonts draw.

#include "pagerender.h"
#include "pdfoutput.h"
#include "report.h"
#include "truetypefont.h"

#include "test_util.h"

#include <QDir>
#include <QFont>
#include <QPainterPath>
#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cmath>

#include <gtest/gtest.h>

namespace report {
namespace {

struct Output {
    int exitCode = -1;
    QString out;
    QString err;
};

// One of poppler's tools (poppler-utils) on the file.
Output Poppler(const QString& tool, QStringList args)
{
    Output result;
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) {
        result.err = tool + QStringLiteral(" is not installed (poppler-utils)");
        return result;
    }
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000)) return result;
    result.exitCode = p.exitCode();
    result.out = QString::fromUtf8(p.readAllStandardOutput());
    result.err = QString::fromUtf8(p.readAllStandardError());
    return result;
}

PreparedReport ShippedTemplate2(MemoryDataSource& source)
{
    static DataLink link(QStringLiteral("frDBDataSet2"));
    link.SetDataSet(&source);
    Report report;
    report.SetDataLink(&link);
    report.SetOnGetValue([&](const QString& name, QVariant& value) {
        if (name == u"marka") value = test::CodeString(source.Value("fmarka").toString());
    });
    report.LoadFromFile(QStringLiteral(BARLOG_RUNTIME_DIR "/template2.lrf"));
    return report.Prepare();
}

PreparedItem TextItem(const QString& text, QRectF rect)
{
    PreparedItem item;
    item.rect = rect;
    item.text = text;
    item.fontName = QStringLiteral("DejaVu Sans");
    item.fontSize = 10;
    item.lineHeightMm = 4.5;
    item.ascentMm = 3.5;
    return item;
}

TEST(PdfExport, EveryFontIsEmbeddedAndTheTextCopiesAsPrinted)
{
    MemoryDataSource source = test::ThreeRecords();
    PreparedReport prepared = ShippedTemplate2(source);
    ASSERT_EQ(prepared.pages.size(), 1u);
    // Every printable ASCII character: some of their glyph numbers are the bytes a PDF string
    // escapes ( ) \ and CR. A combining accent and a tab need shaping, drawn through Qt's layout.
    QString ascii;
    for (char16_t c = 0x20; c < 0x7F; ++c) ascii += QChar(c);
    prepared.pages[0].items.push_back(TextItem(ascii, QRectF(10, 270, 190, 5)));
    prepared.pages[0].items.push_back(TextItem(QStringLiteral("Cafe\u0301\tшов"), QRectF(10, 280, 190, 5)));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    ExportPdf(prepared, pdf);
    if (qEnvironmentVariableIsSet("REPORT_TEST_KEEP"))
        QFile::copy(pdf, qEnvironmentVariable("REPORT_TEST_KEEP") + QStringLiteral("/template2.pdf"));

    const Output fonts = Poppler(QStringLiteral("pdffonts"), {pdf});
    ASSERT_EQ(fonts.exitCode, 0) << fonts.err.toStdString();
    EXPECT_TRUE(fonts.err.isEmpty()) << fonts.err.toStdString();
    // name, type, encoding, then "emb sub uni" and the object: one row per face (after two
    // heading lines), each embedded, cut down and with its characters.
    QStringList rows = fonts.out.split(u'\n', Qt::SkipEmptyParts).mid(2);
    QStringList faces;
    for (const QString& row : rows) {
        EXPECT_TRUE(row.contains(QStringLiteral(" yes yes yes "))) << row.toStdString();
        faces << row.section(u'+', 1).section(u' ', 0, 0).section(u'-', 0, 0);
    }
    faces.sort();
    EXPECT_EQ(faces, (QStringList{"CodePDF417", "DejaVuSans", "DejaVuSans"}));

    const Output text = Poppler(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    EXPECT_TRUE(text.err.isEmpty()) << text.err.toStdString();
    // The reader joins the rows of a symbol (taking the '-' that ends each for a hyphen) and
    // finds the blanks from the gaps: compared without line ends, blanks and hyphens.
    auto bare = [](const QString& s) {
        return s.normalized(QString::NormalizationForm_C).remove(QRegularExpression(QStringLiteral("[\\s-]")));
    };
    const QString copied = bare(text.out);
    for (const QString& printed : test::Texts(prepared))
        EXPECT_TRUE(copied.contains(bare(printed))) << printed.toStdString();
    // The shaped line: its letters, "é" made of two characters included.
    EXPECT_TRUE(text.out.contains(QStringLiteral("Café"))) << text.out.toStdString();
}

TEST(PdfExport, PagesOfAnyNumberAndSizeAreAllThereInOrder)
{
    // More pages than one node of the page tree holds, twice over; every third one A5 landscape.
    PreparedReport report;
    for (int i = 1; i <= 130; ++i) {
        PreparedPage page;
        page.sizeMm = i % 3 == 0 ? QSizeF(210, 148) : QSizeF(210, 297);
        page.items.push_back(TextItem(QStringLiteral("страница %1").arg(i), QRectF(20, 20, 100, 6)));
        report.AppendPage(page);
    }
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("pages.pdf"));
    ExportPdf(report, pdf);

    const Output info = Poppler(QStringLiteral("pdfinfo"), {"-f", "1", "-l", "130", pdf});
    ASSERT_EQ(info.exitCode, 0) << info.err.toStdString();
    EXPECT_TRUE(info.err.isEmpty()) << info.err.toStdString();  // poppler complains of a damaged file
    EXPECT_TRUE(info.out.contains(QRegularExpression(QStringLiteral("Pages: +130\n"))));
    EXPECT_TRUE(info.out.contains(QRegularExpression(QStringLiteral("Page +1 size: +595 x 842 pts"))));
    EXPECT_TRUE(info.out.contains(QRegularExpression(QStringLiteral("Page +129 size: +595 x 420 pts"))));
    EXPECT_TRUE(info.out.contains(QRegularExpression(QStringLiteral("Page +130 size: +595 x 842 pts"))));
    for (int page : {1, 64, 65, 129, 130}) {
        const Output text =
            Poppler(QStringLiteral("pdftotext"), {"-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
        EXPECT_EQ(text.out.trimmed(), QStringLiteral("страница %1").arg(page));
    }

    // No pages: one empty A4 page, as a printer would give.
    const QString empty = dir.filePath(QStringLiteral("empty.pdf"));
    ExportPdf(PreparedReport(), empty);
    const Output none = Poppler(QStringLiteral("pdfinfo"), {empty});
    EXPECT_TRUE(none.err.isEmpty()) << none.err.toStdString();
    EXPECT_TRUE(none.out.contains(QRegularExpression(QStringLiteral("Pages: +1\n"))));
}

TEST(TrueTypeFont, TheCutFontDrawsTheKeptGlyphsAsTheWholeFontDoes)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(100);
    const QRawFont whole = QRawFont::fromFont(font);
    ASSERT_TRUE(whole.isValid());
    const TrueTypeFont parsed([&](const char* tag) { return whole.fontTable(tag); });
    ASSERT_TRUE(parsed.HasOutlines());
    auto glyph = [&](QChar c) { return whole.glyphIndexesForString(QString(c)).value(0); };
    // "й" and "ё" are letters with a mark, composed of other glyphs in many fonts.
    const QString kept = QStringLiteral("Aжйё%");
    std::vector<quint32> glyphs;
    for (QChar c : kept) glyphs.push_back(glyph(c));
    const QByteArray subset = parsed.Subset(glyphs);
    const QRawFont cut(subset, 100);
    ASSERT_TRUE(cut.isValid());
    EXPECT_LT(subset.size(), whole.fontTable("glyf").size() / 4);
    for (QChar c : kept) {
        const quint32 g = glyph(c);
        EXPECT_FALSE(cut.pathForGlyph(g).isEmpty()) << QString(c).toStdString();
        EXPECT_EQ(cut.pathForGlyph(g), whole.pathForGlyph(g)) << QString(c).toStdString();
        // Qt gives advances in 64ths of a pixel.
        EXPECT_NEAR(parsed.Advance(g) * 100.0 / parsed.UnitsPerEm(), whole.advancesForGlyphIndexes({g}).value(0).x(),
                    1.0 / 64);
    }
    EXPECT_TRUE(cut.pathForGlyph(glyph(u'Z')).isEmpty());  // not kept
    EXPECT_FALSE(whole.pathForGlyph(glyph(u'Z')).isEmpty());
}

TEST(PdfOutput, NumbersAndStringsAreWrittenAsReadersReadThem)
{
    const struct {
        double value;
        const char* written;
    } numbers[] = {
        {0, "0"},          {12, "12"},          {1.5, "1.5"}, {-2.25, "-2.25"}, {0.1, "0.1"}, {1234.5678, "1234.568"},
        {-0.0001, "0"},  // rounds to nothing: no "-0"
        {0.0005, "0.001"}, {std::nan(""), "0"},
    };
    for (const auto& n : numbers) {
        QByteArray out;
        AppendPdfNumber(out, n.value);
        EXPECT_EQ(out, QByteArray(n.written)) << n.value;
    }
    EXPECT_EQ(PdfTextString(QStringLiteral("Aя")), QByteArray("<FEFF0041044F>"));
    EXPECT_EQ(PdfName(QStringLiteral("Code PDF417 (Bold)")), QByteArray("CodePDF417Bold"));
    EXPECT_EQ(PdfName(QStringLiteral("Шрифт")), QByteArray("Font"));
}

}  // namespace
}  // namespace report
