#include "dialogs.h"

#include <QApplication>
#include <QMessageBox>

void MessageBoxDialogs::ShowMessage(const QString& text)
{
    QMessageBox::information(parent_, QApplication::applicationName(), text);
}

void MessageBoxDialogs::ShowError(const QString& text)
{
    QMessageBox::critical(parent_, QApplication::applicationName(), text);
}
