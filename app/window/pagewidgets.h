#pragma once
// The controls of the window's pages as the design draws them: each placed by pixel on its page,
// with the face and behaviour the design gives that kind of control.

#include <QTime>

class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QWidget;

namespace pagewidgets {

// A new empty page, added to tabs under caption.
QWidget* AddPage(QTabWidget* tabs, const char* caption);
// A caption at (x, y), as wide as its text.
QLabel* MakeLabel(QWidget* page, int x, int y, const char* text);
QLineEdit* MakeEdit(QWidget* page, int x, int y, int w, int h);
QPushButton* MakeButton(QWidget* page, int x, int y, int w, int h, const char* text);
// A date and time picker of the design's size showing the design's date at timeOfDay.
QDateTimeEdit* MakePicker(QWidget* page, int x, int y, const QTime& timeOfDay);
// A picture box (PictureView) showing its picture at the top-left corner.
QLabel* MakePicture(QWidget* page, int x, int y, int w, int h);
// The bold label that shows a text field of the grid's current row.
QLabel* MakeDBText(QWidget* page, int x, int y);
// A read-only grid that selects whole rows, one at a time.
QTableView* MakeGrid(QWidget* page, int x, int y, int w, int h);

}  // namespace pagewidgets
