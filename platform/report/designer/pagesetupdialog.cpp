/*
 * Edits a page setup and a report title in a dialog, without changing the values it was given. The
 * constructor builds the widgets, fills them from its arguments and then lets OnPaper() bring the
 * size boxes in line with the chosen format. From then on each change of format runs OnPaper()
 * again. Page() and Title() read the widgets afresh on each call, and accept() uses Page() to
 * refuse margins that leave no printable area.
 */
#include "designer/pagesetupdialog.h"

#include "designer/document.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace report::designer {

PageSetupDialog::PageSetupDialog(const PageSetup& page, const QString& title, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("pageSetup"));
    setWindowTitle(QStringLiteral("Параметры страницы"));
    auto* form = new QFormLayout(this);
    title_ = new QLineEdit(title, this);
    title_->setObjectName(QStringLiteral("title"));
    form->addRow(QStringLiteral("Заголовок"), title_);
    paper_ = new QComboBox(this);
    paper_->setObjectName(QStringLiteral("paper"));
    // The format's name is stored as item data too, because OnPaper() and Page() look the size up
    // by data and not by label. The last entry shows a translated label but carries the key
    // Custom.
    for (const char* name : {"A4", "A5", "A3", "Letter", "Legal"})
        paper_->addItem(QLatin1String(name), QLatin1String(name));
    paper_->addItem(QStringLiteral("Другой"), QStringLiteral("Custom"));
    form->addRow(QStringLiteral("Формат"), paper_);
    // Sizes start at 10 mm and margins at 0; the boxes hold one decimal, so a finer value is
    // rounded when it is set.
    auto box = [this](const QString& name, double min) {
        auto* b = new QDoubleSpinBox(this);
        b->setObjectName(name);
        b->setDecimals(1);
        b->setRange(min, 2000);
        b->setSuffix(QStringLiteral(" мм"));
        return b;
    };
    width_ = box(QStringLiteral("paperWidth"), 10);
    height_ = box(QStringLiteral("paperHeight"), 10);
    form->addRow(QStringLiteral("Ширина"), width_);
    form->addRow(QStringLiteral("Высота"), height_);
    auto* orientation = new QWidget(this);
    auto* orientationLayout = new QHBoxLayout(orientation);
    orientationLayout->setContentsMargins(0, 0, 0, 0);
    portrait_ = new QRadioButton(QStringLiteral("Книжная"), this);
    portrait_->setObjectName(QStringLiteral("portrait"));
    landscape_ = new QRadioButton(QStringLiteral("Альбомная"), this);
    landscape_->setObjectName(QStringLiteral("landscape"));
    orientationLayout->addWidget(portrait_);
    orientationLayout->addWidget(landscape_);
    form->addRow(QStringLiteral("Ориентация"), orientation);
    left_ = box(QStringLiteral("marginLeft"), 0);
    top_ = box(QStringLiteral("marginTop"), 0);
    right_ = box(QStringLiteral("marginRight"), 0);
    bottom_ = box(QStringLiteral("marginBottom"), 0);
    form->addRow(QStringLiteral("Поле слева"), left_);
    form->addRow(QStringLiteral("Поле сверху"), top_);
    form->addRow(QStringLiteral("Поле справа"), right_);
    form->addRow(QStringLiteral("Поле снизу"), bottom_);
    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("error"));
    error_->setStyleSheet(QStringLiteral("color: #b00000"));
    form->addRow(error_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &PageSetupDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);

    // A format without a known size is shown as Custom. A format that has a size but no entry in
    // the list gives -1 and falls back to the last entry, which is Custom as well.
    const int index = paper_->findData(PaperSizeMm(page.paper) ? page.paper : QStringLiteral("Custom"));
    paper_->setCurrentIndex(index < 0 ? paper_->count() - 1 : index);
    width_->setValue(page.widthMm);
    height_->setValue(page.heightMm);
    (page.orientation == Orientation::Portrait ? portrait_ : landscape_)->setChecked(true);
    left_->setValue(page.marginLeftMm);
    top_->setValue(page.marginTopMm);
    right_->setValue(page.marginRightMm);
    bottom_->setValue(page.marginBottomMm);
    // The signal is not connected yet, so the first pass is made by hand. For a named format it
    // replaces the width and height set just above with the format's own.
    OnPaper();
    connect(paper_, &QComboBox::currentIndexChanged, this, &PageSetupDialog::OnPaper);
}

// A named format fills the size boxes and locks them. Custom unlocks them and leaves the numbers
// alone, so editing starts from the size shown last.
void PageSetupDialog::OnPaper()
{
    const QString paper = paper_->currentData().toString();
    const auto size = PaperSizeMm(paper);
    width_->setEnabled(!size);
    height_->setEnabled(!size);
    if (size) {
        width_->setValue(size->width());
        height_->setValue(size->height());
    }
}

// Landscape does not swap width and height here; the orientation is reported beside them.
PageSetup PageSetupDialog::Page() const
{
    PageSetup page;
    page.paper = paper_->currentData().toString();
    page.widthMm = RoundMm(width_->value());
    page.heightMm = RoundMm(height_->value());
    // A named format gives its exact size, since the boxes have rounded it to one decimal.
    if (const auto size = PaperSizeMm(page.paper)) {
        page.widthMm = size->width();
        page.heightMm = size->height();
    }
    page.orientation = landscape_->isChecked() ? Orientation::Landscape : Orientation::Portrait;
    page.marginLeftMm = RoundMm(left_->value());
    page.marginTopMm = RoundMm(top_->value());
    page.marginRightMm = RoundMm(right_->value());
    page.marginBottomMm = RoundMm(bottom_->value());
    return page;
}

QString PageSetupDialog::Title() const { return title_->text(); }

// Both the OK button and Enter end here. Side margins of 110 and 100 mm on a sheet 210 mm wide
// leave a width of 0, which is already refused: the dialog stays open and shows the reason.
void PageSetupDialog::accept()
{
    const QRectF body = Page().BodyRectMm();
    if (body.width() <= 0 || body.height() <= 0) {
        error_->setText(QStringLiteral("Поля не оставляют места на странице."));
        return;
    }
    QDialog::accept();
}

}  // namespace report::designer
