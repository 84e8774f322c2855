/*
 * Checks that a template survives being written and read, that bad input is refused with a usable
 * message, and that bands and page geometry keep their rules. FullTemplate extends the shared
 * SymbolTemplate and feeds the round trips, either in memory through SerializeTemplate and
 * ParseTemplate or on disk through SaveTemplate and LoadTemplate. The failure tests expect a
 * TemplateError, and two of them also check that its text starts with the file name. The model
 * tests at the end work on bands and PageSetup directly.
 */
#include "template.h"

#include "test_util.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

namespace report {
namespace {

// Starts from SymbolTemplate, which already holds the master band, and sets values away from their
// defaults, since a field left at its default would compare equal even if the writer dropped it.
// Each band is filled before the next EnsureBand call, because inserting a band in its ordered
// place can shift the ones a held reference points to.
ReportTemplate FullTemplate()
{
    ReportTemplate tpl = test::SymbolTemplate();
    tpl.page.paper = QStringLiteral("Custom");
    tpl.page.widthMm = 100.5;
    tpl.page.heightMm = 150.25;
    tpl.page.orientation = Orientation::Landscape;
    tpl.page.marginLeftMm = 7.125;
    Band& title = tpl.EnsureBand(BandKind::ReportTitle);
    title.heightMm = 12;
    ReportObject t;
    // Markup characters, quotes, Cyrillic and a line break in one text: all of them have to come
    // back from the XML exactly.
    t.text = QStringLiteral("Накладная <&> \"[DATE]\"\nвторая строка");
    t.rect = QRectF(0, 0, 80, 10);
    t.bold = true;
    t.alignment = Alignment::Center;
    t.frame = true;
    t.wordWrap = true;
    t.lineWidthMm = 0.5;
    title.objects.push_back(t);
    ReportObject line;
    line.kind = ObjectKind::Line;
    // A negative height makes the line rise, from y = 11 to y = 10.5, so the sign has to survive
    // the round trip and the rectangle must not be normalized.
    line.rect = QRectF(0, 11, 80, -0.5);
    line.lineWidthMm = 0.3;
    title.objects.push_back(line);
    Band& footer = tpl.EnsureBand(BandKind::PageFooter);
    footer.heightMm = 8;
    ReportObject pic;
    pic.kind = ObjectKind::Picture;
    pic.rect = QRectF(1, 1, 20, 6);
    pic.field = QStringLiteral("FMARKA_IMAGE");
    footer.objects.push_back(pic);
    // push_back stored a copy, so changing pic here leaves the first picture as it was and the
    // band gets two that differ only in actualSize.
    pic.actualSize = true;
    footer.objects.push_back(pic);
    Band& summary = tpl.EnsureBand(BandKind::ReportSummary);
    summary.heightMm = 12;
    pic.field = QStringLiteral("CHARTS");
    pic.actualSize = false;
    pic.stretch = true;
    summary.objects.push_back(pic);
    // FindBand cannot return null here, as SymbolTemplate created the master band.
    tpl.FindBand(BandKind::MasterData)->dataLink = QStringLiteral("frDBDataSet1");
    return tpl;
}

TEST(TemplateFile, WritesReadsAndWritesAgainUnchanged)
{
    const ReportTemplate tpl = FullTemplate();
    const QByteArray first = SerializeTemplate(tpl);
    const ReportTemplate back = ParseTemplate(first, QStringLiteral("mem.lrf"));
    EXPECT_EQ(back, tpl);
    // Comparing the models finds lost or altered fields; comparing the bytes as well finds output
    // that is not stable from one save to the next.
    EXPECT_EQ(SerializeTemplate(back), first);
    ASSERT_TRUE(first.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<lrf version=\"1\""));
    // Bands come out in their fixed order whatever order the model was built in.
    EXPECT_LT(first.indexOf("ReportTitle"), first.indexOf("MasterData"));
    // The model was built as master, title, footer, summary, so this order can only come from
    // sorting by kind.
    EXPECT_LT(first.indexOf("MasterData"), first.indexOf("ReportSummary"));
    EXPECT_LT(first.indexOf("ReportSummary"), first.indexOf("PageFooter"));
}

// Ties the shipped files to the exact form SerializeTemplate writes: an edit by hand that changes
// only spacing or attribute order fails here.
TEST(TemplateFile, ShippedTemplatesRoundTripByteForByte)
{
    for (const char* name : {"template.lrf", "template2.lrf", "compare.lrf", "testcard.lrf"}) {
        const QString path = QStringLiteral(REPORT_TEMPLATES_DIR "/") + QLatin1String(name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        const QByteArray original = file.readAll();
        const ReportTemplate tpl = LoadTemplate(path);
        EXPECT_FALSE(tpl.IsEmpty()) << name;
        EXPECT_EQ(SerializeTemplate(tpl), original) << name;
    }
}

TEST(TemplateFile, MissingFileIsAnEmptyTemplateAndSaveCreatesIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("template2.lrf"));
    const ReportTemplate tpl = LoadTemplate(path);
    EXPECT_TRUE(tpl.IsEmpty());
    SaveTemplate(FullTemplate(), path);
    EXPECT_EQ(LoadTemplate(path), FullTemplate());
}

// One malformed input with the 1-based line the error has to name and a piece of its reason; an
// empty message accepts any reason.
struct BadCase {
    const char* what;
    const char* xml;
    int line;
    const char* message;
};

TEST(TemplateFile, BadFilesFailWithFileLineAndReason)
{
    // The reader knows the template's few levels and stops at the first element beyond them, so
    // nesting costs neither stack nor time however deep it goes.
    const std::string deep = "<lrf version=\"1\">\n" + [] {
        std::string open, close;
        for (int i = 0; i < 100000; ++i) open += "<band>", close += "</band>";
        return open + close;
    }() + "</lrf>";
    const BadCase cases[] = {
        {"nested 100000 deep", deep.c_str(), 2, "unknown band type"},
        {"not XML", "this is not a template\n", 1, "not well-formed XML"},
        {"empty file", "", 1, "no root element"},
        {"wrong root", "<?xml version=\"1.0\"?>\n<report version=\"1\"/>\n", 2, "root element <report>"},
        {"no version", "<lrf>\n</lrf>\n", 1, "version"},
        {"newer version", "<lrf version=\"7\">\n</lrf>\n", 1, "newer"},
        {"unknown object",
         "<lrf version=\"1\">\n  <band type=\"MasterData\" height=\"10\">\n"
         "    <barcode x=\"0\" y=\"0\" width=\"1\" height=\"1\"/>\n  </band>\n</lrf>\n",
         3, "unknown object <barcode>"},
        {"unknown element", "<lrf version=\"1\">\n  <script/>\n</lrf>\n", 2, "unknown element <script>"},
        {"unknown band", "<lrf version=\"1\">\n  <band type=\"Detail\" height=\"5\"/>\n</lrf>\n", 2,
         "unknown band type"},
        {"bad number",
         "<lrf version=\"1\">\n<band type=\"MasterData\" height=\"10\">\n"
         "<text x=\"1,5\" y=\"0\" width=\"1\" height=\"1\">a</text></band></lrf>",
         3, "not a number"},
        {"element inside text",
         "<lrf version=\"1\"><band type=\"MasterData\" height=\"10\">\n"
         "<text x=\"0\" y=\"0\" width=\"1\" height=\"1\">a<b>c</b></text></band></lrf>",
         2, "unknown element <b>"},
        {"truncated", "<lrf version=\"1\">\n<band type=\"MasterData\" height=\"10\">\n", 3, ""},
        {"second master band",
         "<lrf version=\"1\">\n<band type=\"MasterData\" height=\"1\"/>\n<band type=\"MasterData\" "
         "height=\"1\"/>\n</lrf>",
         3, "a second MasterData band"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            ParseTemplate(QByteArray(c.xml), QStringLiteral("/x/bad.lrf"));
            // Reached only when the parser accepted the input. The failure is not fatal, so the
            // remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const TemplateError& e) {
            const QString what = QString::fromUtf8(e.what());
            EXPECT_TRUE(what.startsWith(QStringLiteral("/x/bad.lrf:%1: ").arg(c.line))) << what.toStdString();
            EXPECT_TRUE(what.contains(QLatin1String(c.message))) << what.toStdString();
        }
    }
}

// A missing path gives an empty template, but a path that exists and cannot be read has to throw,
// or the two would look alike to the caller.
TEST(TemplateFile, UnreadableFileIsAnErrorNotAnEmptyReport)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("template.lrf"));
    ASSERT_TRUE(QDir().mkpath(path));  // exists, but is a folder
    EXPECT_THROW(LoadTemplate(path), TemplateError);
}

// A FIFO would block the program, a device or an oversized file would take minutes and
// gigabytes: each is refused at once with the file and the reason.
TEST(TemplateFile, OnlyRegularFilesOfSaneSizeAreLoaded)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo.lrf"));
    // Nothing ever opens the other end, so a plain open for reading would wait here forever; the
    // file type has to be checked first.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = dir.filePath(QStringLiteral("zero.lrf"));
    // The device reports no useful size and its data never ends, so a size limit alone would not
    // stop it.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    // A well-formed template just past the limit: refused for its size, not its content.
    const QString large = dir.filePath(QStringLiteral("large.lrf"));
    {
        QByteArray xml = SerializeTemplate(FullTemplate());
        const QByteArray comment = "<!--" + QByteArray(kMaxTemplateBytes, 'x') + "-->\n";
        // The padding goes after the XML declaration, which must stay first in the file. Its
        // filler alone is kMaxTemplateBytes long, so the whole is over the limit whatever the
        // template's own size.
        xml.insert(xml.indexOf("<lrf"), comment);
        QFile f(large);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(xml), xml.size());
    }
    const struct {
        QString path;
        const char* reason;
    } cases[] = {{fifo, "not a regular file"}, {zero, "not a regular file"}, {large, "larger than a template can be"}};
    for (const auto& c : cases) {
        try {
            LoadTemplate(c.path);
            ADD_FAILURE() << c.path.toStdString();
        } catch (const TemplateError& e) {
            const QString what = QString::fromUtf8(e.what());
            EXPECT_TRUE(what.startsWith(c.path) && what.contains(QLatin1String(c.reason))) << what.toStdString();
        }
    }
    // Just under the limit still loads.
    QByteArray xml = SerializeTemplate(FullTemplate());
    // The 8 bytes are the comment's own "<!--", "-->" and line break. The size is read before the
    // insertion, so the result is exactly kMaxTemplateBytes long: the limit itself is still
    // allowed.
    xml.insert(xml.indexOf("<lrf"), "<!--" + QByteArray(kMaxTemplateBytes - xml.size() - 8, 'x') + "-->\n");
    ASSERT_EQ(xml.size(), kMaxTemplateBytes);
    QFile f(large);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(xml), xml.size());
    // Closing flushes the buffered bytes, without which LoadTemplate could read a shortened file.
    f.close();
    EXPECT_EQ(LoadTemplate(large), FullTemplate());
}

TEST(TemplateModel, BandsStayInTheirFixedOrder)
{
    ReportTemplate tpl;
    tpl.EnsureBand(BandKind::PageFooter);
    tpl.EnsureBand(BandKind::ReportSummary);
    tpl.EnsureBand(BandKind::ReportTitle);
    tpl.EnsureBand(BandKind::MasterData).heightMm = 33;
    tpl.EnsureBand(BandKind::PageHeader);
    ASSERT_EQ(tpl.bands.size(), 5u);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(tpl.bands[i].kind, kBandOrder[i]);
    // EnsureBand on an existing kind returns that band with its height kept, even after PageHeader
    // was inserted before it.
    EXPECT_EQ(tpl.EnsureBand(BandKind::MasterData).heightMm, 33);
    tpl.RemoveBand(BandKind::PageHeader);
    EXPECT_EQ(tpl.FindBand(BandKind::PageHeader), nullptr);
    EXPECT_EQ(tpl.bands.size(), 4u);
}

TEST(TemplateModel, LandscapeSwapsThePageAndMarginsShapeTheBody)
{
    PageSetup page;
    page.orientation = Orientation::Landscape;
    EXPECT_DOUBLE_EQ(page.PageWidthMm(), 297);
    EXPECT_DOUBLE_EQ(page.PageHeightMm(), 210);
    page.marginLeftMm = 20;
    // With 10 mm default margins and 20 mm on the left, the body is 297 - 20 - 10 = 267 wide and
    // 210 - 10 - 10 = 190 high.
    EXPECT_EQ(page.BodyRectMm(), QRectF(20, 10, 297 - 30, 210 - 20));
    const QByteArray xml = "<lrf version=\"1\"><page size=\"A4\" orientation=\"landscape\" left=\"20\"/></lrf>";
    // Margins the XML leaves out have to take the same defaults as a new PageSetup.
    EXPECT_EQ(ParseTemplate(xml, {}).page, page);
}

}  // namespace
}  // namespace report
