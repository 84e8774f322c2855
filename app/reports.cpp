// Reports over the selections, with each record's symbol in the variable "marka".

#include "mainwindow.h"

void TForm1::BitBtn2Click() {}

void TForm1::Image2Click() {}

void TForm1::BitBtn3Click() {}

void TForm1::BitBtn7Click() {}

void TForm1::BitBtn6Click() {}

void TForm1::frReport1GetValue(const QString& name, QVariant& value)
{
    Q_UNUSED(name);
    Q_UNUSED(value);
}

void TForm1::frReport2GetValue(const QString& name, QVariant& value)
{
    Q_UNUSED(name);
    Q_UNUSED(value);
}
