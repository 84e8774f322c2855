// The input page: the Enter chain through the three fields, the capture on Enter in the 2D field
// and the encoder bridge.

#include "mainwindow.h"

#include <QLineEdit>

QString TForm1::codestr(const QString& text)
{
    Q_UNUSED(text);
    return QString();
}

void TForm1::Edit8KeyDown(int key)
{
    if (key == VK_RETURN) {
        Edit1->setFocus();
        Edit1->selectAll();
    }
}

void TForm1::Edit1KeyDown(int key)
{
    if (key == VK_RETURN) {
        Edit2->setFocus();
        Edit2->selectAll();
    }
}

void TForm1::Edit2Enter() {}

void TForm1::Edit2Click() {}

void TForm1::Edit2MouseUp() {}

void TForm1::Edit2KeyPress(QChar key) { Q_UNUSED(key); }

void TForm1::Edit2KeyDown(int key) { Q_UNUSED(key); }
