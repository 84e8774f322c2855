// The test card's rules on plain values: how damage is counted and where it falls, the samples a
// plan makes, the texts the samples carry, and the pictures read back as a scanner reads them.

#include "cardcontent.h"
#include "cardplan.h"
#include "cardreader.h"
#include "cardrows.h"
#include "cardsamples.h"
#include "damage.h"
#include "samplepicture.h"

#include "encoder/pdf417.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <set>
#include <stdexcept>

using compare::CardParameter;
using compare::CardSample;
using namespace testcard;

namespace {

const QDateTime kCreated(QDate(2026, 12, 14), QTime(15, 30, 12));

// Everything of a sample but its name and what it varies, to compare prints.
CardSample Print(CardSample s)
{
    s.sample.clear();
    s.varied = CardParameter::None;
    return s;
}

}  // namespace

Q_DECLARE_METATYPE(testcard::CardPlan)
Q_DECLARE_METATYPE(std::vector<int>)
Q_DECLARE_METATYPE(std::optional<std::vector<double>>)

class TestCardTest : public QObject {
    Q_OBJECT

private slots:
    void damageCounts_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("codewords");
        QTest::newRow("undamaged") << 4 << 0 << 0;
        // Level 2 corrects 3 codewords: 1.5 rounds up, so "50 %" erases 2 of 3.
        QTest::newRow("L2 50 %") << 2 << 50 << 2;
        QTest::newRow("L2 90 %") << 2 << 90 << 3;
        QTest::newRow("L2 100 %") << 2 << 100 << 3;
        QTest::newRow("L2 120 %") << 2 << 120 << 4;
        QTest::newRow("L4 50 %") << 4 << 50 << 8;
        QTest::newRow("L4 90 %") << 4 << 90 << 14;
        QTest::newRow("L4 120 %") << 4 << 120 << 18;
        QTest::newRow("L6 120 %") << 6 << 120 << 76;
        // 101 % of 15 is 15.15, nearest 15: a share past the capacity must pass it.
        QTest::newRow("L4 just past") << 4 << 101 << 16;
        // 10 % of 1 is 0.1, nearest 0: a damaged sample loses at least one codeword.
        QTest::newRow("L1 10 %") << 1 << 10 << 1;
        // Level 0 corrects nothing: within its capacity is no damage, past it one codeword.
        QTest::newRow("L0 90 %") << 0 << 90 << 0;
        QTest::newRow("L0 120 %") << 0 << 120 << 1;
    }
    void damageCounts()
    {
        QFETCH(int, level);
        QFETCH(int, percent);
        QFETCH(int, codewords);
        QCOMPARE(DamagedCodewords(level, percent), codewords);
        // Re-derived: within capacity never more than the level corrects, past it always more.
        const int capacity = (1 << level) - 1;
        QCOMPARE(CorrectableCodewords(level), capacity);
        if (percent <= 100)
            QVERIFY(codewords <= capacity);
        else
            QVERIFY(codewords > capacity);
    }

    void erasedCodewordsRunAcrossFromTheMiddleRowAndSpareTheLengthDescriptor_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("count");
        QTest::addColumn<std::vector<int>>("erased");
        // 10 rows of 3: the middle row is row 5, codewords 15, 16, 17, then row 6.
        QTest::newRow("across and on") << 10 << 3 << 4 << std::vector<int>{15, 16, 17, 18};
        // Past the last codeword the band goes on at the top, over codeword 0.
        QTest::newRow("wraps") << 3 << 2 << 5 << std::vector<int>{2, 3, 4, 5, 1};
        QTest::newRow("single column") << 4 << 1 << 3 << std::vector<int>{2, 3, 1};
        QTest::newRow("none") << 4 << 3 << 0 << std::vector<int>{};
    }
    void erasedCodewordsRunAcrossFromTheMiddleRowAndSpareTheLengthDescriptor()
    {
        QFETCH(int, rows);
        QFETCH(int, columns);
        QFETCH(int, count);
        QFETCH(std::vector<int>, erased);
        QCOMPARE(ErasedCodewords(rows, columns, count), erased);
    }

    void erasedCodewordsAreDistinctAndRefuseMoreThanTheSymbolHas()
    {
        for (int rows : {3, 17, 90})
            for (int columns : {1, 2, 5, 30}) {
                const int all = rows * columns - 1;
                const std::vector<int> e = ErasedCodewords(rows, columns, all);
                const std::set<int> distinct(e.begin(), e.end());
                QCOMPARE(int(distinct.size()), all);
                QVERIFY(!distinct.contains(0));
                QVERIFY(*distinct.rbegin() < rows * columns);
                QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ErasedCodewords(rows, columns, all + 1));
            }
    }

    void valueListsReadAsTheOperatorTypesThem_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<std::vector<double>>>("values");
        QTest::newRow("commas and semicolons")
            << "0,17; 0,20;0,5" << std::optional(std::vector<double>{0.17, 0.2, 0.5});
        // The comma is the decimal separator, so only ";" and blanks separate values.
        QTest::newRow("points and blanks") << " 0.25  1 " << std::optional(std::vector<double>{0.25, 1});
        QTest::newRow("empty") << "" << std::optional(std::vector<double>{});
        QTest::newRow("a word") << "2; четыре" << std::optional<std::vector<double>>();
        QTest::newRow("two commas") << "0,1,2" << std::optional<std::vector<double>>();
    }
    void valueListsReadAsTheOperatorTypesThem()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<std::vector<double>>, values);
        QCOMPARE(ParseValueList(text), values);
        if (values) QCOMPARE(ParseValueList(ValueListText(*values)), values);
        QCOMPARE(ValueListText({0.17, 0.2, 0.333}), QStringLiteral("0,17; 0,20; 0,333"));
        QCOMPARE(ParseWholeList(QStringLiteral("2; 4,5")), std::optional<std::vector<int>>());
        QCOMPARE(ParseWholeList(QStringLiteral("2 4")), std::optional(std::vector<int>{2, 4}));
    }

    void contentsAreWhatTheirNamesSay()
    {
        const QString ascii = ContentText(ContentKind::Ascii20);
        QCOMPARE(ascii.size(), 20);
        for (QChar c : ascii) QVERIFY(c.unicode() >= 0x20 && c.unicode() < 0x7F);
        QVERIFY(
            QRegularExpression(QStringLiteral("^[0-9A-Z]{68}$")).match(ContentText(ContentKind::Excise68)).hasMatch());
        QCOMPARE(ContentText(ContentKind::Gs1).count(QChar(0x1D)), 2);
        QVERIFY(ContentText(ContentKind::Gs1).startsWith(QStringLiteral("01")));
        QCOMPARE(ContentText(ContentKind::Text300).size(), 300);
        for (ContentKind kind : AllContents()) {
            const QString text = ContentText(kind);
            // Barlog trims blanks around a scan: a reference with one could never match.
            QCOMPARE(text.trimmed(), text);
            // Every character has a byte in code page 1251: none turns into "?".
            const std::string bytes = glyphcoder::ToCodePageBytes(text.toStdU16String(), 1251);
            QCOMPARE(QString::fromStdU16String(glyphcoder::FromCodePageBytes(bytes, 1251)), text);
            QCOMPARE(ContentFromName(ContentName(kind)), std::optional<ContentKind>(kind));
        }
        QVERIFY(ContentText(ContentKind::Cyrillic).contains(QStringLiteral("Щукин")));
    }

    void theDefaultPlanMakesOneSampleForEachPrintThatDiffersFromTheBase_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QList<int>>("widthDots");
        // 0.33 mm is the base's width at both resolutions and prints no second sample.
        QTest::newRow("600 dpi") << 600 << QList<int>{4, 5, 6, 12};
        // At 300 dpi 0.17 and 0.20 mm both snap to 2 dots (0.169 mm): one sample, not two.
        QTest::newRow("300 dpi") << 300 << QList<int>{2, 3, 6};
    }
    void theDefaultPlanMakesOneSampleForEachPrintThatDiffersFromTheBase()
    {
        QFETCH(int, dpi);
        QFETCH(QList<int>, widthDots);
        CardPlan plan = DefaultCardPlan();
        plan.dpi = dpi;
        const std::vector<CardSample> samples = PlanSamples(plan, kCreated);
        // Base, widths, levels 2 and 6, four other contents, three damages, one row height, one
        // quiet zone.
        QCOMPARE(int(samples.size()), 1 + widthDots.size() + 2 + 4 + 3 + 1 + 1);

        const CardSample& base = samples.front();
        QCOMPARE(base.varied, CardParameter::None);
        QCOMPARE(base.card, QStringLiteral("ТК-20261214-153012"));
        QCOMPARE(base.reference, ContentText(ContentKind::Excise68));
        QCOMPARE(base.content, QStringLiteral("акциз 68"));
        QCOMPARE(base.level, 4);
        QCOMPARE(base.damagePercent, 0);
        QCOMPARE(base.rowHeight, 3);
        QCOMPARE(base.quietZone, 2);

        QList<int> dots;
        std::vector<CardParameter> order;
        QSet<QString> names;
        for (size_t i = 0; i < samples.size(); ++i) {
            const CardSample& s = samples[i];
            QCOMPARE(s.sample, QStringLiteral("TK261214153012%1").arg(int(i) + 1, 2, 10, QLatin1Char('0')));
            names.insert(s.sample);
            QCOMPARE(s.card, base.card);
            // Every module is whole printer dots.
            const double exact = s.moduleMm * dpi / 25.4;
            QVERIFY(qAbs(exact - std::round(exact)) < 1e-9);
            if (order.empty() || order.back() != s.varied) order.push_back(s.varied);
            if (s.varied == CardParameter::ModuleWidth) dots << int(std::round(exact));
            // Each sample differs from the base in the parameter it names and nothing else.
            CardSample back = s;
            switch (s.varied) {
            case CardParameter::None: break;
            case CardParameter::ModuleWidth: back.moduleMm = base.moduleMm; break;
            case CardParameter::Level: back.level = base.level; break;
            case CardParameter::Content:
                back.content = base.content;
                back.reference = base.reference;
                break;
            case CardParameter::Damage: back.damagePercent = base.damagePercent; break;
            case CardParameter::RowHeight: back.rowHeight = base.rowHeight; break;
            case CardParameter::QuietZone: back.quietZone = base.quietZone; break;
            }
            QCOMPARE(Print(back), Print(base));
            if (i > 0) QVERIFY(!(Print(s) == Print(base)));
        }
        QCOMPARE(names.size(), qsizetype(samples.size()));
        QCOMPARE(dots, widthDots);
        QCOMPARE(order, (std::vector<CardParameter>{CardParameter::None, CardParameter::ModuleWidth,
                                                    CardParameter::Level, CardParameter::Content, CardParameter::Damage,
                                                    CardParameter::RowHeight, CardParameter::QuietZone}));
    }

    void cardsMadeInDifferentSecondsShareNoSampleName()
    {
        QSet<QString> names;
        size_t made = 0;
        for (int second = 0; second < 3; ++second)
            for (const CardSample& s : PlanSamples(DefaultCardPlan(), kCreated.addSecs(second))) {
                names.insert(s.sample);
                ++made;
            }
        QCOMPARE(size_t(names.size()), made);
    }

    void plansOutsideTheLimitsAreRefusedWithASentence_data()
    {
        QTest::addColumn<CardPlan>("plan");
        QTest::addColumn<QString>("says");
        CardPlan dpi = DefaultCardPlan();
        dpi.dpi = 50;
        QTest::newRow("resolution") << dpi << QStringLiteral("Разрешение");
        CardPlan wide = DefaultCardPlan();
        wide.moduleWidthsMm.push_back(2.0);
        QTest::newRow("module width") << wide << QStringLiteral("Ширина модуля");
        CardPlan level = DefaultCardPlan();
        level.levels.push_back(9);
        QTest::newRow("level") << level << QStringLiteral("Уровень");
        // Damage is a share of what the level corrects; level 0 corrects nothing.
        CardPlan zero = DefaultCardPlan();
        zero.base.level = 0;
        QTest::newRow("damage at level 0") << zero << QStringLiteral("Повреждение");
        CardPlan many = DefaultCardPlan();
        for (int i = 1; i <= 99; ++i) many.damagePercents.push_back(i);
        QTest::newRow("too many samples") << many << QStringLiteral("не больше 99");
    }
    void plansOutsideTheLimitsAreRefusedWithASentence()
    {
        QFETCH(CardPlan, plan);
        QFETCH(QString, says);
        try {
            PlanSamples(plan, kCreated);
            QFAIL("the plan was accepted");
        } catch (const std::invalid_argument& e) {
            QVERIFY2(QString::fromStdString(e.what()).contains(says), e.what());
        }
    }

    // Drawn and read back with zxing-cpp straight from the picture: the symbol holds the reference,
    // its modules are whole dots, and the damage is really there.
    void picturesReadBackAsTheirSamples()
    {
        const int dpi = 600;
        const std::vector<CardSample> samples = PlanSamples(DefaultCardPlan(), kCreated);
        for (const CardSample& s : samples) {
            SymbolLayout layout;
            const QImage symbol = SymbolPicture(s, dpi, &layout);
            QCOMPARE(layout.moduleDots, ModuleDots(s.moduleMm, dpi));
            QCOMPARE(layout.modulesPerRow, 17 * layout.columns + 69);
            QCOMPARE(layout.damaged, DamagedCodewords(s.level, s.damagePercent));
            const int frame = 2 * FrameDots(dpi);
            QCOMPARE(symbol.width(), (layout.modulesPerRow + 2 * s.quietZone) * layout.moduleDots + frame);
            QCOMPARE(symbol.height(), (layout.rows * s.rowHeight + 2 * s.quietZone) * layout.moduleDots + frame);
            QCOMPARE(symbol.dotsPerMeterX(), 23622);
            // Past the symbology's minimum quiet zone the frame is what the sample tests: zxing-cpp
            // does not read a symbol with a mark one module from it (at two it does, and at none,
            // where the mark joins the start and stop bars). The symbol itself must be sound.
            const bool narrow = s.quietZone < 2;
            const std::optional<QString> read =
                cardtest::ReadSymbol(narrow ? cardtest::WithoutFrame(symbol, FrameDots(dpi)) : symbol);
            if (s.damagePercent <= 100) {
                QVERIFY2(read.has_value(), qPrintable(s.sample));
                QCOMPARE(*read, s.reference);
            } else {
                // zxing-cpp finds blank codewords as errors and corrects up to 2^L of them (it keeps
                // none back for detection): 18 blank codewords of level 4 are past it.
                QVERIFY2(!read || *read != s.reference, qPrintable(s.sample));
            }
            QCOMPARE(cardtest::ReadLinear(LinearPicture(s.sample, dpi)), std::optional<QString>(s.sample));
        }
    }

    // The band is blank exactly where it should be: each erased codeword's 17 modules are white in
    // every dot row of its symbol row, and the codeword beside it keeps its bars.
    void theDamageBlanksWholeCodewords()
    {
        CardPlan plan = DefaultCardPlan();
        plan.base.damagePercent = 50;
        const CardSample s = PlanSamples(plan, kCreated).front();
        SymbolLayout layout;
        const QImage picture = SymbolPicture(s, 600, &layout);
        QCOMPARE(layout.damaged, 8);
        const int m = layout.moduleDots;
        const int frame = FrameDots(600);
        auto blank = [&](int index) {
            const int left = (s.quietZone + 34 + (index % layout.columns) * 17) * m + frame;
            const int top = (s.quietZone + (index / layout.columns) * s.rowHeight) * m + frame;
            for (int y = top; y < top + s.rowHeight * m; ++y)
                for (int x = left; x < left + 17 * m; ++x)
                    if (qGray(picture.pixel(x, y)) < 128) return false;
            return true;
        };
        const std::vector<int> erased = ErasedCodewords(layout.rows, layout.columns, 8);
        for (int index : erased) QVERIFY(blank(index));
        // A codeword always has bars: none outside the band is blank.
        for (int index = 0; index < layout.rows * layout.columns; ++index)
            if (std::find(erased.begin(), erased.end(), index) == erased.end()) QVERIFY(!blank(index));
    }

    void rowsCarryEverythingTheTemplatePrints()
    {
        const std::vector<CardSample> samples = PlanSamples(DefaultCardPlan(), kCreated);
        const auto rows = CardRows(samples, 600);
        rows->Open();
        QCOMPARE(rows->RowCount(), int(samples.size()));
        for (int i = 0; i < rows->RowCount(); ++i) {
            rows->SetCurrentRow(i);
            const CardSample& s = samples[size_t(i)];
            QCOMPARE(rows->Value(QStringLiteral("SAMPLE")).toString(), s.sample);
            QCOMPARE(rows->Value(QStringLiteral("MODULE")).toString(), ModuleText(s.moduleMm));
            QVERIFY(rows->Value(QStringLiteral("LABEL")).toString().contains(ModuleText(s.moduleMm)));
            QVERIFY(QImage::fromData(rows->Value(QStringLiteral("SYMBOL")).toByteArray()).dotsPerMeterX() == 23622);
            QVERIFY(!QImage::fromData(rows->Value(QStringLiteral("LINEAR")).toByteArray()).isNull());
        }
        rows->SetCurrentRow(int(samples.size()) - 3);  // a damaged one: 120 % of level 4
        QVERIFY(rows->Value(QStringLiteral("LABEL")).toString().contains(QStringLiteral("стёрто 18 из 15")));
        QCOMPARE(ModuleText(0.16933333), QStringLiteral("0,169 мм"));
    }
};

QTEST_GUILESS_MAIN(TestCardTest)
#include "testcard_test.moc"
