// The window's part of the test card: the dialog through the Dialogs seam, the card's samples kept
// in the mode's database before the card is shown, the preview of the shipped template, and the
// dialog's own controls turned into a plan.

#include "cardrows.h"
#include "cardsamples.h"
#include "cardstore.h"
#include "comparisonpage.h"
#include "preview.h"
#include "recordedwindows.h"
#include "testcarddialog.h"
#include "testwindow.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using testcard::CardPlan;

namespace {

struct Env {
    TestWindow window;
    Windows windows;
    Env() { QFile::copy(QStringLiteral(BARLOG_PROGRAM_DIR "/testcard.lrf"), window.Folder() + "testcard.lrf"); }
    TForm1& Form() { return window.Form(); }
    void Click() { Form().ComparisonTab->TestCardButton->click(); }
};

QStringList Texts(const report::PreparedReport& r)
{
    QStringList out;
    for (int p = 0; p < r.PageCount(); ++p)
        for (const report::PreparedItem& item : r.Page(p).items)
            if (item.kind == report::PreparedItem::Kind::Text) out << item.text;
    return out;
}

int Pictures(const report::PreparedReport& r)
{
    int n = 0;
    for (int p = 0; p < r.PageCount(); ++p)
        for (const report::PreparedItem& item : r.Page(p).items) n += item.kind == report::PreparedItem::Kind::Picture;
    return n;
}

}  // namespace

class TestCardWindowTest : public QObject {
    Q_OBJECT

private slots:
    // The button opens the dialog on the default plan; printing keeps every sample with its
    // reference in the local database, then previews the card: two pictures and a label a sample.
    void printingStoresTheSamplesThenPreviewsTheCard()
    {
        Env env;
        env.window.dialogs.testCardAnswer =
            TestCardRequest{testcard::DefaultCardPlan(), TestCardRequest::Action::Print};
        env.Click();
        QVERIFY2(env.window.dialogs.Errors().isEmpty(), qPrintable(env.window.dialogs.Errors().join("; ")));
        QCOMPARE(env.window.dialogs.testCardPlans.size(), size_t(1));
        QCOMPARE(env.window.dialogs.testCardPlans.front(), testcard::DefaultCardPlan());

        const std::vector<compare::CardSample> stored = CardStore::ReadSamples(env.Form().SQLite3Connection1);
        QCOMPARE(stored.size(), size_t(16));
        // The stored card is the plan's at the moment its name says.
        const QDateTime created = QDateTime::fromString(stored.front().card.mid(3), QStringLiteral("yyyyMMdd-HHmmss"));
        QVERIFY(created.isValid());
        std::vector<compare::CardSample> expected = testcard::PlanSamples(testcard::DefaultCardPlan(), created);
        std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.sample < b.sample; });
        QCOMPARE(stored, expected);

        QCOMPARE(env.windows.previews.size(), 1);
        const report::PreparedReport& card = env.windows.previews.front();
        QCOMPARE(Pictures(card), 2 * int(expected.size()));
        const QString all = Texts(card).join(u'\n');
        for (const compare::CardSample& s : expected) QVERIFY2(all.contains(s.sample), qPrintable(s.sample));
        QVERIFY(all.contains(QStringLiteral("Тестовая карта ") + stored.front().card));
    }

    // The dialog opens on the plan chosen last; cancelling it stores and shows nothing.
    void theDialogRemembersThePlanAndCancelDoesNothing()
    {
        Env env;
        int saved = 0;
        env.Form().SaveCard = [&](const std::vector<compare::CardSample>&) { return ++saved > 0; };
        CardPlan plan = testcard::DefaultCardPlan();
        plan.dpi = 300;
        plan.contents.clear();
        env.window.dialogs.testCardAnswer = TestCardRequest{plan, TestCardRequest::Action::Print};
        env.Click();
        QCOMPARE(saved, 1);
        // A second card made at once is named a second later: it replaces none of the first's.
        QDateTime first;
        env.Form().SaveCard = [&](const std::vector<compare::CardSample>& samples) {
            ++saved;
            first = QDateTime::fromString(samples.front().card.mid(3), QStringLiteral("yyyyMMdd-HHmmss"));
            return true;
        };
        env.Click();
        const QDateTime firstCard = first;
        env.Click();
        QCOMPARE(saved, 3);
        QVERIFY(first > firstCard);
        env.window.dialogs.testCardAnswer.reset();
        env.Click();
        QCOMPARE(env.window.dialogs.testCardPlans.size(), size_t(4));
        QCOMPARE(env.window.dialogs.testCardPlans.back(), plan);
        QCOMPARE(saved, 3);
        QCOMPARE(env.windows.previews.size(), 3);
    }

    // Names another workstation took in the same second are refused by the store: the card is
    // named a second later, drawn again under its new names and shown once; when every naming is
    // refused, nothing is shown and the operator reads why.
    void takenNamesGiveTheCardALaterName()
    {
        Env env;
        CardPlan plan = testcard::DefaultCardPlan();
        plan.contents.clear();
        env.window.dialogs.testCardAnswer = TestCardRequest{plan, TestCardRequest::Action::Print};
        QStringList cards;
        env.Form().SaveCard = [&](const std::vector<compare::CardSample>& samples) {
            cards << samples.front().card;
            return cards.size() > 2;
        };
        env.Click();
        QVERIFY2(env.window.dialogs.Errors().isEmpty(), qPrintable(env.window.dialogs.Errors().join("; ")));
        QCOMPARE(cards.size(), 3);
        const auto when = [](const QString& card) {
            return QDateTime::fromString(card.mid(3), QStringLiteral("yyyyMMdd-HHmmss"));
        };
        QCOMPARE(when(cards[1]), when(cards[0]).addSecs(1));
        QCOMPARE(when(cards[2]), when(cards[0]).addSecs(2));
        QCOMPARE(env.windows.previews.size(), 1);
        QVERIFY(Texts(env.windows.previews.front()).join(u'\n').contains(cards[2]));

        env.Form().SaveCard = [](const std::vector<compare::CardSample>&) { return false; };
        env.Click();
        QCOMPARE(env.window.dialogs.Errors().size(), 1);
        QVERIFY2(env.window.dialogs.Errors().front().contains(QStringLiteral("уже заняты")),
                 qPrintable(env.window.dialogs.Errors().front()));
        QCOMPARE(env.windows.previews.size(), 1);
    }

    // A plan the card cannot hold is refused with its reason before anything is stored; the
    // designer opens the template without storing a card.
    void aRefusedPlanStoresNothingAndTheDesignerStoresNothing()
    {
        Env env;
        int saved = 0;
        env.Form().SaveCard = [&](const std::vector<compare::CardSample>&) { return ++saved > 0; };
        CardPlan plan = testcard::DefaultCardPlan();
        plan.dpi = 50;
        env.window.dialogs.testCardAnswer = TestCardRequest{plan, TestCardRequest::Action::Print};
        env.Click();
        QCOMPARE(env.window.dialogs.Errors().size(), 1);
        QVERIFY(env.window.dialogs.Errors().front().contains(QStringLiteral("Разрешение принтера")));
        env.window.dialogs.testCardAnswer =
            TestCardRequest{testcard::DefaultCardPlan(), TestCardRequest::Action::Design};
        env.Click();
        QCOMPARE(saved, 0);
        QCOMPARE(env.windows.previews.size(), 0);
        QCOMPARE(env.windows.others, 1);  // the designer
    }

    // The dialog reads its controls back as the plan it was given, and a change as that change.
    void theDialogTurnsItsControlsIntoAPlan()
    {
        TestCardDialog dialog;
        const CardPlan defaults = testcard::DefaultCardPlan();
        dialog.SetPlan(defaults);
        QCOMPARE(dialog.Plan(), std::optional<CardPlan>(defaults));
        QVERIFY(dialog.Summary->text().contains(QStringLiteral("Образцов на карте: 16")));
        QVERIFY(dialog.Summary->text().contains(QStringLiteral("0,169; 0,212; 0,254; 0,339; 0,508")));

        dialog.VaryModule->setChecked(false);
        dialog.Contents[0]->setChecked(false);  // ASCII 20
        dialog.Damages->setText(QStringLiteral("25; 100"));
        CardPlan changed = defaults;
        changed.moduleWidthsMm.clear();
        changed.contents.erase(changed.contents.begin());
        changed.damagePercents = {25, 100};
        QCOMPARE(dialog.Plan(), std::optional<CardPlan>(changed));
        QVERIFY(dialog.PrintButton->isEnabled());

        // A list that does not read, or a plan the card cannot hold, says why and cannot print.
        dialog.Levels->setText(QStringLiteral("2; четыре"));
        QVERIFY(!dialog.PrintButton->isEnabled());
        QVERIFY(dialog.Summary->text().contains(QStringLiteral("Уровень коррекции")));
        dialog.Levels->setText(QStringLiteral("2; 9"));
        QVERIFY(!dialog.PrintButton->isEnabled());
        QVERIFY(dialog.Summary->text().contains(QStringLiteral("от 0 до 8")));
        dialog.Levels->setText(QStringLiteral("2 6"));
        QVERIFY(dialog.PrintButton->isEnabled());

        dialog.Dpi->setValue(300);
        QTest::mouseClick(dialog.PrintButton, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.Request().action, TestCardRequest::Action::Print);
        QCOMPARE(dialog.Request().plan.dpi, 300);
        QCOMPARE(dialog.Request().plan.levels, (std::vector<int>{2, 6}));
    }
};

QTEST_MAIN(TestCardWindowTest)
#include "testcardwindow_test.moc"
