#pragma once
// The dialog "Тестовая карта": the printer's resolution, the base sample and, for each parameter,
// whether the card varies it and through which values. It shows the samples the plan makes as it
// is edited (the module widths after snapping to the printer's dots) and refuses a plan the card
// cannot print, with the reason.

#include "testcardrequest.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class TestCardDialog : public QDialog {
    Q_OBJECT
public:
    explicit TestCardDialog(QWidget* parent = nullptr);

    void SetPlan(const testcard::CardPlan& plan);
    // The plan as the controls say it; nullopt with the reason when a value list does not read.
    std::optional<testcard::CardPlan> Plan(QString* problem = nullptr) const;
    // The plan and the button the operator closed the dialog with.
    TestCardRequest Request() const { return {Plan().value_or(testcard::CardPlan{}), action_}; }

    QSpinBox* Dpi = nullptr;
    QDoubleSpinBox* BaseModule = nullptr;
    QSpinBox* BaseLevel = nullptr;
    QComboBox* BaseContent = nullptr;
    QSpinBox* BaseRowHeight = nullptr;
    QSpinBox* BaseQuietZone = nullptr;
    QCheckBox* VaryModule = nullptr;
    QCheckBox* VaryLevel = nullptr;
    QCheckBox* VaryContent = nullptr;
    QCheckBox* VaryDamage = nullptr;
    QCheckBox* VaryRowHeight = nullptr;
    QCheckBox* VaryQuietZone = nullptr;
    QLineEdit* Modules = nullptr;         // "0,17; 0,20; 0,25; 0,33; 0,50"
    QLineEdit* Levels = nullptr;          // "2; 4; 6"
    std::vector<QCheckBox*> Contents;     // one per content kind, in AllContents() order
    QLineEdit* Damages = nullptr;         // "50; 90; 120"
    QLineEdit* RowHeights = nullptr;      // "2"
    QLineEdit* QuietZones = nullptr;      // "1"
    QLabel* Summary = nullptr;            // the samples the plan makes, or why it cannot be printed
    QPushButton* PrintButton = nullptr;   // "Просмотр и печать…"
    QPushButton* DesignButton = nullptr;  // "Шаблон карты…"

private:
    void UpdateSummary();

    TestCardRequest::Action action_ = TestCardRequest::Action::Print;
};
