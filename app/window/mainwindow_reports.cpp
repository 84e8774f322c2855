// Reports over the selections, with each record's symbol in the variable "marka".

#include "mainwindow.h"

#include <QTableView>

namespace {

const QString kNetworkTemplate = QStringLiteral("template.lrf");
const QString kLocalTemplate = QStringLiteral("template2.lrf");
const QString kReportTitle = QStringLiteral("Накладная");
const QString kSymbolVariable = QStringLiteral("marka");

}  // namespace

// ---- the reports ------------------------------------------------------------------------------

void TForm1::SetUpReports()
{
    auto viewOf = [this](const QueryModel* query) -> QTableView* {
        if (query != nullptr && query == SQLQuery2) return DBGrid1;
        if (query != nullptr && query == SQLQuery5) return DBGrid2;
        return nullptr;
    };
    frDBDataSet1.ViewOf = viewOf;
    frDBDataSet2.ViewOf = viewOf;

    frReport1 = std::make_unique<report::Report>();
    frReport1->SetTitle(kReportTitle);
    frReport1->SetDataLink(&frDBDataSet1.Link);
    frReport1->AddKnownDataLink(&frDBDataSet2.Link);
    frReport1->SetOnGetValue([this](const QString& name, QVariant& value) { frReport1GetValue(name, value); });
    frReport1->AddVariable(kSymbolVariable);  // offered by the designer even for a new template

    frReport2 = std::make_unique<report::Report>();
    frReport2->SetTitle(kReportTitle);
    frReport2->SetDataLink(&frDBDataSet2.Link);
    frReport2->AddKnownDataLink(&frDBDataSet1.Link);
    frReport2->SetOnGetValue([this](const QString& name, QVariant& value) { frReport2GetValue(name, value); });
    frReport2->AddVariable(kSymbolVariable);
}

void TForm1::BitBtn2Click()
{
    frReport1->LoadFromFile(AppFolder + kNetworkTemplate);
    frReport1->ShowReport(this);
}

void TForm1::Image2Click() { BitBtn2Click(); }

void TForm1::BitBtn3Click()
{
    frDBDataSet1.DataSet = SQLQuery2;
    frReport1->LoadFromFile(AppFolder + kNetworkTemplate);
    frReport1->DesignReport(this);
}

void TForm1::BitBtn7Click()
{
    frDBDataSet2.DataSet = SQLQuery5;
    frReport2->LoadFromFile(AppFolder + kLocalTemplate);
    frReport2->ShowReport(this);
}

void TForm1::BitBtn6Click()
{
    frDBDataSet2.DataSet = SQLQuery5;
    frReport2->LoadFromFile(AppFolder + kLocalTemplate);
    frReport2->DesignReport(this);
}

// The record being printed is the current row of the report's data link. Its 2D text goes to the
// bridge as read, CHAR padding included (the component trims); nothing is cached.
void TForm1::frReport1GetValue(const QString& name, QVariant& value)
{
    if (name == kSymbolVariable) value = codestr(frDBDataSet1.Value(QStringLiteral("FMARKA")).toString());
}

void TForm1::frReport2GetValue(const QString& name, QVariant& value)
{
    if (name == kSymbolVariable) value = codestr(frDBDataSet2.Value(QStringLiteral("fmarka")).toString());
}
