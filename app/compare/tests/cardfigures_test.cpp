// The figures the charts draw, from the scans of a test card: a small day worked out by hand, and
// random days checked against a plain count over every sample, scan by scan.

#include "cardfigures.h"

#include <QRandomGenerator>
#include <QSet>
#include <QtTest>

#include <algorithm>

using namespace compare;

namespace {

const QDateTime kT0(QDate(2026, 12, 14), QTime(10, 0));

CardSample Sample(const char* code, CardParameter varied, double module, int level, int damage)
{
    CardSample s;
    s.sample = QString::fromLatin1(code);
    s.card = QStringLiteral("ТК-1");
    s.reference = QStringLiteral("ref-") + s.sample + QChar(0x1D) + QStringLiteral("end");
    s.varied = varied;
    s.moduleMm = module;
    s.level = level;
    s.damagePercent = damage;
    s.content = QStringLiteral("ASCII 20");
    return s;
}

QString Reference(const std::vector<CardSample>& card, const QString& code)
{
    for (const CardSample& s : card)
        if (s.sample == code) return s.reference;
    return QStringLiteral("ref-") + code;
}

QString Dump(const CardFigures& f)
{
    QString out;
    for (const ParameterChart& c : f.charts) {
        out += CardParameterName(c.parameter) + u'\n';
        for (const ScannerCurve& curve : c.curves) {
            out += QStringLiteral("  ") + curve.scanner + u':';
            for (const ParameterPoint& p : curve.points)
                out += QStringLiteral(" %1=%2/%3").arg(p.value).arg(p.correct).arg(p.samples);
            out += u'\n';
        }
    }
    for (const ScannerSpeed& s : f.speed) {
        out += QStringLiteral("%1: first %2/%3, median %4, times")
                   .arg(s.scanner)
                   .arg(s.firstReadCorrect)
                   .arg(s.samples)
                   .arg(s.medianMs ? QString::number(*s.medianMs) : QStringLiteral("-"));
        for (double ms : s.scanMs) out += QStringLiteral(" %1").arg(ms);
        out += u'\n';
    }
    return out;
}

// Every sample scanned by a scanner, by a plain walk over the scans: what the figures must count.
struct Oracle {
    const std::vector<Scan>& scans;
    const std::vector<CardSample>& card;

    std::vector<const Scan*> Of(const QString& scanner, const QString& code) const
    {
        std::vector<const Scan*> found;
        for (const Scan& s : scans)
            if (s.scanner.trimmed() == scanner && s.sample.trimmed() == code) found.push_back(&s);
        return found;
    }
    bool Correct(const QString& scanner, const CardSample& s) const
    {
        const auto found = Of(scanner, s.sample);
        return std::any_of(found.begin(), found.end(), [&](const Scan* x) { return x->text == s.reference; });
    }
    bool FirstCorrect(const QString& scanner, const CardSample& s) const
    {
        const Scan* first = nullptr;
        for (const Scan* x : Of(scanner, s.sample))
            if (!first || x->when < first->when || (x->when == first->when && x->id < first->id)) first = x;
        return first && first->text == s.reference;
    }
};

}  // namespace

class TstCardFigures : public QObject {
    Q_OBJECT

private slots:
    // A card of one base and samples around it, three scanners, every rule met at least once.
    void dayWorkedOutByHand()
    {
        using P = CardParameter;
        const std::vector<CardSample> card{
            Sample("B", P::None, 0.33, 4, 0),
            Sample("M17", P::ModuleWidth, 0.17, 4, 0),
            Sample("M25", P::ModuleWidth, 0.25, 4, 0),
            // Varies the width but lands on the base's: one point of two samples.
            Sample("M33", P::ModuleWidth, 0.33, 4, 0),
            Sample("L2", P::Level, 0.33, 2, 0),
            Sample("L6", P::Level, 0.33, 6, 0),
            Sample("D50", P::Damage, 0.33, 4, 50),
            Sample("D120", P::Damage, 0.33, 4, 120),
            // In no chart: they differ from the base in what no chart shows, but still count for speed.
            Sample("C", P::Content, 0.33, 4, 0),
            Sample("R", P::RowHeight, 0.33, 4, 0),
        };
        std::vector<Scan> scans;
        qint64 id = 0;
        const auto scan = [&](int minute, const char* code, const char* scanner, bool right,
                              std::optional<ScanTiming> timing = std::nullopt) {
            const QString c = QString::fromLatin1(code);
            QString text = Reference(card, c);
            if (!right) text.chop(3);  // cut off
            scans.push_back({++id, c, QString::fromLatin1(scanner), text, kT0.addSecs(minute * 60), timing});
        };
        const auto ms = [](qint64 m) { return ScanTiming{m, 20}; };
        // Scanner A: everything once, wrong on the narrowest module and past the damage it can repair.
        scan(1, "B", "A", true, ms(300));
        scan(2, "M17", "A", false, ms(500));
        scan(3, "M25", "A", true, ms(200));
        scan(4, "M33", "A", true);  // untimed: no time, but the sample counts
        scan(5, "L2", "A", true, ms(250));
        scan(6, "L6", "A", true, ScanTiming{900, 0});  // no character timed: no time either
        scan(7, "D50", "A", true, ms(400));
        scan(8, "D120", "A", false, ms(350));
        scan(9, "C", "A", true, ms(100));
        scan(10, "R", "A", true, ms(150));
        // Scanner B. Listed first but made later: its base was wrong first (a lost GS), right after.
        scan(21, "B", "B", true, ms(120));
        scan(20, "B", "B", false, ms(80));
        scan(22, "M17", "B", false, ms(90));
        scan(23, "M17", "B", false, ms(95));
        scan(24, "M25", "B", true, ms(110));
        // Right first and wrong after: read correctly, and a correct first read.
        scan(25, "L6", "B", true, ms(100));
        scan(26, "L6", "B", false, ms(70));
        scan(27, "D50", "B", false, ms(60));
        // Scanner " C ", named with blanks around as an older record may have it: the base only, and a
        // sample of no card and a scan without a linear code, neither of which counts.
        scan(30, "B", " C ", true, ms(40));
        scan(31, "X", " C ", false, ms(5000));
        scan(32, "", " C ", false, ms(5000));

        const CardFigures expected{
            {
                {P::ModuleWidth,
                 {
                     {QStringLiteral("A"), {{0.17, 1, 0}, {0.25, 1, 1}, {0.33, 2, 2}}},
                     // The base read right at the second try: correct, whatever the first said.
                     {QStringLiteral("B"), {{0.17, 1, 0}, {0.25, 1, 1}, {0.33, 1, 1}}},
                     {QStringLiteral("C"), {{0.33, 1, 1}}},
                 }},
                {P::Level,
                 {
                     {QStringLiteral("A"), {{2, 1, 1}, {4, 1, 1}, {6, 1, 1}}},
                     // Level 2 never scanned by B: no point, not a failure.
                     {QStringLiteral("B"), {{4, 1, 1}, {6, 1, 1}}},
                     {QStringLiteral("C"), {{4, 1, 1}}},
                 }},
                {P::Damage,
                 {
                     {QStringLiteral("A"), {{0, 1, 1}, {50, 1, 1}, {120, 1, 0}}},
                     {QStringLiteral("B"), {{0, 1, 1}, {50, 1, 0}}},
                     {QStringLiteral("C"), {{0, 1, 1}}},
                 }},
            },
            {
                // 10 samples, wrong first on M17 and D120; times of the 8 timed scans in scan order,
                // median of 100 150 200 250 300 350 400 500 = (250 + 300) / 2.
                {QStringLiteral("A"), 10, 8, 275.0, {300, 500, 200, 250, 400, 350, 100, 150}},
                // B, M17, M25, L6, D50: first right on M25 and L6 only. Times in scan order, so the
                // wrong base at minute 20 comes first; median of 60 70 80 90 95 100 110 120 = 92.5.
                {QStringLiteral("B"), 5, 2, 92.5, {80, 120, 90, 95, 110, 100, 70, 60}},
                {QStringLiteral("C"), 1, 1, 40.0, {40}},
            },
        };
        const CardFigures figures = ComputeCardFigures(scans, card);
        QCOMPARE(Dump(figures), Dump(expected));
        QVERIFY(figures == expected);
        QCOMPARE(figures.speed[1].FirstReadRate(), 0.4);
        QCOMPARE(figures.charts[0].curves[0].points[2].Share(), 1.0);
    }

    // A card that varies no charted parameter has no chart; scans of no card sample give nothing.
    void chartsOnlyForWhatTheCardVaries()
    {
        const std::vector<CardSample> card{Sample("B", CardParameter::None, 0.33, 4, 0),
                                           Sample("L2", CardParameter::Level, 0.33, 2, 0)};
        const std::vector<Scan> scans{{1, QStringLiteral("L2"), QStringLiteral("A"), card[1].reference, kT0, {}},
                                      {2, QStringLiteral("X"), QStringLiteral("B"), QStringLiteral("x"), kT0, {}}};
        const CardFigures figures = ComputeCardFigures(scans, card);
        QCOMPARE(figures.charts.size(), size_t(1));
        QCOMPARE(figures.charts[0].parameter, CardParameter::Level);
        QCOMPARE(figures.speed.size(), size_t(1));  // B scanned no card sample
        QCOMPARE(figures.speed[0].medianMs, std::nullopt);
        QVERIFY(ComputeCardFigures({scans[1]}, card).Empty());
    }

    // Random cards and days against a plain count over the samples; the order the scans come in
    // changes nothing.
    void randomDaysAgainstAPlainCount()
    {
        QRandomGenerator rng(20261214);
        const QStringList scanners{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
        for (int round = 0; round < 200; ++round) {
            std::vector<CardSample> card;
            const double widths[] = {0.17, 0.2, 0.25, 0.33};
            card.push_back(Sample("S0", CardParameter::None, 0.33, 4, 0));
            const int n = 1 + rng.bounded(12);
            for (int i = 1; i <= n; ++i) {
                const auto varied = static_cast<CardParameter>(1 + rng.bounded(6));
                CardSample s = Sample(qPrintable(QStringLiteral("S%1").arg(i)), varied, 0.33, 4, 0);
                if (varied == CardParameter::ModuleWidth) s.moduleMm = widths[rng.bounded(4)];
                if (varied == CardParameter::Level) s.level = 2 * rng.bounded(4);
                if (varied == CardParameter::Damage) s.damagePercent = 50 * rng.bounded(4);
                card.push_back(s);
            }
            std::vector<Scan> scans;
            const int m = rng.bounded(40);
            for (int i = 0; i < m; ++i) {
                const CardSample& s = card[rng.bounded(static_cast<quint32>(card.size()))];
                const bool right = rng.bounded(3) != 0;
                // Several scans share a minute: the id decides which came first.
                scans.push_back({i + 1, s.sample, scanners[rng.bounded(3)],
                                 right ? s.reference : QStringLiteral("wrong"), kT0.addSecs(60 * rng.bounded(5)),
                                 ScanTiming{rng.bounded(500), 10}});
            }
            const Oracle oracle{scans, card};
            const CardFigures figures = ComputeCardFigures(scans, card);

            for (const ScannerSpeed& sp : figures.speed) {
                int samples = 0, first = 0;
                for (const CardSample& s : card) {
                    if (oracle.Of(sp.scanner, s.sample).empty()) continue;
                    ++samples;
                    first += oracle.FirstCorrect(sp.scanner, s) ? 1 : 0;
                }
                QCOMPARE(sp.samples, samples);
                QCOMPARE(sp.firstReadCorrect, first);
            }
            int scannersOfCard = 0;
            for (const QString& scanner : scanners)
                scannersOfCard +=
                    std::any_of(scans.begin(), scans.end(), [&](const Scan& s) { return s.scanner == scanner; });
            QCOMPARE(figures.speed.size(), size_t(scannersOfCard));

            for (const ParameterChart& chart : figures.charts) {
                for (const ScannerCurve& curve : chart.curves) {
                    int counted = 0;
                    for (const ParameterPoint& p : curve.points) {
                        int samples = 0, correct = 0;
                        for (const CardSample& s : card) {
                            if (s.varied != chart.parameter && s.varied != CardParameter::None) continue;
                            const double value = chart.parameter == CardParameter::ModuleWidth ? s.moduleMm
                                                 : chart.parameter == CardParameter::Level     ? s.level
                                                                                               : s.damagePercent;
                            if (value != p.value || oracle.Of(curve.scanner, s.sample).empty()) continue;
                            ++samples;
                            correct += oracle.Correct(curve.scanner, s) ? 1 : 0;
                        }
                        QVERIFY(p.samples > 0);
                        QCOMPARE(p.samples, samples);
                        QCOMPARE(p.correct, correct);
                        counted += p.samples;
                    }
                    // Every sample of the chart the scanner scanned sits on one point.
                    int scanned = 0;
                    for (const CardSample& s : card)
                        if ((s.varied == chart.parameter || s.varied == CardParameter::None) &&
                            !oracle.Of(curve.scanner, s.sample).empty())
                            ++scanned;
                    QCOMPARE(counted, scanned);
                    QVERIFY(std::is_sorted(curve.points.begin(), curve.points.end(),
                                           [](const auto& a, const auto& b) { return a.value < b.value; }));
                }
            }

            std::vector<Scan> shuffled = scans;
            std::reverse(shuffled.begin(), shuffled.end());
            QVERIFY(ComputeCardFigures(shuffled, card) == figures);
        }
    }

    void everyParameterHasItsOwnName()
    {
        QStringList names;
        for (int p = 0; p <= static_cast<int>(CardParameter::QuietZone); ++p)
            names << CardParameterName(static_cast<CardParameter>(p));
        QVERIFY(!names.contains(QString()));
        QCOMPARE(names.size(), QSet<QString>(names.begin(), names.end()).size());
        QCOMPARE(CardParameterName(CardParameter::ModuleWidth), QStringLiteral("ширина модуля, мм"));
    }
};

QTEST_GUILESS_MAIN(TstCardFigures)
#include "cardfigures_test.moc"
