/*
 * Builds single page controls at fixed pixel positions and returns plain pointers to them. AddPage
 * comes first, because the other functions take its result as the parent of the control they
 * create. Qt therefore deletes the controls with their page, and callers hold the pointers for
 * access only.
 */
#include "pagewidgets.h"

#include "elidedlabel.h"
#include "sectiontyping.h"

#include "pictureview.h"

#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

namespace pagewidgets {

namespace {
// The date the pickers show until start-up sets today's.
const QDate kDesignDate(2013, 1, 1);
}  // namespace

QWidget* AddPage(QTabWidget* tabs, const char* caption)
{
    // Created without a parent: addTab hands the page to the tab widget, which owns it from then
    // on.
    auto* page = new QWidget;
    tabs->addTab(page, QString::fromUtf8(caption));
    return page;
}

QLabel* MakeLabel(QWidget* page, int x, int y, const char* text)
{
    auto* l = new QLabel(QString::fromUtf8(text), page);
    l->move(x, y);
    // The size is taken from the present text and font once; a longer text set later needs another
    // adjustSize or it is cut off.
    l->adjustSize();
    return l;
}

QLineEdit* MakeEdit(QWidget* page, int x, int y, int w, int h)
{
    auto* e = new QLineEdit(page);
    e->setGeometry(x, y, w, h);
    return e;
}

QPushButton* MakeButton(QWidget* page, int x, int y, int w, int h, const char* text)
{
    auto* b = new QPushButton(QString::fromUtf8(text), page);
    b->setGeometry(x, y, w, h);
    return b;
}

QDateTimeEdit* MakePicker(QWidget* page, int x, int y, const QTime& timeOfDay)
{
    auto* p = new QDateTimeEdit(QDateTime(kDesignDate, timeOfDay), page);
    p->setGeometry(x, y, 119, 21);
    p->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm"));
    p->setCalendarPopup(false);
    p->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    // The design's 119 pixels hold date, time and the arrows only in a narrow face.
    QFont f = p->font();
    f.setPixelSize(11);
    f.setStretch(QFont::Condensed);
    p->setFont(f);
    // The helper becomes a child of the picker and goes with it, so nothing has to be kept or
    // deleted here.
    SectionTyping::Install(p);
    return p;
}

QLabel* MakePicture(QWidget* page, int x, int y, int w, int h)
{
    auto* p = new PictureView(page);
    p->setGeometry(x, y, w, h);
    p->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return p;
}

QLabel* MakeDBText(QWidget* page, int x, int y)
{
    // A record's value may be far longer than the window is wide.
    auto* t = new ElidedLabel(page);
    t->setGeometry(x, y, 50, 20);
    QFont f(QStringLiteral("Arial Narrow"));
    f.setPixelSize(16);
    f.setBold(true);
    t->setFont(f);
    return t;
}

QTableView* MakeGrid(QWidget* page, int x, int y, int w, int h)
{
    auto* g = new QTableView(page);
    g->setGeometry(x, y, w, h);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setShowGrid(true);
    g->verticalHeader()->setVisible(true);
    g->verticalHeader()->setDefaultSectionSize(20);
    g->horizontalHeader()->setVisible(true);
    // Dragging a column changes only the order in the view; the model's column numbers stay the
    // same.
    g->horizontalHeader()->setSectionsMovable(true);
    g->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    return g;
}

}  // namespace pagewidgets
