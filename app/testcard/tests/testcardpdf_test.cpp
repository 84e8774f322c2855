// The default test card as the operator gets it: its rows printed through the shipped template
// "testcard.lrf" to PDF, the PDF rasterised at 600 dpi by pdftoppm, and every sample read back
// from the page as a scanner would see it.

#include "cardplan.h"
#include "cardreader.h"
#include "cardrows.h"
#include "cardsamples.h"
#include "samplepicture.h"

#include "pagerender.h"
#include "report.h"

#include <QDir>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <vector>

using compare::CardSample;
using namespace testcard;

namespace {

constexpr double kDpi = 600;
constexpr double kPxPerMm = kDpi / 25.4;

// The page's pixels under a rectangle of the prepared page, with a margin of white paper around.
QImage Crop(const QImage& page, const QRectF& mm, double marginMm)
{
    const QRectF r = mm.adjusted(-marginMm, -marginMm, marginMm, marginMm);
    const QRect px(int(std::floor(r.left() * kPxPerMm)), int(std::floor(r.top() * kPxPerMm)),
                   int(std::ceil(r.width() * kPxPerMm)), int(std::ceil(r.height() * kPxPerMm)));
    return page.copy(px.intersected(page.rect()));
}

// The module width in pixels as measured on the page: the start pattern opens with a bar of
// eight modules, the widest bar of the symbol (the stop pattern's is seven, a codeword's at most
// six, the frame's thinner than one), so the longest dark run across a row is eight modules. A
// row of pixels on the seam of two symbol rows may be grey where either row is dark (the
// rasteriser may put the seam inside a pixel): the median over the middle rows leaves it out.
double MeasuredModulePx(const QImage& crop)
{
    const QImage gray = crop.convertToFormat(QImage::Format_Grayscale8);
    std::vector<int> longest;
    for (int y = gray.height() / 4; y < gray.height() * 3 / 4; ++y) {
        const uchar* line = gray.constScanLine(y);
        int best = 0, run = 0;
        for (int x = 0; x < gray.width(); ++x) {
            run = line[x] < 128 ? run + 1 : 0;
            best = std::max(best, run);
        }
        longest.push_back(best);
    }
    std::nth_element(longest.begin(), longest.begin() + longest.size() / 2, longest.end());
    return longest[longest.size() / 2] / 8.0;
}

// "0,339 мм" back to millimetres.
double LabelMm(const QString& text)
{
    QString number = text;
    number.remove(QStringLiteral(" мм")).replace(u',', u'.');
    bool ok = false;
    const double mm = number.toDouble(&ok);
    return ok ? mm : -1;
}

}  // namespace

class TestCardPdfTest : public QObject {
    Q_OBJECT

private slots:
    void theDefaultCardReadsBackFromItsPdfAt600Dpi()
    {
        // An A4 page at 600 dpi is 35 million pixels, past Qt's default limit for reading a picture.
        QImageReader::setAllocationLimit(512);
        const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
        QVERIFY2(!pdftoppm.isEmpty(), "poppler-utils is not installed");

        const CardPlan plan = DefaultCardPlan();
        QCOMPARE(plan.dpi, 600);
        const std::vector<CardSample> samples = PlanSamples(plan, QDateTime(QDate(2026, 12, 14), QTime(15, 30, 12)));
        const auto rows = CardRows(samples, plan.dpi);
        report::DataLink link;
        link.SetDataSet(rows.get());
        report::Report card;
        card.SetDataLink(&link);
        card.LoadFromFile(QStringLiteral(BARLOG_PROGRAM_DIR "/testcard.lrf"));
        QVERIFY(!card.Template().IsEmpty());
        const report::PreparedReport prepared = card.Prepare();
        QVERIFY(prepared.PageCount() > 1);  // several samples a page, more than one page

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString pdf = dir.filePath(QStringLiteral("card.pdf"));
        QVERIFY(report::ExportPdf(prepared, pdf));
        QCOMPARE(QProcess::execute(pdftoppm, {QStringLiteral("-r"), QStringLiteral("600"), QStringLiteral("-gray"),
                                              QStringLiteral("-png"), pdf, dir.filePath(QStringLiteral("page"))}),
                 0);
        QStringList pngs = QDir(dir.path()).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name);
        QCOMPARE(pngs.size(), prepared.PageCount());

        size_t next = 0;  // the sample whose band comes next
        int decoded = 0, pastCapacity = 0;
        for (int p = 0; p < prepared.PageCount(); ++p) {
            const QImage page(dir.filePath(pngs[p]));
            QVERIFY(!page.isNull());
            const report::PreparedPage& items = prepared.Page(p);
            std::vector<const report::PreparedItem*> pictures;
            for (const report::PreparedItem& item : items.items)
                if (item.kind == report::PreparedItem::Kind::Picture) pictures.push_back(&item);
            // Each band holds the symbol, then the linear code.
            QCOMPARE(pictures.size() % 2, size_t(0));
            for (size_t k = 0; k < pictures.size(); k += 2, ++next) {
                QVERIFY(next < samples.size());
                const CardSample& s = samples[next];
                const report::PreparedItem& symbol = *pictures[k];
                const report::PreparedItem& linear = *pictures[k + 1];

                // The linear code names the sample.
                QCOMPARE(cardtest::ReadLinear(Crop(page, linear.rect, 3)), std::optional<QString>(s.sample));

                // The width printed beside the symbol is the sample's, and the page shows it.
                QString label;
                for (const report::PreparedItem& item : items.items)
                    if (item.kind == report::PreparedItem::Kind::Text &&
                        qAbs(item.rect.top() - symbol.rect.top()) < 0.1 && item.text.endsWith(QStringLiteral(" мм")))
                        label = item.text;
                QCOMPARE(label, ModuleText(s.moduleMm));
                const QImage crop = Crop(page, symbol.rect, 1);
                const double measured = MeasuredModulePx(crop);
                qInfo("%s: module %.2f px measured, label %s = %.2f px", qPrintable(s.sample), measured,
                      qPrintable(label), LabelMm(label) * kPxPerMm);
                QVERIFY2(
                    qAbs(measured - LabelMm(label) * kPxPerMm) <= 1.0,
                    qPrintable(QStringLiteral("%1: %2 px measured, label %3").arg(s.sample).arg(measured).arg(label)));

                // Undamaged or damaged within what the level corrects: reads as the card's reference.
                // Below the minimum quiet zone the frame is what the sample tests, and zxing-cpp
                // does not read past a mark one module away (testcard_test): the symbol inside it
                // must still be sound.
                const QImage seen = s.quietZone < 2 ? cardtest::WithoutFrame(Crop(page, symbol.rect, 0),
                                                                             FrameDots(plan.dpi) * int(kDpi) / plan.dpi)
                                                    : crop;
                if (s.damagePercent <= 100) {
                    const std::optional<QString> text = cardtest::ReadSymbol(seen);
                    QVERIFY2(text.has_value(), qPrintable(s.sample + QStringLiteral(" does not read")));
                    QCOMPARE(*text, s.reference);
                    ++decoded;
                } else {
                    ++pastCapacity;
                }
            }
        }
        QCOMPARE(next, samples.size());
        QCOMPARE(pastCapacity, 1);  // 120 % of level 4
        QCOMPARE(decoded, int(samples.size()) - 1);
    }
};

QTEST_MAIN(TestCardPdfTest)
#include "testcardpdf_test.moc"
