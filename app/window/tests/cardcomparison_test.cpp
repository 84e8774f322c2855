// A test card from its truth to its charts: the card's samples are stored, a keyboard-wedge
// scanner of our own types the scans of three scanners into the real window on a private Xvfb
// (some with the faults scanners show: a lost GS, a cut text, a first read wrong and the next one
// right), and the comparison judges the card's samples by the card's texts and the figures per
// parameter come out as worked out by hand below.

#include "cardchartsview.h"
#include "cardfigures.h"
#include "cardstore.h"
#include "codefont.h"
#include "comparison.h"
#include "comparisonpage.h"
#include "mainwindow.h"
#include "testsupport.h"
#include "testwindow.h"
#include "xvfbcapturesession.h"
#include "wedgescanner.h"
#include "xvfbtest.h"

#include <QApplication>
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

CardSample Sample(const char* code, CardParameter varied, double module, int level, int damage, const QString& content,
                  const QString& reference)
{
    CardSample s;
    s.sample = QString::fromLatin1(code);
    s.card = QStringLiteral("ТК-20261214-1530");
    s.reference = reference;
    s.varied = varied;
    s.moduleMm = module;
    s.level = level;
    s.damagePercent = damage;
    s.content = content;
    return s;
}

// A card as the generator makes one: a base, and around it module width, level, damage and
// content varied one at a time. The widths are whole dots at 600 dpi (4, 6 and 8 dots).
std::vector<CardSample> Card()
{
    using P = CardParameter;
    const QString ascii = QStringLiteral("ASCII 20");
    return {
        Sample("TK1530-01", P::None, 0.3387, 4, 0, ascii, QStringLiteral("PDF417-TK01-ABCDEFGH")),
        Sample("TK1530-02", P::ModuleWidth, 0.1693, 4, 0, ascii, QStringLiteral("PDF417-TK02-ABCDEFGH")),
        Sample("TK1530-03", P::ModuleWidth, 0.2540, 4, 0, ascii, QStringLiteral("PDF417-TK03-ABCDEFGH")),
        Sample("TK1530-04", P::Level, 0.3387, 2, 0, ascii, QStringLiteral("PDF417-TK04-ABCDEFGH")),
        Sample("TK1530-05", P::Level, 0.3387, 6, 0, ascii, QStringLiteral("PDF417-TK05-ABCDEFGH")),
        Sample("TK1530-06", P::Damage, 0.3387, 4, 50, ascii, QStringLiteral("PDF417-TK06-ABCDEFGH")),
        Sample("TK1530-07", P::Damage, 0.3387, 4, 120, ascii, QStringLiteral("PDF417-TK07-ABCDEFGH")),
        // GS1: a GS opens the data and closes the variable-length field.
        Sample("TK1530-08", P::Content, 0.3387, 4, 0, QStringLiteral("GS1"),
               kGs + QStringLiteral("0104607001234567215Kj8fG") + kGs + QStringLiteral("93Ab1c")),
    };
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
        const std::vector<CardSample> card = Card();
        {
            const SecondConnection db = SecondConnection::Local(window.Folder() + QStringLiteral("barlog.db"));
            QSqlDatabase connection = db.Database();
            CardStore::SaveCard(connection, card);
        }

        const char* a = "Сканер А";
        const char* b = "Сканер Б";
        const char* c = "Сканер В";
        const auto tk = [](int n) { return QStringLiteral("TK1530-%1").arg(n, 2, 10, QChar(u'0')); };
        const Typed typed[] = {
            // А: every sample but the one damaged past repair, which it could not read at all; the
            // narrowest module comes out cut.
            {a, tk(1)},
            {a, tk(2), Fault::Cut},
            {a, tk(3)},
            {a, tk(4)},
            {a, tk(5)},
            {a, tk(6)},
            {a, tk(8)},
            {a, kPlain},
            // Б: drops every GS; half the repairable damage read wrong first, right the second time;
            // past repair it sends a cut text.
            {b, tk(1)},
            {b, tk(3)},
            {b, tk(4)},
            {b, tk(8), Fault::LostGs},
            {b, tk(6), Fault::Cut},
            {b, tk(6)},
            {b, tk(7), Fault::Cut},
            {b, kPlain},
            // В: the base wrong first, then right; the narrowest module right; the plain sample cut.
            {c, tk(1), Fault::Cut},
            {c, tk(1)},
            {c, tk(2)},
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
        QCOMPARE(result.rows[8].cells[1].kinds.Has(compare::Kind::LostControl), true);
        QCOMPARE(page->Table->item(1, 1)->toolTip().startsWith(QStringLiteral("Эталон: эталон карты")), true);

        using P = CardParameter;
        const QString sa = QString::fromUtf8(a), sb = QString::fromUtf8(b), sc = QString::fromUtf8(c);
        // Per parameter: the samples varying it plus the base, value = correct/scanned. А never
        // scanned TK07 (120 %): no point, not a failure.
        const std::vector<compare::ParameterChart> charts{
            {P::ModuleWidth,
             {
                 {sa, {{0.1693, 1, 0}, {0.2540, 1, 1}, {0.3387, 1, 1}}},
                 {sb, {{0.2540, 1, 1}, {0.3387, 1, 1}}},
                 // The base: wrong first, right after: read correctly.
                 {sc, {{0.1693, 1, 1}, {0.3387, 1, 1}}},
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
        // А 7 samples, wrong first on TK02 only; Б 6 (TK01 03 04 08 06 07), right first on TK01 03 04;
        // В 2, right first on TK02 only. Timed scans of card samples: А 7, Б 7 (TK06 twice), В 3.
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
