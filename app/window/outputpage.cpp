#include "outputpage.h"

#include "dbnavigator.h"
#include "pagewidgets.h"

#include <QDateTimeEdit>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

using namespace pagewidgets;

namespace {
// The design's time of day of the range pickers; start-up replaces only their date.
const QTime kRangeStart(7, 15, 15);
const QTime kRangeEnd(23, 55, 15);
}  // namespace

void OutputPage::Build(QTabWidget* tabs, const OutputPageDesign& design) const
{
    QWidget* p = sheet = AddPage(tabs, "Вывод");

    fromLabel = MakeLabel(p, 5, 21, "с");
    from = MakePicker(p, 16, 16, kRangeStart);
    toLabel = MakeLabel(p, 147, 22, "по");
    to = MakePicker(p, 168, 16, kRangeEnd);
    select = MakeButton(p, 304, design.selectTop, 184, 30, design.selectCaption);
    grid = MakeGrid(p, 8, 48, 536, 179);
    // Created right after the grid, so that it lies over it and follows it in the focus chain.
    if (design.navigator && navigator != nullptr) {
        *navigator = new DBNavigator(p);
        (*navigator)->setGeometry(160, 186, 241, 25);
    }
    picture = MakePicture(p, 24, 240, 484, 169);
    rowText = MakeDBText(p, 0, 416);
    editor = MakeButton(p, design.editorLeft, 440, 184, 30, "Редактор");
    print = MakeButton(p, 336, 440, 184, 30, "Вывести на печать");
}
