#include "dialogs.h"

#include "testcarddialog.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

namespace {

// A box as wide as its title needs (window managers cut a short box's title to its first letter)
// and with only the close button: there is nothing to minimise or maximise in a message.
void WidenForTitle(QMessageBox& box)
{
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const int titleRoom = box.fontMetrics().horizontalAdvance(box.windowTitle()) + 160;
        grid->addItem(new QSpacerItem(titleRoom, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), grid->rowCount(), 0,
                      1, grid->columnCount());
    }
}

void ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& text, const QString& details = {})
{
    QMessageBox box(icon, QApplication::applicationName(), text, QMessageBox::Ok, parent);
    if (!details.isEmpty()) box.setDetailedText(details);
    box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    WidenForTitle(box);
    box.exec();
}

}  // namespace

void MessageBoxDialogs::ShowMessage(const QString& text) { ShowBox(parent_, QMessageBox::Information, text); }

void MessageBoxDialogs::ShowError(const QString& text, const QString& details)
{
    ShowBox(parent_, QMessageBox::Critical, text, details);
}

void MessageBoxDialogs::ShowConfirmation(const QString& text)
{
    if (!confirmation_) {
        confirmation_ =
            new QMessageBox(QMessageBox::Information, QApplication::applicationName(), text, QMessageBox::Ok, parent_);
        confirmation_->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                      Qt::WindowCloseButtonHint | Qt::WindowDoesNotAcceptFocus);
        confirmation_->setAttribute(Qt::WA_ShowWithoutActivating);
        confirmation_->setWindowModality(Qt::NonModal);
        // Only a click closes it: no key typed into the window may reach its button.
        confirmation_->button(QMessageBox::Ok)->setFocusPolicy(Qt::NoFocus);
        WidenForTitle(*confirmation_);
    }
    confirmation_->setText(text);
    confirmation_->show();
    confirmation_->raise();
}

QMessageBox* MessageBoxDialogs::Confirmation() const { return confirmation_.data(); }

std::optional<TestCardRequest> MessageBoxDialogs::AskTestCard(const testcard::CardPlan& plan)
{
    TestCardDialog dialog(parent_);
    dialog.SetPlan(plan);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Request();
}
