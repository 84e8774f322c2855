// The test card: the dialog, the samples stored with their references, the card printed through
// its template.

#include "mainwindow.h"

#include "barlogerror.h"
#include "cardrows.h"
#include "cardsamples.h"
#include "cardstore.h"
#include "comparisonpage.h"

#include <QDateTime>
#include <QPushButton>

namespace {

const QString kCardTemplate = QStringLiteral("testcard.lrf");

}  // namespace

void TForm1::SetUpTestCard()
{
    // The mode's connection as the store uses it: the check box as it is now.
    SaveCard = [this](const std::vector<compare::CardSample>& samples) {
        CurrentStore().Connect();
        return CardStore::SaveCard(NetworkMode() ? IBConnection1 : SQLite3Connection1, samples);
    };
    connect(ComparisonTab->TestCardButton, &QPushButton::clicked, this,
            [this] { Guarded([this] { TestCardClick(); }); });
}

void TForm1::TestCardClick()
{
    const std::optional<TestCardRequest> request = dialogs_->AskTestCard(testCardPlan_);
    if (!request) return;
    testCardPlan_ = request->plan;
    // Whole seconds: the samples' names carry the time to the second. A second card within the
    // same second is named a second later rather than be refused by the store.
    QDateTime now = QDateTime::currentDateTime();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    if (lastCard_.isValid() && now <= lastCard_) now = lastCard_.addSecs(1);
    lastCard_ = MakeTestCard(*request, now);
}

QDateTime TForm1::MakeTestCard(const TestCardRequest& request, QDateTime created)
{
    // Another workstation of the same database may have taken the names of this second: the store
    // refuses them and the card is named a second later, a few times over at the most.
    constexpr int kNamings = 30;
    for (int naming = 0;; ++naming) {
        const std::vector<compare::CardSample> samples = testcard::PlanSamples(request.plan, created);
        // Every picture is drawn before anything is stored: a card that cannot be printed leaves
        // no samples behind.
        const std::unique_ptr<report::MemoryDataSource> rows = testcard::CardRows(samples, request.plan.dpi);
        report::DataLink link(QStringLiteral("frTestCard"));
        link.SetDataSet(rows.get());
        report::Report card;
        card.SetTitle(QStringLiteral("Тестовая карта %1").arg(testcard::CardName(created)));
        card.SetDataLink(&link);
        card.LoadFromFile(AppFolder + kCardTemplate);
        if (request.action == TestCardRequest::Action::Design) {
            card.DesignReport(this);
            return created;
        }
        if (SaveCard && !SaveCard(samples)) {
            if (naming + 1 == kNamings)
                throw BarlogError(QStringLiteral("Тестовая карта не сохранена: имена её образцов уже заняты "
                                                 "картами, сделанными за последние %1 с")
                                      .arg(kNamings));
            created = created.addSecs(1);
            continue;
        }
        card.ShowReport(this);
        return created;
    }
}
