#pragma once
// The input page "Ввод" as the design draws it: the comment, linear code, clock and 2D text fields,
// the hidden code-string box, the symbol picture with its self-check line, and the operator's
// instructions. The page only places its controls; the window wires them.

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QWidget;

// Where the built controls go: the window's members, under the names the window gives them.
struct CapturePage {
    QWidget*& sheet;
    QLabel*& commentLabel;
    QLineEdit*& comment;
    QLabel*& linearLabel;
    QLineEdit*& linear;
    QLabel*& dateLabel;
    QLineEdit*& date;
    QLabel*& timeLabel;
    QLineEdit*& time;
    QLabel*& textLabel;
    QLineEdit*& text;
    QLabel*& pictureLabel;
    QPlainTextEdit*& codeString;  // hidden; holds the code string and sizes the picture
    QLabel*& picture;
    QLabel*& check;  // the self-check of the symbol in the picture
    QPlainTextEdit*& help;

    // Adds the page to tabs and fills every member.
    void Build(QTabWidget* tabs) const;
};
