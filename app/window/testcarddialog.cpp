/*
 * Lets the operator put together the plan of a test card: base values, and lists of values for the
 * parameters that are ticked. SetPlan writes a plan into the controls and Plan reads one back; an
 * unticked parameter has an empty list in the plan. Changes in the controls run UpdateSummary,
 * which plans the samples as a trial, shows their number or the problem, and switches the print
 * button. Both accept buttons close the dialog alike, after action_ is set to tell printing from
 * designing.
 */
#include "testcarddialog.h"

#include "cardrows.h"
#include "cardsamples.h"
#include "damage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

using testcard::CardPlan;
using testcard::ContentKind;

TestCardDialog::TestCardDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Тестовая карта"));
    auto* layout = new QVBoxLayout(this);

    auto* printer = new QHBoxLayout;
    Dpi = new QSpinBox(this);
    Dpi->setRange(testcard::kMinDpi, testcard::kMaxDpi);
    Dpi->setSuffix(QStringLiteral(" dpi"));
    Dpi->setToolTip(QStringLiteral("Модуль символа — целое число точек принтера: 600 dpi у офисных лазерных, "
                                   "203 или 300 у принтеров этикеток"));
    printer->addWidget(new QLabel(QStringLiteral("Разрешение принтера:"), this));
    printer->addWidget(Dpi);
    printer->addStretch();
    layout->addLayout(printer);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("<b>Параметр</b>"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("<b>База</b>"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("<b>Значения на карте</b>"), this), 0, 2);
    int row = 1;
    // Adds one parameter as a grid row. vary is a reference because the check box is created here
    // and stored in the dialog's member, so the caller passes the member before it points to
    // anything.
    auto add = [&](QCheckBox*& vary, const QString& name, QWidget* base, QWidget* values) {
        vary = new QCheckBox(name, this);
        grid->addWidget(vary, row, 0);
        if (base) grid->addWidget(base, row, 1);
        grid->addWidget(values, row, 2);
        // Unticking disables the values but keeps them. The signal comes only when the tick
        // changes, so SetPlan has to set the enabled state itself as well.
        connect(vary, &QCheckBox::toggled, values, &QWidget::setEnabled);
        ++row;
    };
    BaseModule = new QDoubleSpinBox(this);
    BaseModule->setRange(testcard::kMinModuleMm, testcard::kMaxModuleMm);
    // The box rounds to two decimals, so a base width with more digits does not come back from
    // Plan as it went into SetPlan.
    BaseModule->setDecimals(2);
    BaseModule->setSingleStep(0.01);
    BaseModule->setSuffix(QStringLiteral(" мм"));
    Modules = new QLineEdit(this);
    Modules->setToolTip(QStringLiteral("Через «;»: каждая ширина округляется до целого числа точек принтера"));
    add(VaryModule, QStringLiteral("Ширина модуля"), BaseModule, Modules);

    BaseLevel = new QSpinBox(this);
    BaseLevel->setRange(0, 8);
    Levels = new QLineEdit(this);
    add(VaryLevel, QStringLiteral("Уровень коррекции"), BaseLevel, Levels);

    BaseContent = new QComboBox(this);
    // One widget around all the content boxes, so that add can enable or disable them together
    // like a single field.
    auto* contents = new QWidget(this);
    auto* contentRow = new QHBoxLayout(contents);
    contentRow->setContentsMargins(0, 0, 0, 0);
    // Box i stands for kind i of AllContents. SetPlan and Plan both match them by index, so this
    // order must be kept.
    for (ContentKind kind : testcard::AllContents()) {
        BaseContent->addItem(testcard::ContentName(kind));
        auto* box = new QCheckBox(testcard::ContentName(kind), contents);
        box->setToolTip(testcard::ContentText(kind).replace(QChar(0x1D), QStringLiteral("<GS>")));
        contentRow->addWidget(box);
        Contents.push_back(box);
    }
    add(VaryContent, QStringLiteral("Содержимое"), BaseContent, contents);

    Damages = new QLineEdit(this);
    // By this rule level 5 corrects 2^5 − 1 = 31 wrong codewords, and 100 % at that level means 31
    // of them.
    Damages->setToolTip(
        QStringLiteral("В процентах от исправимого: уровень L исправляет 2^L − 1 ошибочных кодовых слов; стёртые слова "
                       "считаются ошибочными. Больше 100 % — сверх возможностей коррекции"));
    // The dialog offers no base value for damage, so a fixed label fills the column.
    add(VaryDamage, QStringLiteral("Повреждение, %"), new QLabel(QStringLiteral("нет"), this), Damages);

    BaseRowHeight = new QSpinBox(this);
    BaseRowHeight->setRange(1, testcard::kMaxRowHeight);
    BaseRowHeight->setSuffix(QStringLiteral(" мод."));
    RowHeights = new QLineEdit(this);
    add(VaryRowHeight, QStringLiteral("Высота строки"), BaseRowHeight, RowHeights);

    BaseQuietZone = new QSpinBox(this);
    BaseQuietZone->setRange(0, testcard::kMaxQuietZone);
    BaseQuietZone->setSuffix(QStringLiteral(" мод."));
    QuietZones = new QLineEdit(this);
    add(VaryQuietZone, QStringLiteral("Свободное поле"), BaseQuietZone, QuietZones);
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);

    Summary = new QLabel(this);
    Summary->setWordWrap(true);
    layout->addWidget(Summary);

    auto* buttons = new QDialogButtonBox(this);
    PrintButton = buttons->addButton(QStringLiteral("Просмотр и печать…"), QDialogButtonBox::AcceptRole);
    DesignButton = buttons->addButton(QStringLiteral("Шаблон карты…"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    // Both buttons have the accept role, so the box's accepted signal could not tell them apart.
    // Each is connected by itself and sets action_ before accept closes the dialog.
    connect(PrintButton, &QPushButton::clicked, this, [this] {
        action_ = TestCardRequest::Action::Print;
        accept();
    });
    connect(DesignButton, &QPushButton::clicked, this, [this] {
        action_ = TestCardRequest::Action::Design;
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The controls that Plan reads are all connected in these lines. A new one must be added here
    // too, or the summary and the print button would lag behind it.
    for (QLineEdit* e : {Modules, Levels, Damages, RowHeights, QuietZones})
        connect(e, &QLineEdit::textChanged, this, &TestCardDialog::UpdateSummary);
    for (QCheckBox* b : {VaryModule, VaryLevel, VaryContent, VaryDamage, VaryRowHeight, VaryQuietZone})
        connect(b, &QCheckBox::toggled, this, &TestCardDialog::UpdateSummary);
    for (QCheckBox* b : Contents) connect(b, &QCheckBox::toggled, this, &TestCardDialog::UpdateSummary);
    for (QSpinBox* s : {Dpi, BaseLevel, BaseRowHeight, BaseQuietZone})
        connect(s, &QSpinBox::valueChanged, this, &TestCardDialog::UpdateSummary);
    connect(BaseModule, &QDoubleSpinBox::valueChanged, this, &TestCardDialog::UpdateSummary);
    connect(BaseContent, &QComboBox::currentIndexChanged, this, &TestCardDialog::UpdateSummary);

    // Comes last: SetPlan writes to the controls and ends in UpdateSummary, so they must all exist
    // by now.
    SetPlan(testcard::DefaultCardPlan());
}

void TestCardDialog::SetPlan(const CardPlan& plan)
{
    // A spin box clamps a value outside its range, so such a plan is changed by being shown here.
    Dpi->setValue(plan.dpi);
    BaseModule->setValue(plan.base.moduleMm);
    BaseLevel->setValue(plan.base.level);
    BaseContent->setCurrentText(testcard::ContentName(plan.base.content));
    BaseRowHeight->setValue(plan.base.rowHeight);
    BaseQuietZone->setValue(plan.base.quietZone);
    // An unvaried parameter keeps the default values in its field, ready to be ticked.
    const CardPlan defaults = testcard::DefaultCardPlan();
    // own, the plan's list as text, decides the tick, the enabling and the content. When it is
    // empty the field shows the fallback, which Plan ignores while the box is unticked.
    auto list = [](QCheckBox* vary, QLineEdit* edit, const QString& own, const QString& fallback) {
        vary->setChecked(!own.isEmpty());
        edit->setEnabled(!own.isEmpty());
        edit->setText(own.isEmpty() ? fallback : own);
    };
    list(VaryModule, Modules, testcard::ValueListText(plan.moduleWidthsMm),
         testcard::ValueListText(defaults.moduleWidthsMm));
    list(VaryLevel, Levels, testcard::WholeListText(plan.levels), testcard::WholeListText(defaults.levels));
    list(VaryDamage, Damages, testcard::WholeListText(plan.damagePercents),
         testcard::WholeListText(defaults.damagePercents));
    list(VaryRowHeight, RowHeights, testcard::WholeListText(plan.rowHeights),
         testcard::WholeListText(defaults.rowHeights));
    list(VaryQuietZone, QuietZones, testcard::WholeListText(plan.quietZones),
         testcard::WholeListText(defaults.quietZones));
    VaryContent->setChecked(!plan.contents.empty());
    // The parent is the widget that holds the content boxes. front() needs at least one box, so
    // AllContents must not be empty.
    Contents.front()->parentWidget()->setEnabled(!plan.contents.empty());
    const std::vector<ContentKind> all = testcard::AllContents();
    // With no contents in the plan the default ticks are shown, greyed out.
    const std::vector<ContentKind>& ticked = plan.contents.empty() ? defaults.contents : plan.contents;
    for (size_t i = 0; i < all.size(); ++i)
        Contents[i]->setChecked(std::find(ticked.begin(), ticked.end(), all[i]) != ticked.end());
    // The setters above may have run UpdateSummary on a half-loaded plan, or not at all if no
    // value changed. This call makes the summary fit the finished one.
    UpdateSummary();
}

// Stops at the first list that cannot be read, names it in problem and returns nothing. On success
// problem is left untouched, so the caller must pass it in empty; it may also be null. Whether the
// values make a card is found out only when PlanSamples runs.
std::optional<CardPlan> TestCardDialog::Plan(QString* problem) const
{
    CardPlan plan;
    plan.dpi = Dpi->value();
    plan.base.moduleMm = BaseModule->value();
    plan.base.level = BaseLevel->value();
    // The combo box holds names only, so the kind is looked up from the text; Excise68 stands in
    // when the lookup finds none.
    plan.base.content = testcard::ContentFromName(BaseContent->currentText()).value_or(ContentKind::Excise68);
    plan.base.rowHeight = BaseRowHeight->value();
    plan.base.quietZone = BaseQuietZone->value();
    auto fail = [problem](const QString& what) {
        if (problem) *problem = QStringLiteral("Не читается список «%1»: числа через «;».").arg(what);
        return std::nullopt;
    };
    if (VaryModule->isChecked()) {
        const auto v = testcard::ParseValueList(Modules->text());
        if (!v) return fail(QStringLiteral("Ширина модуля"));
        plan.moduleWidthsMm = *v;
    }
    // Ties a check box and its field to the list they fill. The pointers lead into the local plan,
    // so a parsed list is stored there directly.
    struct Whole {
        QCheckBox* vary;
        QLineEdit* edit;
        std::vector<int>* values;
    };
    for (const Whole& w :
         {Whole{VaryLevel, Levels, &plan.levels}, Whole{VaryDamage, Damages, &plan.damagePercents},
          Whole{VaryRowHeight, RowHeights, &plan.rowHeights}, Whole{VaryQuietZone, QuietZones, &plan.quietZones}}) {
        if (!w.vary->isChecked()) continue;
        const auto v = testcard::ParseWholeList(w.edit->text());
        // The caption of the check box is the parameter's name, so it serves in the message.
        if (!v) return fail(w.vary->text());
        *w.values = *v;
    }
    // With no content box ticked the list stays empty, which SetPlan reads as content not varied.
    if (VaryContent->isChecked()) {
        const std::vector<ContentKind> all = testcard::AllContents();
        for (size_t i = 0; i < all.size(); ++i)
            if (Contents[i]->isChecked()) plan.contents.push_back(all[i]);
    }
    return plan;
}

void TestCardDialog::UpdateSummary()
{
    // Collects the outcome of two steps: Plan fills it when a list cannot be read, the handler
    // below when PlanSamples refuses the values. If it is still empty, plan holds a value, which
    // the code after the early return relies on.
    QString problem;
    const std::optional<CardPlan> plan = Plan(&problem);
    std::vector<compare::CardSample> samples;
    if (plan) {
        try {
            // Any time will do for this trial, as the names made from it are not used here.
            // MakeTestCard plans the samples again with the card's own time.
            samples = testcard::PlanSamples(*plan, QDateTime::currentDateTime());
        } catch (const std::invalid_argument& e) {
            // The message is decoded as UTF-8, so whoever throws must encode it that way.
            problem = QString::fromUtf8(e.what());
        }
    }
    PrintButton->setEnabled(problem.isEmpty());
    if (!problem.isEmpty()) {
        // The span makes the label treat its text as rich text, so signs such as < in the problem
        // have to be escaped.
        Summary->setText(QStringLiteral("<span style='color:#b00020'>%1</span>").arg(problem.toHtmlEscaped()));
        return;
    }
    std::vector<double> printed;
    // One unvaried sample and three module widths list four values here, however many samples vary
    // the level or the damage.
    for (const compare::CardSample& s : samples)
        if (s.varied == compare::CardParameter::None || s.varied == compare::CardParameter::ModuleWidth)
            printed.push_back(s.moduleMm);
    std::sort(printed.begin(), printed.end());
    QStringList widths;
    // The unit is taken off each width because the sentence below writes it once, after the whole
    // list.
    for (double mm : printed) widths << testcard::ModuleText(mm).remove(QStringLiteral(" мм"));
    const int capacity = testcard::CorrectableCodewords(plan->base.level);
    // Each arg fills the lowest place marker left, so the calls must stay in the order of %1 to
    // %5.
    Summary->setText(QStringLiteral("Образцов на карте: %1. Ширина модуля при %2 dpi: %3 мм. Уровень %4 исправляет "
                                    "%5 ошибочных кодовых слов — от этого числа считается повреждение.")
                         .arg(samples.size())
                         .arg(plan->dpi)
                         .arg(widths.join(QStringLiteral("; ")))
                         .arg(plan->base.level)
                         .arg(capacity));
}
