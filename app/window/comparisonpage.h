#pragma once
// The page "Сравнение": the scans of a time range compared scanner by scanner. One row per
// sample (linear code), one column per scanner (comment); the clicked cell's texts shown against
// the reference character by character; per scanner the figures that rank them; the table saved
// as CSV and printed through the report template "compare.lrf".
//
// The page holds no SQL: it reads and remembers through ComparisonStore on the connection that
// Database() gives (the current mode's).

#include "comparison.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QDateTimeEdit;
class QLabel;
class QPushButton;
class QSqlDatabase;
class QTableWidget;
class QTextBrowser;

namespace report {
class Report;
class MemoryDataSource;
class DataLink;
}  // namespace report

class ComparisonPage : public QWidget {
    Q_OBJECT
public:
    explicit ComparisonPage(QWidget* parent = nullptr);
    ~ComparisonPage() override;

    // The open connection of the current mode; set by the window.
    std::function<QSqlDatabase&()> Database;
    // Where the CSV goes: asks the operator for a file name (empty: cancelled). Tests set it.
    std::function<QString(const QString& suggested)> AskCsvPath;
    // Runs a handler the way the window runs its own (errors to the error display).
    std::function<void(const std::function<void()>&)> Run;
    // The folder that holds the report template (the program's folder, known once the window
    // has started).
    std::function<QString()> TemplateFolder;

    QDateTimeEdit* From = nullptr;
    QDateTimeEdit* To = nullptr;
    QPushButton* CompareButton = nullptr;  // "Сравнить"
    QTableWidget* Table = nullptr;         // samples x scanners
    QTextBrowser* Diff = nullptr;          // the clicked cell against the reference
    QTableWidget* Stats = nullptr;         // one row per scanner
    QLabel* Legend = nullptr;              // what the cells' marks mean
    QPushButton* MarkButton = nullptr;     // "Сделать эталоном": the selected cell's one scan text
    QPushButton* UnmarkButton = nullptr;  // "Эталон по большинству": forgets the selected row's mark
    QPushButton* CsvButton = nullptr;     // "CSV"
    QPushButton* PrintButton = nullptr;   // "Печать"
    QLabel* Summary = nullptr;

    // --- handlers ---
    void CompareClick();
    void CellClick(int row, int column);
    void MarkClick();
    // The operator picks the index-th text the difference view lists ("сделать эталоном").
    void PickText(int index);
    void UnmarkClick();
    void CsvClick();
    void PrintClick();

    const compare::Comparison& Result() const { return comparison_; }
    // The report as PrintClick shows it (template loaded, data bound); for tests and the designer.
    report::Report& Report();

private:
    void Show();
    void Mark(int row, const QString& text);
    void UpdateButtons();
    // The text of the selected scanner cell when that scanner sent exactly one text.
    std::optional<QString> SelectedScanText() const;
    // The scanner column of a table column; -1 for the sample and reference columns.
    int ScannerOf(int column) const;

    std::vector<compare::Scan> scans_;
    QHash<QString, QString> marks_;
    std::vector<QString> candidates_;  // the texts the difference view offers, in its order
    compare::Comparison comparison_;
    std::unique_ptr<report::Report> report_;
    std::unique_ptr<report::MemoryDataSource> reportData_;
    std::unique_ptr<report::DataLink> reportLink_;
};
