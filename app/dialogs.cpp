#include "dialogs.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace {

// A box as wide as its title needs (window managers cut a short box's title to its first letter)
// and with only the close button: there is nothing to minimise or maximise in a message.
void ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& text, const QString& details = {})
{
    QMessageBox box(icon, QApplication::applicationName(), text, QMessageBox::Ok, parent);
    if (!details.isEmpty())
        box.setDetailedText(details);
    box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const int titleRoom = box.fontMetrics().horizontalAdvance(box.windowTitle()) + 160;
        grid->addItem(new QSpacerItem(titleRoom, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), grid->rowCount(), 0,
                      1, grid->columnCount());
    }
    box.exec();
}

}  // namespace

void MessageBoxDialogs::ShowMessage(const QString& text) { ShowBox(parent_, QMessageBox::Information, text); }

void MessageBoxDialogs::ShowError(const QString& text, const QString& details)
{
    ShowBox(parent_, QMessageBox::Critical, text, details);
}
