#pragma once
// An output page "Вывод" as the design draws it: the date range with its select button, the grid
// of the selected records, the picture and the 2D text of the clicked one, and the report buttons.
// The local and the network mode each have one; they differ only where OutputPageDesign says.

class DBNavigator;
class QDateTimeEdit;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableView;
class QWidget;

// Where the two pages differ.
struct OutputPageDesign {
    const char* selectCaption;
    int selectTop;
    int editorLeft;
    bool navigator;  // the record navigator over the grid (network mode)
};

inline constexpr OutputPageDesign kLocalOutputDesign{"Выбрать (локально)", 7, 32, false};
inline constexpr OutputPageDesign kNetworkOutputDesign{"Выбрать (по сети)", 8, 24, true};

// Where the built controls go: the window's members, under the names the window gives them.
struct OutputPage {
    QWidget*& sheet;
    QLabel*& fromLabel;
    QDateTimeEdit*& from;
    QLabel*& toLabel;
    QDateTimeEdit*& to;
    QPushButton*& select;
    QTableView*& grid;
    QLabel*& picture;
    QLabel*& rowText;                   // the 2D text of the current row
    QPushButton*& editor;               // "Редактор"
    QPushButton*& print;                // "Вывести на печать"
    DBNavigator** navigator = nullptr;  // filled where the design has one

    // Adds the page to tabs and fills every member.
    void Build(QTabWidget* tabs, const OutputPageDesign& design) const;
};
