// A test card from its truth to its charts: the window's "Тестовая карта" makes a card from a plan
// and stores its samples, a keyboard-wedge scanner of our own types the scans of three scanners
// into the real window on a private Xvfb (some with the faults scanners show: a lost GS, a cut
// text, a first read wrong and the next one right), and the comparison judges the card's samples
// by the card's texts and the figures per parameter come out as worked out by hand below.

#include "cardchartsview.h"
#include "cardfigures.h"
#include "cardplan.h"
#include "cardstore.h"
#include "codefont.h"
#include "comparison.h"
#include "comparisonpage.h"
#include "dialogrunner.h"
#include "mainwindow.h"
#include "testsupport.h"
#include "testwindow.h"
#include "xvfbcapturesession.h"
#include "wedgescanner.h"
#include "xvfbtest.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlRecord>
#include <QTableWidget>
#include <QTextBrowser>

#include <chrono>
#include <map>

namespace {

testx::XvfbServer* g_server = nullptr;

using compare::CardParameter;
using compare::CardSample;

const QChar kGs(0x1D);
const QString kPlain = QStringLiteral("4600000000015");  // a sample of no card

// A card the operator could ask for: a base and, one at a time, two module widths, two levels,
// GS1 content and damage within and past what the level repairs. Contents a scanner that knows
// only the US layout can type (the base's 20 ASCII characters, GS1 with its GS).
testcard::CardPlan Plan()
{
    testcard::CardPlan plan;
    plan.dpi = 600;
    plan.base.moduleMm = 0.33;
    plan.base.level = 4;
    plan.base.content = testcard::ContentKind::Ascii20;
    plan.moduleWidthsMm = {0.17, 0.25};
    plan.levels = {2, 6};
    plan.contents = {testcard::ContentKind::Gs1};
    plan.damagePercents = {50, 120};
    return plan;
}

// The code of the card's one sample that `is` picks.
template <class Pick> QString CodeOf(const std::vector<CardSample>& card, Pick is)
{
    QStringList codes;
    for (const CardSample& s : card)
        if (is(s)) codes << s.sample;
    if (codes.size() != 1) qFatal("the card has %d samples of a kind where one was expected", int(codes.size()));
    return codes.front();
}

QString ReferenceOf(const std::vector<CardSample>& card, const QString& code)
{
    for (const CardSample& s : card)
        if (s.sample == code) return s.reference;
    return QStringLiteral("Plain label 2026");
}

enum class Fault { None, LostGs, Cut };

struct Typed {
    const char* scanner;
    QString sample;
    Fault fault = Fault::None;
};

QString Sent(const std::vector<CardSample>& card, const Typed& t)
{
    QString text = ReferenceOf(card, t.sample);
    if (t.fault == Fault::LostGs) text.remove(kGs);
    if (t.fault == Fault::Cut) text.truncate(9);  // "PDF417-TK" or "Plain lab": no blank at the end
    return text;
}

// Each scanner's scan times of card samples, from the store in the order of capture.
std::map<QString, std::vector<double>> StoredCardTimes(const QString& file, const std::vector<CardSample>& card)
{
    QStringList codes;
    for (const CardSample& s : card) codes << s.sample;
    std::map<QString, std::vector<double>> times;
    const SecondConnection db = SecondConnection::Local(file);
    for (const QSqlRecord& r : db.Rows(QStringLiteral("SELECT a.fdescr, a.fshkod, s.fscan_ms FROM tmarka_a a "
                                                      "JOIN tmarka_scan s ON s.fid = a.fid ORDER BY a.fid")))
        if (codes.contains(r.value(1).toString())) times[r.value(0).toString()].push_back(r.value(2).toDouble());
    return times;
}

QString Dump(const compare::CardFigures& f)
{
    QString out;
    for (const compare::ParameterChart& c : f.charts) {
        out += compare::CardParameterName(c.parameter) + u'\n';
        for (const compare::ScannerCurve& curve : c.curves) {
            out += QStringLiteral("  ") + curve.scanner + u':';
            for (const compare::ParameterPoint& p : curve.points)
                out += QStringLiteral(" %1=%2/%3").arg(p.value).arg(p.correct).arg(p.samples);
            out += u'\n';
        }
    }
    for (const compare::ScannerSpeed& s : f.speed)
        out += QStringLiteral("%1: first %2/%3, %4 times\n")
                   .arg(s.scanner)
                   .arg(s.firstReadCorrect)
                   .arg(s.samples)
                   .arg(s.scanMs.size());
    return out;
}

}  // namespace

class TstCardComparison : public QObject {
    Q_OBJECT

    XvfbCaptureSession session_;

private slots:
    void initTestCase()
    {
        session_.Start();
        QVERIFY(g_server->SetLayouts("us"));
        testx::LockGroup(g_server->DisplayName(), 0);
    }
    void cleanupTestCase() { session_.Stop(); }

    void scansOfACardGiveTheFiguresWorkedOutByHand()
    {
        TestWindow window;
        TForm1& form = window.Form();
        QVERIFY(QFile::copy(QStringLiteral(BARLOG_PROGRAM_DIR "/testcard.lrf"), window.Folder() + "testcard.lrf"));
        // The operator makes the card and closes its preview unprinted: the samples are stored.
        window.dialogs.testCardAnswer = TestCardRequest{Plan(), TestCardRequest::Action::Print};
        int previews = 0;
        const report::DialogRunner previous = report::SetDialogRunner([&](QDialog&) {
            ++previews;
            return int(QDialog::Rejected);
        });
        form.ComparisonTab->TestCardButton->click();
        report::SetDialogRunner(previous);
        QCOMPARE(previews, 1);
        QVERIFY2(window.dialogs.Errors().isEmpty(), qPrintable(window.dialogs.Errors().join(u'\n')));
        const std::vector<CardSample> card = CardStore::ReadSamples(form.SQLite3Connection1);
        QCOMPARE(card.size(), size_t(8));

        using P = CardParameter;
        const QString base = CodeOf(card, [](const CardSample& s) { return s.varied == P::None; });
        const QString m17 =
            CodeOf(card, [](const CardSample& s) { return s.varied == P::ModuleWidth && s.moduleMm < 0.2; });
        const QString m25 =
            CodeOf(card, [](const CardSample& s) { return s.varied == P::ModuleWidth && s.moduleMm > 0.2; });
        const QString l2 = CodeOf(card, [](const CardSample& s) { return s.varied == P::Level && s.level == 2; });
        const QString l6 = CodeOf(card, [](const CardSample& s) { return s.varied == P::Level && s.level == 6; });
        const QString gs1 = CodeOf(card, [](const CardSample& s) { return s.varied == P::Content; });
        const QString d50 =
            CodeOf(card, [](const CardSample& s) { return s.varied == P::Damage && s.damagePercent == 50; });
        const QString d120 =
            CodeOf(card, [](const CardSample& s) { return s.varied == P::Damage && s.damagePercent == 120; });
        QVERIFY(ReferenceOf(card, gs1).contains(kGs));
        // The widths as printed: whole dots at 600 dpi, 8, 4 and 6 of them.
        const auto width = [&](const QString& code) {
            for (const CardSample& s : card)
                if (s.sample == code) return s.moduleMm;
            return 0.0;
        };
        const double w33 = width(base), w17 = width(m17), w25 = width(m25);
        QVERIFY(qAbs(w33 - 8 * 25.4 / 600) < 1e-9 && qAbs(w17 - 4 * 25.4 / 600) < 1e-9 &&
                qAbs(w25 - 6 * 25.4 / 600) < 1e-9);

        const char* a = "Сканер А";
        const char* b = "Сканер Б";
        const char* c = "Сканер В";
        const Typed typed[] = {
            // А: every sample but the one damaged past repair, which it could not read at all; the
            // narrowest module comes out cut.
            {a, base},
            {a, m17, Fault::Cut},
            {a, m25},
            {a, l2},
            {a, l6},
            {a, d50},
            {a, gs1},
            {a, kPlain},
            // Б: drops every GS; half the repairable damage read wrong first, right the second time;
            // past repair it sends a cut text.
            {b, base},
            {b, m25},
            {b, l2},
            {b, gs1, Fault::LostGs},
            {b, d50, Fault::Cut},
            {b, d50},
            {b, d120, Fault::Cut},
            {b, kPlain},
            // В: the base wrong first, then right; the narrowest module right; the plain sample cut.
            {c, base, Fault::Cut},
            {c, base},
            {c, m17},
            {c, kPlain, Fault::Cut},
        };

        form.PageControl1->setCurrentWidget(form.TabSheet1);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        testx::WedgeScanner scanner(g_server->DisplayName(), std::chrono::milliseconds(1));
        int n = 0;
        for (const Typed& t : typed) {
            form.Edit8->setFocus();
            form.Edit8->setText(QString::fromUtf8(t.scanner));
            QTest::keyClick(form.Edit8, Qt::Key_Return);
            QVERIFY(form.Edit1->hasFocus());
            scanner.Scan({t.sample, Sent(card, t)});
            ++n;
            QTRY_VERIFY_WITH_TIMEOUT(scanner.Done() && window.dialogs.Confirmations().size() == n, 30000);
        }
        QVERIFY2(window.dialogs.Errors().isEmpty(), qPrintable(window.dialogs.Errors().join(u'\n')));

        ComparisonPage* page = form.ComparisonTab;
        QSignalSpy figuresChanged(page, &ComparisonPage::figuresChanged);
        page->From->setDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
        page->To->setDateTime(QDateTime(QDate::currentDate().addDays(1), QTime(0, 0)));
        page->CompareClick();
        QCOMPARE(figuresChanged.size(), 1);

        // The card's samples are judged by the card's texts; the plain sample by the vote (А and Б).
        const compare::Comparison& result = page->Result();
        QCOMPARE(result.rows.size(), size_t(9));
        for (const compare::SampleRow& row : result.rows) {
            const bool plain = row.sample == kPlain;
            QCOMPARE(row.reference.source, plain ? compare::ReferenceSource::Majority : compare::ReferenceSource::Card);
            QCOMPARE(row.reference.text, ReferenceOf(card, row.sample));
        }
        // Б's GS1 scan lost both GS: the card says so, although Б was the only scanner of it
        // besides А (a tie the vote could not have decided).
        const auto gs1Row = std::find_if(result.rows.begin(), result.rows.end(),
                                         [&](const compare::SampleRow& row) { return row.sample == gs1; });
        QVERIFY(gs1Row != result.rows.end());
        QCOMPARE(gs1Row->cells[1].kinds.Has(compare::Kind::LostControl), true);
        QCOMPARE(page->Table->item(1, 1)->toolTip().startsWith(QStringLiteral("Эталон: эталон карты")), true);

        const QString sa = QString::fromUtf8(a), sb = QString::fromUtf8(b), sc = QString::fromUtf8(c);
        // Per parameter: the samples varying it plus the base, value = correct/scanned. А never
        // scanned the sample damaged 120 %: no point, not a failure.
        const std::vector<compare::ParameterChart> charts{
            {P::ModuleWidth,
             {
                 {sa, {{w17, 1, 0}, {w25, 1, 1}, {w33, 1, 1}}},
                 {sb, {{w25, 1, 1}, {w33, 1, 1}}},
                 // The base: wrong first, right after: read correctly.
                 {sc, {{w17, 1, 1}, {w33, 1, 1}}},
             }},
            {P::Level,
             {
                 {sa, {{2, 1, 1}, {4, 1, 1}, {6, 1, 1}}},
                 {sb, {{2, 1, 1}, {4, 1, 1}}},
                 {sc, {{4, 1, 1}}},
             }},
            {P::Damage,
             {
                 {sa, {{0, 1, 1}, {50, 1, 1}}},
                 // 50 %: right at the second scan; 120 %: only a cut text.
                 {sb, {{0, 1, 1}, {50, 1, 1}, {120, 1, 0}}},
                 {sc, {{0, 1, 1}}},
             }},
        };
        // First reads over the card samples each scanner scanned (the plain sample is no card's):
        // А 7 samples, wrong first on the 0.17 mm one only; Б 6 (base, 0.25 mm, level 2, GS1, 50 %,
        // 120 %), right first on the first three; В 2, right first on 0.17 mm only. Timed scans of
        // card samples: А 7, Б 7 (50 % twice), В 3.
        struct Speed {
            QString scanner;
            int samples, firstReadCorrect;
            size_t times;
        };
        const Speed speed[] = {{sa, 7, 6, 7}, {sb, 6, 3, 7}, {sc, 2, 1, 3}};

        const compare::CardFigures& figures = page->Figures();
        compare::CardFigures expected;
        expected.charts = charts;
        for (const Speed& s : speed) {
            compare::ScannerSpeed e;
            e.scanner = s.scanner;
            e.samples = s.samples;
            e.firstReadCorrect = s.firstReadCorrect;
            e.scanMs.resize(s.times);
            expected.speed.push_back(e);
        }
        QCOMPARE(Dump(figures), Dump(expected));
        QVERIFY(figures.charts == charts);
        // The charts tab draws these figures: one chart per parameter, then first read, median, times.
        QVERIFY(page->Charts->Figures() == figures);
        QCOMPARE(page->Charts->Views().size(), charts.size() + 3);
        // The times are the scanner's own, as the store kept them.
        const std::map<QString, std::vector<double>> times =
            StoredCardTimes(window.Folder() + QStringLiteral("barlog.db"), card);
        for (const compare::ScannerSpeed& s : figures.speed) {
            QCOMPARE(s.scanMs, times.at(s.scanner));
            QCOMPARE(s.medianMs, compare::Median(s.scanMs));
        }

        // The card is the truth: no scan's text can be made the reference of a card sample, and
        // the page says why; the plain sample can still be marked.
        page->Table->setCurrentCell(1, 2);
        page->CellClick(1, 2);
        QVERIFY(!page->MarkButton->isEnabled());
        QVERIFY(page->MarkButton->toolTip().contains(QStringLiteral("тестовой карты")));
        QVERIFY(page->Diff->toPlainText().contains(QStringLiteral("выбрать другой нельзя")));
        page->PickText(0);
        QCOMPARE(page->Result().rows[1].reference.source, compare::ReferenceSource::Card);
        page->Table->setCurrentCell(0, 4);
        QVERIFY(page->MarkButton->isEnabled());

        // Worked out off the window's thread, the same.
        const compare::CardFigures before = figures;
        page->BackgroundScans = 0;
        page->CompareClick();
        QTRY_VERIFY_WITH_TIMEOUT(!page->Comparing(), 30000);
        QCOMPARE(figuresChanged.size(), 2);
        QVERIFY(page->Figures() == before);
        QVERIFY(page->Charts->Figures() == before);
        QCOMPARE(page->Result().rows[1].reference.source, compare::ReferenceSource::Card);
    }
};

int main(int argc, char** argv) { return testx::RunOnXvfb<TstCardComparison>(argc, argv, g_server); }

#include "cardcomparison_test.moc"
