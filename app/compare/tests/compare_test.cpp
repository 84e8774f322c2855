// The comparison rules on plain values: visible control characters, the keyboard-layout twins,
// the character diff and its kinds, the reference of a sample, the table, the per-scanner figures
// and the CSV file.

#include "comparefixture.h"
#include "comparison.h"
#include "comparisoncsv.h"
#include "comparisonreport.h"
#include "layouttwin.h"
#include "textdiff.h"
#include "visibletext.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace compare;

// Needed so that QTest::addColumn<Kinds> and QFETCH can carry the set as a test column. The macro
// specialises a Qt template, so it stands at global scope with the qualified name and ahead of its
// first use.
Q_DECLARE_METATYPE(compare::Kinds)

namespace {

// Folds the listed kinds into one set with |=, so a data row can state its expected result in a
// single expression.
Kinds K(std::initializer_list<Kind> kinds)
{
    Kinds k;
    for (Kind x : kinds) k |= x;
    return k;
}

// Writes the group separator U+001D as "~", so "01~21" becomes five characters with the separator
// in the middle. A plain "\x1D21" would not do, because a C++ hex escape also takes the digits
// that follow it. The price is that a real tilde cannot be written through this helper.
QString Gs(const char* text) { return QString::fromUtf8(text).replace(u'~', QChar(0x1D)); }

// Longest common subsequence length by the plain table, to check that the diff keeps as much as
// possible.
int LcsLength(const QString& a, const QString& b)
{
    // One row and one column more than the texts have characters. Row 0 and column 0 stand for an
    // empty prefix and keep the zero they are initialised with.
    std::vector<std::vector<int>> t(static_cast<size_t>(a.size() + 1),
                                    std::vector<int>(static_cast<size_t>(b.size() + 1)));
    // t[i][j] is the answer for the first i characters of a and the first j of b. For "AB" against
    // "B", t[1][1] is 0, then the equal B makes t[2][1] = t[1][0] + 1 = 1. Filling row by row
    // ensures that the three neighbours read here are already final.
    for (qsizetype i = 1; i <= a.size(); ++i)
        for (qsizetype j = 1; j <= b.size(); ++j)
            t[i][j] = a[i - 1] == b[j - 1] ? t[i - 1][j - 1] + 1 : std::max(t[i - 1][j], t[i][j - 1]);
    return t[a.size()][b.size()];
}

}  // namespace

// QtTest runs the private slots in the order declared, and a slot named with the suffix _data
// fills the table for the test of the same name, which then runs once per row. The tests share no
// members, so each can be run alone or moved.
class TstCompare : public QObject {
    Q_OBJECT
private slots:
    void visibleText_data();
    void visibleText();
    void layoutTwinsRoundTrip();
    void layoutTwinExamples();
    void diffRebuildsBothTextsAndKeepsMost();
    void diffPieces();
    void classify_data();
    void classify();
    void majorityCountsScannersNotScans();
    void tieDecidesNothingUntilTheOperatorPicks();
    void comparisonTableOfTheFixture();
    void perScannerFigures();
    void operatorMarkWins();
    void cardReferenceWinsOverVoteAndMark();
    void scansWithoutSampleAreCounted();
    void median_data();
    void median();
    void csv();
    void formulaStartsNeutralised_data();
    void formulaStartsNeutralised();
    void diffHtmlEscapesAndMarks();
    void reportRowsAndFigures();
};

void TstCompare::visibleText_data()
{
    // The column names must equal the variable names that QFETCH uses in the test body, and the
    // types must match too; a mismatch shows up only at run time.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("visible");
    QTest::newRow("GS between fields") << Gs("01~21") << "01<GS>21";
    // The length 7 is passed explicitly because the text holds a NUL, at which a length-less
    // conversion would stop before the "c".
    QTest::newRow("CR LF tab NUL") << QString::fromLatin1("a\r\n\tb\0c", 7) << "a<CR><LF><HT>b<NUL>c";
    QTest::newRow("DEL") << QString::fromLatin1("x\x7Fy") << "x<DEL>y";
    QTest::newRow("printable text and Cyrillic unchanged") << "Маркировка <01>"
                                                           << "Маркировка <01>";
}

void TstCompare::visibleText()
{
    QFETCH(QString, text);
    QFETCH(QString, visible);
    QCOMPARE(VisibleText(text), visible);
}

void TstCompare::layoutTwinsRoundTrip()
{
    // Every key maps to one character in each layout, so going there and back is the identity.
    for (char16_t u = 32; u < 127; ++u) {
        // The round trip also covers signs that are on different keys in the two layouts: "/"
        // becomes "." and the way back finds "." on the Russian row at the place of "/". It holds
        // only while neither key row lists a character twice, since the lookup takes the first
        // hit.
        const QChar c(u);
        QCOMPARE(RussianToUs(UsToRussian(c)), c);
    }
    // U+0410 to U+044F is the unbroken run from "А" to "я". Starting from the Russian side checks
    // the opposite order of the two mappings.
    for (char16_t u = 0x0410; u <= 0x044F; ++u) {
        const QChar c(u);
        if (c == QChar(u'Ё') || c == QChar(u'ё')) continue;
        QCOMPARE(UsToRussian(RussianToUs(c)), c);
        // The identity check above cannot see a letter missing from the key table: the mapping
        // returns an unlisted character unchanged, so it would still come back as itself. Landing
        // in ASCII proves that the letter was really found.
        QVERIFY2(RussianToUs(c).unicode() < 127, qPrintable(QString(c)));  // every Russian letter has a key
    }
}

void TstCompare::layoutTwinExamples()
{
    QCOMPARE(UsToRussian(u'A'), QChar(u'Ф'));
    QCOMPARE(UsToRussian(u'f'), QChar(u'а'));
    QCOMPARE(UsToRussian(u','), QChar(u'б'));
    QCOMPARE(UsToRussian(u'/'), QChar(u'.'));  // and "." is "ю": the two layouts shift these signs
    QCOMPARE(UsToRussian(u'.'), QChar(u'ю'));
    QCOMPARE(UsToRussian(u'?'), QChar(u','));
    // The row of digits differs only with Shift held, so "@" has a counterpart while the plain
    // digit 7 below stays itself.
    QCOMPARE(UsToRussian(u'@'), QChar(u'"'));
    QCOMPARE(UsToRussian(u'7'), QChar(u'7'));  // digits are the same keys
    QVERIFY(IsLayoutTwin(u'P', u'З'));
    QVERIFY(IsLayoutTwin(u'З', u'P'));
    // "P" is not on the Russian row, so RussianToUs gives "P" back and the second half of the twin
    // test would hold. Only the check that the two characters differ makes the answer false.
    QVERIFY(!IsLayoutTwin(u'P', u'P'));
}

void TstCompare::diffRebuildsBothTextsAndKeepsMost()
{
    // The fixed seed repeats the same 500 pairs on each run, so a failure can be reproduced.
    QRandomGenerator rng(1405);
    // Only six characters, so that random texts share many of them and several alignments compete.
    // The set mixes a separator, the layout twins "a" and "ф", and a digit that both layouts
    // share.
    const QString alphabet = Gs("ab~Фф1");
    for (int round = 0; round < 500; ++round) {
        auto random = [&] {
            QString s;
            // Lengths run from 0 to 13, so empty texts on either side are drawn as well.
            const int n = rng.bounded(14);
            for (int i = 0; i < n; ++i) s += alphabet[rng.bounded(alphabet.size())];
            return s;
        };
        const QString a = random(), b = random();
        const std::vector<DiffPiece> pieces = DiffTexts(a, b);
        QString ref, scan;
        int same = 0;
        for (size_t i = 0; i < pieces.size(); ++i) {
            const DiffPiece& p = pieces[i];
            QVERIFY(!p.text.isEmpty());
            if (i > 0) {
                // Together with the next check this fixes one form for the pieces: neighbours
                // differ in operation, and where text was replaced, the lost part comes before the
                // added one.
                QVERIFY(pieces[i - 1].op != p.op);                                      // merged
                QVERIFY(!(pieces[i - 1].op == DiffOp::Extra && p.op == DiffOp::Lost));  // lost first
            }
            // Same and Lost pieces joined give the reference, Same and Extra pieces give the scan,
            // so no character may be dropped, doubled or moved.
            if (p.op != DiffOp::Extra) ref += p.text;
            if (p.op != DiffOp::Lost) scan += p.text;
            if (p.op == DiffOp::Same) same += static_cast<int>(p.text.size());
        }
        QCOMPARE(ref, a);
        QCOMPARE(scan, b);
        // Rebuilding both texts is not enough: a diff that calls the whole reference lost and the
        // whole scan added would pass it. Requiring the kept length to equal the longest common
        // subsequence rules that out.
        QCOMPARE(same, LcsLength(a, b));
        // A difference of any sort must end up under at least one kind, and equal texts under
        // none; otherwise a mismatch could appear without a reason.
        QCOMPARE(Classify(pieces).Empty(), a == b);
    }
}

void TstCompare::diffPieces()
{
    // The reference loses its separator, and then "AB" is replaced by "ФИ", which gives a Lost
    // piece followed by an Extra one between two kept stretches.
    const std::vector<DiffPiece> expected{{DiffOp::Same, "01"}, {DiffOp::Lost, Gs("~")}, {DiffOp::Same, "21"},
                                          {DiffOp::Lost, "AB"}, {DiffOp::Extra, "ФИ"},   {DiffOp::Same, "9"}};
    QCOMPARE(DiffTexts(Gs("01~21AB9"), "0121ФИ9"), expected);
    QVERIFY(DiffTexts("", "").empty());
    // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
    // inside the braces.
    QCOMPARE(DiffTexts("abc", ""), (std::vector<DiffPiece>{{DiffOp::Lost, "abc"}}));
}

void TstCompare::classify_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("scanned");
    QTest::addColumn<Kinds>("kinds");
    const QString label = comparefixture::kLabel;
    QTest::newRow("equal") << label << label << Kinds();
    QTest::newRow("GS lost in the middle") << Gs("0104~21ab") << "010421ab" << K({Kind::LostControl});
    QTest::newRow("GS added") << "010421ab" << Gs("0104~21ab") << K({Kind::ExtraControl});
    QTest::newRow("whole text in the Russian layout")
        << label << comparefixture::TypedInRussian(label) << K({Kind::WrongLayout});
    // The lost characters "EFGH" reach the end of the reference and nothing was added, which is
    // what sets this apart from a loss in the middle.
    QTest::newRow("cut off") << "ABCDEFGH"
                             << "ABCD" << K({Kind::CutOff});
    QTest::newRow("nothing read counts as cut off") << "ABCD"
                                                    << "" << K({Kind::CutOff});
    // Only a control character went missing at the end: the text itself is whole.
    QTest::newRow("GS lost at the very end") << Gs("AB~") << "AB" << K({Kind::LostControl});
    // Two separate losses in one scan, the separator after "01" and the tail "CDEF", so the result
    // is a set and not a single kind.
    QTest::newRow("GS lost and the end cut") << Gs("01~21ABCDEF") << "0121AB" << K({Kind::LostControl, Kind::CutOff});
    // "ФИС" is what the keys A, B and C type in the Russian layout, and "DEF" is gone. The
    // replaced part and the missing tail have to be told apart although they touch.
    QTest::newRow("Russian layout and cut off") << "ABCDEF"
                                                << "ФИС" << K({Kind::WrongLayout, Kind::CutOff});
    // Two scans in a row in an unselected field: the second is appended to the first.
    QTest::newRow("an earlier scan glued in front") << "0104600439931256"
                                                    << "PDF4170104600439931256" << K({Kind::Other});
    QTest::newRow("one letter changed") << "ABC"
                                        << "AXC" << K({Kind::Other});
    // The middle letter is the Cyrillic "В", which sits on the key of "D". The key of "B" types
    // "И", so looking alike does not make the two characters layout twins.
    QTest::newRow("look-alike Cyrillic letter is no layout fault") << "ABC"
                                                                   << "AВC" << K({Kind::Other});
    // The separator is missing and "^" stands in its place. Only the lost control character is
    // expected; the printable sign adds no second kind.
    QTest::newRow("GS sent as a printable stand-in") << Gs("01~21") << "01^21" << K({Kind::LostControl});
    // The literal is split after \x1e so that the hex escape does not take in the digits "21".
    // Swapping one control character for another is expected as Other, not as one lost plus one
    // added.
    QTest::newRow("one control character for another") << Gs("01~21")
                                                       << "01\x1e"
                                                          "21"
                                                       << K({Kind::Other});
}

void TstCompare::classify()
{
    QFETCH(QString, reference);
    QFETCH(QString, scanned);
    QFETCH(Kinds, kinds);
    const Kinds got = Classify(reference, scanned);
    // The message spells out both sets by their names, so a failed row shows which kinds differ.
    QVERIFY2(got == kinds, qPrintable(KindNames(got).join(", ") + " != " + KindNames(kinds).join(", ")));
}

void TstCompare::majorityCountsScannersNotScans()
{
    // One scanner sending the same wrong text three times does not outvote two scanners.
    std::vector<Scan> scans{{1, "S", "A", "right", {}, {}},
                            {2, "S", "B", "right", {}, {}},
                            {3, "S", "C", "wrong", {}, {}},
                            {4, "S", "C", "wrong", {}, {}},
                            {5, "S", "C", "wrong", {}, {}}};
    std::vector<const Scan*> ptrs;
    // The pointers refer to elements of scans, so that vector must not grow or go away while they
    // are in use.
    for (const Scan& s : scans) ptrs.push_back(&s);
    const Reference ref = MajorityReference(ptrs);
    QCOMPARE(ref.text, QStringLiteral("right"));
    // Counts the scanners that sent the chosen text, here A and B.
    QCOMPARE(ref.scanners, 2);
    QCOMPARE(ref.source, ReferenceSource::Majority);
}

void TstCompare::tieDecidesNothingUntilTheOperatorPicks()
{
    const QDateTime t(QDate(2026, 12, 14), QTime(10, 0));
    // One scanner each, the second with more scans and the first scanned first: neither the count
    // of scans nor the order decides which scanner was right.
    const std::vector<Scan> scans{{2, "S", "B", "second", t.addSecs(60), ScanTiming{100, 6}},
                                  {3, "S", "B", "second", t.addSecs(90), ScanTiming{100, 6}},
                                  {1, "S", "A", "first", t, ScanTiming{200, 5}},
                                  {4, "T", "A", "agreed", t, {}},
                                  {5, "T", "B", "agreed", t, {}}};
    // Rows come out by sample code, so "S" is row 0 and "T" is row 1, and the cells follow the
    // scanner names, A before B. The indexes below rely on both orders.
    const Comparison c = Compare(scans);
    QCOMPARE(c.rows.size(), size_t(2));
    const SampleRow& tie = c.rows[0];
    QCOMPARE(tie.reference.source, ReferenceSource::Tie);
    QVERIFY(tie.reference.text.isEmpty());
    QCOMPARE(ReferenceSourceName(ReferenceSource::Tie), QStringLiteral("не решено"));
    for (const Cell& cell : tie.cells) {
        QVERIFY(cell.Undecided());
        QCOMPARE(cell.matches, 0);
        QVERIFY(cell.kinds.Empty());
        QCOMPARE(CellText(cell), QStringLiteral("не решено"));
    }
    // What the operator can pick from: each scanner's own texts.
    QCOMPARE(tie.cells[0].texts, QStringList{"first"});
    QCOMPARE(tie.cells[1].texts, QStringList{"second"});
    // Counted for nobody: neither a match nor a fault, but still timed.
    for (const ScannerStats& st : c.stats) {
        // The one match per scanner comes from sample "T", where both sent "agreed".
        QCOMPARE(st.matches, 1);
        QCOMPARE(st.Mismatches(), 0);
        for (Kind k : kAllKinds) QCOMPARE(st.KindCount(k), 0);
    }
    QCOMPARE(c.stats[0].undecided, 1);
    QCOMPARE(c.stats[1].undecided, 2);
    // Both timed scans of B belong to the undecided sample, so the median of 100 shows that a tie
    // does not remove them from the timing.
    QCOMPARE(*c.stats[1].medianMs, 100.0);

    // The operator picks A's scan: now B's scans are judged against it.
    const Comparison picked = Compare(scans, {{"S", "first"}});
    QCOMPARE(picked.rows[0].reference.source, ReferenceSource::Operator);
    QVERIFY(picked.rows[0].cells[0].AllMatch());
    QCOMPARE(picked.rows[0].cells[1].matches, 0);
    // Both scans of "second" now count as mismatches, since the figures count scans and not
    // samples.
    QCOMPARE(picked.stats[1].Mismatches(), 2);
    QCOMPARE(picked.stats[1].undecided, 0);
}

void TstCompare::comparisonTableOfTheFixture()
{
    const Comparison c = Compare(comparefixture::Scans());
    QCOMPARE(c.scanners, (QStringList{"Datalogic QD2430", "Honeywell 1450g", "Mertech 2310", "Zebra DS2208"}));
    // Each row is flattened to one line, so a failed comparison shows the whole row that differs
    // rather than a single field.
    QStringList table;
    for (const SampleRow& row : c.rows) {
        QStringList line{row.sample, ReferenceSourceName(row.reference.source),
                         QString::number(row.reference.scanners)};
        for (const Cell& cell : row.cells) line << CellText(cell);
        table << line.join(" | ");
    }
    const QStringList expected{
        "4600439931256 | большинство | 3 | не совпадает: неверная раскладка | совпадает | совпадает | совпадает",
        "4607001234567 | большинство | 3 | совпадает | совпадает | не совпадает: потерян управляющий символ | "
        "совпадает",
        "4650001234561 | большинство | 3 | совпадает | совпадает | не совпадает: текст обрезан | совпадает 2 из 2",
    };
    // The scanner count stays 3 in the last row although Zebra sent the text twice: its repeats
    // show up only as "2 из 2" in its own cell.
    QCOMPARE(table, expected);
    QCOMPARE(c.rows[1].reference.text, comparefixture::kGs1);
    QCOMPARE(c.rows[1].cells[2].mismatches, QStringList{comparefixture::WithoutGs(comparefixture::kGs1)});
    QVERIFY(c.rows[0].cells[0].mismatches.size() == 1);
}

void TstCompare::perScannerFigures()
{
    const Comparison c = Compare(comparefixture::Scans());
    const qint64 gs1 = comparefixture::kGs1.size(), label = comparefixture::kLabel.size(),
                 longText = comparefixture::LongText().size();
    struct Expected {
        int scans, matches, lost, layout, cut;
        double median, charsPerSecond;
    };
    // The entries stand in the order of the sorted scanner names. Speed is total characters over
    // total time, not a mean of per-scan speeds, so long scans weigh more. The third scanner's
    // count is smaller by the two lost separators, and its cut text contributes 255 characters.
    const Expected expected[] = {
        {3, 2, 0, 1, 0, 240, (gs1 + label + longText) * 1000.0 / (240 + 160 + 1100)},
        {3, 3, 0, 0, 0, 150, (gs1 + label + longText) * 1000.0 / (150 + 100 + 700)},
        {3, 1, 1, 0, 1, 310, (gs1 - 2 + label + 255) * 1000.0 / (310 + 200 + 800)},
        // Four scans: the median is the mean of the middle two, 180 and 880.
        {4, 4, 0, 0, 0, 530, (gs1 + label + 2 * longText) * 1000.0 / (180 + 120 + 900 + 880)},
    };
    QCOMPARE(c.stats.size(), size_t(4));
    for (size_t i = 0; i < 4; ++i) {
        const ScannerStats& s = c.stats[i];
        const Expected& e = expected[i];
        QCOMPARE(s.scans, e.scans);
        QCOMPARE(s.matches, e.matches);
        // Holds because the fixture has no tie; an undecided scan would be neither a match nor a
        // mismatch.
        QCOMPARE(s.Mismatches(), e.scans - e.matches);
        QCOMPARE(s.KindCount(Kind::LostControl), e.lost);
        QCOMPARE(s.KindCount(Kind::WrongLayout), e.layout);
        QCOMPARE(s.KindCount(Kind::CutOff), e.cut);
        QCOMPARE(s.KindCount(Kind::Other), 0);
        QCOMPARE(*s.medianMs, e.median);
        // The rate comes from a division, so it is compared with a relative tolerance instead of
        // bit by bit.
        QVERIFY(qFuzzyCompare(*s.charsPerSecond, e.charsPerSecond));
    }
}

void TstCompare::operatorMarkWins()
{
    const QString russian = comparefixture::TypedInRussian(comparefixture::kLabel);
    const Comparison c = Compare(comparefixture::Scans(), {{"4600439931256", russian}});
    const SampleRow& row = c.rows[0];
    QCOMPARE(row.reference.source, ReferenceSource::Operator);
    QCOMPARE(row.reference.text, russian);
    // Only one scanner sent the marked text; the operator's choice does not need a majority behind
    // it.
    QCOMPARE(row.reference.scanners, 1);
    QVERIFY(row.cells[0].AllMatch());
    // The scanner that sent the Latin text is now the one at fault. The kind stays the same
    // because layout twins are recognised in both directions.
    QCOMPARE(CellText(row.cells[1]), QStringLiteral("не совпадает: неверная раскладка"));
    // Other samples keep their majority.
    QCOMPARE(c.rows[1].reference.source, ReferenceSource::Majority);
}

// The card printed the text, so it is the reference whatever the scanners sent or the operator
// picked; samples of no card keep the vote.
void TstCompare::cardReferenceWinsOverVoteAndMark()
{
    const QDateTime t0(QDate(2026, 12, 14), QTime(9, 0));
    qint64 id = 0;
    const auto scan = [&](const char* sample, const char* scanner, const QString& text) {
        // Each call advances the shared counter, so the scans get rising ids and times one second
        // apart. A braced list evaluates its elements from left to right, which keeps that order
        // fixed.
        ++id;
        return Scan{id, QString::fromUtf8(sample), QString::fromUtf8(scanner), text, t0.addSecs(id), {}};
    };
    const std::vector<Scan> scans{
        // Two scanners lose the GS: the vote would take their text; a blank-padded code as an older
        // record may carry it still names the card's sample.
        scan(" T1 ", "A", Gs("01~21")),
        scan("T1", "B", Gs("0121")),
        scan("T1", "C", Gs("0121")),
        // A tie the card decides.
        scan("T2", "A", "x"),
        scan("T2", "B", "y"),
        // No card: the vote.
        scan("T3", "A", "v"),
        scan("T3", "B", "v"),
        scan("T3", "C", "w"),
    };
    CardSample t1, t2, unscanned;
    t1.sample = "T1";
    t1.reference = Gs("01~21");
    t2.sample = "T2";
    t2.reference = "y";
    unscanned.sample = "T9";
    unscanned.reference = "never scanned";
    // The operator had marked the lost-GS text on T1 before the card was stored: the card wins.
    const Comparison c = Compare(scans, {{"T1", Gs("0121")}, {"T3", "w"}}, {t1, t2, unscanned});
    QCOMPARE(c.rows.size(), size_t(3));  // a card sample nobody scanned makes no row

    QStringList table;
    for (const SampleRow& row : c.rows) {
        QStringList line{row.sample, ReferenceSourceName(row.reference.source), VisibleText(row.reference.text),
                         QString::number(row.reference.scanners)};
        // A scanner that did not scan the sample gives an empty cell text, which is why the "T2"
        // line expected below ends in a bare separator for C.
        for (const Cell& cell : row.cells) line << CellText(cell);
        table << line.join(" | ");
    }
    const QStringList expected{
        "T1 | эталон карты | 01<GS>21 | 1 | совпадает | не совпадает: потерян управляющий символ | "
        "не совпадает: потерян управляющий символ",
        "T2 | эталон карты | y | 1 | не совпадает: другие отличия | совпадает | ",
        // The operator's mark still holds where no card speaks.
        "T3 | отмечен оператором | w | 1 | не совпадает: другие отличия | не совпадает: другие отличия | совпадает",
    };
    QCOMPARE(table, expected);
    // The tie the card decided leaves nothing undecided: each scanner sent one right text.
    for (const ScannerStats& st : c.stats) {
        QCOMPARE(st.undecided, 0);
        // A is right on "T1", B on "T2" and C on "T3", where the mark "w" overrules the two
        // scanners that sent "v".
        QCOMPARE(st.matches, 1);
    }
}

void TstCompare::scansWithoutSampleAreCounted()
{
    // No linear code: the scan belongs to no sample and must not form a group of unrelated texts.
    const Comparison c =
        Compare({{1, "  ", "A", "x", {}, {}}, {2, "", "B", "y", {}, {}}, {3, "S", "\tA ", "z", {}, {}}});
    QCOMPARE(c.withoutSample, 2);
    QCOMPARE(c.rows.size(), size_t(1));
    // B's only scan has no sample, so B gets no column at all, while "\tA " is trimmed and counted
    // as "A".
    QCOMPARE(c.scanners, QStringList{"A"});
    // Without a timed scan the figures are absent rather than zero, so they cannot be read as an
    // instant scan.
    QVERIFY(!c.stats[0].medianMs);
    QVERIFY(!c.stats[0].charsPerSecond);
}

void TstCompare::median_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<double>("median");
    QTest::newRow("one") << QList<double>{7} << 7.0;
    QTest::newRow("odd, unsorted") << QList<double>{9, 1, 5} << 5.0;
    // Sorted, the values are 1 2 3 4, and the median is the mean of the middle two, (2 + 3) / 2.
    QTest::newRow("even") << QList<double>{4, 1, 3, 2} << 2.5;
}

void TstCompare::median()
{
    QFETCH(QList<double>, values);
    QFETCH(double, median);
    QCOMPARE(*Median(std::vector<double>(values.begin(), values.end())), median);
    QVERIFY(!Median({}));
}

void TstCompare::csv()
{
    // The codes and texts bring in a comma, quotes, a separator and leading formula signs. "=S3"
    // sorts before the codes starting with "S", so the order follows the raw code and not the form
    // with the apostrophe.
    const Comparison c = Compare({{1, "S1", "A", Gs("x~y"), {}, {}},
                                  {2, "S1", "B", "xy", {}, {}},
                                  {3, "S1", "C", Gs("x~y"), {}, {}},
                                  {4, "S2,\"b\"", "A", "say \"hi\"", {}, {}},
                                  // A sample code that a spreadsheet would run, and a tie.
                                  {5, "=S3", "A", "@SUM(A1)", {}, {}},
                                  {6, "=S3", "B", "-2+3", {}, {}},
                                  {7, "S4", "C", "+7 900", {}, ScanTiming{250, 6}}});
    // The file starts with the UTF-8 byte order mark, by which spreadsheets recognise the
    // encoding. Fields are quoted, inner quotes doubled, lines end in CR LF, and an empty line
    // parts the two tables. C's speed is 6 characters in 250 ms, written "24.0" with a point,
    // unlike the decimal comma of the page.
    const QByteArray expected =
        QByteArrayLiteral("\xEF\xBB\xBF") +
        QStringLiteral("\"Образец (штрихкод)\",\"Эталон\",\"Эталон выбран\",\"A\",\"B\",\"C\"\r\n"
                       "\"'=S3\",\"\",\"не решено\",\"не решено\",\"не решено\",\"\"\r\n"
                       "\"S1\",\"x<GS>y\",\"большинство\",\"совпадает\",\"не совпадает: потерян управляющий "
                       "символ\",\"совпадает\"\r\n"
                       "\"S2,\"\"b\"\"\",\"say \"\"hi\"\"\",\"большинство\",\"совпадает\",\"\",\"\"\r\n"
                       "\"S4\",\"'+7 900\",\"большинство\",\"\",\"\",\"совпадает\"\r\n"
                       "\r\n"
                       "\"Сканер\",\"Сканов\",\"Совпало\",\"Не совпало\",\"Не решено\",\"потерян управляющий символ\","
                       "\"лишний управляющий символ\",\"неверная раскладка\",\"текст обрезан\",\"другие отличия\","
                       "\"Медиана, мс\",\"Скорость, симв./с\"\r\n"
                       "\"A\",\"3\",\"2\",\"0\",\"1\",\"0\",\"0\",\"0\",\"0\",\"0\",\"\",\"\"\r\n"
                       "\"B\",\"2\",\"0\",\"1\",\"1\",\"1\",\"0\",\"0\",\"0\",\"0\",\"\",\"\"\r\n"
                       "\"C\",\"2\",\"2\",\"0\",\"0\",\"0\",\"0\",\"0\",\"0\",\"0\",\"250\",\"24.0\"\r\n")
            .toUtf8();
    QCOMPARE(ComparisonCsv(c), expected);
}

void TstCompare::formulaStartsNeutralised_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("written");
    QTest::newRow("=") << "=1+2"
                       << "'=1+2";
    // The first character alone decides, so harmless data such as a phone number gets the
    // apostrophe too.
    QTest::newRow("+ (a phone number)") << "+7 900 000"
                                        << "'+7 900 000";
    QTest::newRow("-") << "-2+3"
                       << "'-2+3";
    QTest::newRow("@") << "@SUM(A1)"
                       << "'@SUM(A1)";
    QTest::newRow("Tab") << "\tx"
                         << "'\tx";
    QTest::newRow("CR") << "\rx"
                        << "'\rx";
    // Only the first character counts; an apostrophe already there is the text's own.
    QTest::newRow("inside") << "a=b+c"
                            << "a=b+c";
    QTest::newRow("apostrophe") << "'x"
                                << "'x";
    QTest::newRow("empty") << ""
                           << "";
}

void TstCompare::formulaStartsNeutralised()
{
    QFETCH(QString, value);
    QFETCH(QString, written);
    QCOMPARE(WithoutFormula(value), written);
}

void TstCompare::diffHtmlEscapesAndMarks()
{
    // The control character has to become "<GS>" before the escaping; done the other way round,
    // its brackets would reach the view as markup and the name would vanish.
    const QString html = DiffHtml(DiffTexts(Gs("<a>~&"), "<a>&x"));
    // Markup in the texts stays text; the lost GS is struck through, the added x underlined.
    QVERIFY2(html.startsWith(
                 "&lt;a&gt;<span style=\"background:#f4b4b4;text-decoration:line-through\">&lt;GS&gt;</span>&amp;"),
             qPrintable(html));
    QVERIFY(html.endsWith("<span style=\"background:#b4e6b4;text-decoration:underline\">x</span>"));
}

void TstCompare::reportRowsAndFigures()
{
    const Comparison c = Compare(comparefixture::Scans());
    QCOMPARE(ReportFields(), (QStringList{"SAMPLE", "REFERENCE", "SOURCE", "RESULTS"}));
    const auto rows = ReportRows(c);
    QCOMPARE(rows.size(), size_t(3));
    QCOMPARE(rows[1][0].toString(), QStringLiteral("4607001234567"));
    QCOMPARE(rows[1][1].toString(), VisibleText(comparefixture::kGs1));
    QCOMPARE(rows[1][3].toString(), QStringLiteral("Datalogic QD2430: совпадает\nHoneywell 1450g: совпадает\n"
                                                   "Mertech 2310: не совпадает: потерян управляющий символ\n"
                                                   "Zebra DS2208: совпадает"));
    const QStringList stats = StatsText(c).split(u'\n');
    QCOMPARE(stats.size(), 4);
    // The part after the last semicolon is cut off before comparing, because the speed there
    // depends on the lengths of the fixture's texts. The last one is needed since semicolons also
    // stand between the earlier parts.
    QCOMPARE(stats[0].left(stats[0].lastIndexOf(u';')),
             QStringLiteral("Datalogic QD2430: сканов 3, совпало 2 (неверная раскладка — 1); медиана 240 мс"));
    QVERIFY(stats[2].contains(QStringLiteral("(потерян управляющий символ — 1; текст обрезан — 1)")));
    QCOMPARE(FormatRate(1000.0 / 3), QStringLiteral("333,3 симв./с"));
    QCOMPARE(FormatMs(std::nullopt), QStringLiteral("—"));
}

// The tests work on plain values and need no event loop, so the main function creates no
// application object.
QTEST_APPLESS_MAIN(TstCompare)
#include "compare_test.moc"
