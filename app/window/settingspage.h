#pragma once
// The settings page "Настройки" as the design draws it: the network host and database path, the
// network-mode check box, the button that saves them, and the set-up notes.

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QWidget;

// Where the built controls go: the window's members, under the names the window gives them.
struct SettingsPage {
    QWidget*& sheet;
    QLabel*& hostLabel;
    QLineEdit*& host;
    QCheckBox*& network;  // "Работа по сети"
    QLabel*& pathLabel;
    QLineEdit*& path;
    QPushButton*& save;  // "Записать"
    QPlainTextEdit*& notes;

    // Adds the page to tabs and fills every member.
    void Build(QTabWidget* tabs) const;
};
