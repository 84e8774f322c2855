#pragma once
// The page "Сравнение": the scans of a time range compared scanner by scanner. One row per
// sample (linear code), one column per scanner (comment); the clicked cell's texts shown against
// the reference character by character; per scanner the figures that rank them; beside the table
// the charts of the scans of test-card samples; the table saved as CSV and printed, charts and
// all, through the report template "compare.lrf".
//
// The page holds no SQL: it reads and remembers through ComparisonStore on the connection that
// Database() gives (the current mode's).

#include "cardfigures.h"
#include "comparison.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class CardChartsView;
class ComparisonJob;
class QDateTimeEdit;
class QLabel;
class QProgressBar;
class QPushButton;
class QSqlDatabase;
class QTabWidget;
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
    QPushButton* CompareButton = nullptr;   // "Сравнить"
    QProgressBar* Working = nullptr;        // the scans read so far of those in the range
    QPushButton* CancelButton = nullptr;    // "Отмена" of the comparison being worked out
    QLabel* OutdatedNote = nullptr;         // says that the table is not of the range asked last
    QTabWidget* Views = nullptr;            // "Образцы" (the table) and "Графики"
    QTableWidget* Table = nullptr;          // samples x scanners
    CardChartsView* Charts = nullptr;       // the test card's figures as charts
    QTextBrowser* Diff = nullptr;           // the clicked cell against the reference
    QTableWidget* Stats = nullptr;          // one row per scanner
    QLabel* Legend = nullptr;               // what the cells' marks mean
    QPushButton* TestCardButton = nullptr;  // "Тестовая карта…": the window makes and prints a card
    QPushButton* MarkButton = nullptr;      // "Сделать эталоном": the selected cell's one scan text
    QPushButton* UnmarkButton = nullptr;  // "Эталон по большинству": forgets the selected row's mark
    QPushButton* CsvButton = nullptr;     // "CSV"
    QPushButton* PrintButton = nullptr;   // "Печать"
    QLabel* Summary = nullptr;

    // A range of more records than this is compared off the window's thread; a smaller one at once.
    int BackgroundScans = 5000;

    // --- handlers ---
    void CompareClick();
    void CancelClick();
    void CellClick(int row, int column);
    void MarkClick();
    // The operator picks the index-th text the difference view lists ("сделать эталоном").
    void PickText(int index);
    void UnmarkClick();
    void CsvClick();
    void PrintClick();

    // The figures of the scans of test-card samples in the range: charts on the page and in the
    // printed report (none: a note says why).
    void ShowCardFigures(const compare::CardFigures& figures);

    const compare::Comparison& Result() const { return comparison_; }
    // What the scans of test-card samples say per parameter and per scanner, of the comparison
    // shown; figuresChanged follows each new comparison.
    const compare::CardFigures& Figures() const { return figures_; }
    // A comparison is being worked out off the window's thread.
    bool Comparing() const;
    // The table shown is not the comparison of the range asked last (one is being worked out, or
    // was cancelled or failed).
    bool Outdated() const { return outdated_; }
    // The report as PrintClick shows it (template loaded, data bound); for tests and the designer.
    report::Report& Report();

signals:
    void figuresChanged();

private:
    void Show();
    // Fills the tables from comparison_.
    void Fill();
    void StartBackground(int records, const QDateTime& from, const QDateTime& until);
    // Compares the scans again after a change of the marks, off the window's thread when they are
    // many; the cell (row, column) is selected again afterwards (row -1: none).
    void Recompare(int row, int column);
    // The look while a comparison is worked out: the old table greyed, the note, the count of
    // records (0: a bar without a count) and the cancel.
    void BeginWork(const QString& note, int records);
    // Back to the idle look; note: why the table is outdated (empty: it is not).
    void EndWork(const QString& note);
    void Mark(int row, const QString& text);
    void UpdateButtons();
    // Whether the table's row is a test-card sample, whose reference is printed and not to be picked.
    bool CardRow(int row) const;
    // The text of the selected scanner cell when that scanner sent exactly one text.
    std::optional<QString> SelectedScanText() const;
    // The scanner column of a table column; -1 for the sample and reference columns.
    int ScannerOf(int column) const;

    std::vector<compare::Scan> scans_;
    QHash<QString, QString> marks_;
    std::vector<compare::CardSample> card_;  // the test-card samples the scans name
    compare::CardFigures figures_;
    std::vector<QString> candidates_;  // the texts the difference view offers, in its order
    compare::Comparison comparison_;
    std::unique_ptr<report::Report> report_;
    std::unique_ptr<report::MemoryDataSource> reportData_;
    std::unique_ptr<report::DataLink> reportLink_;
    ComparisonJob* job_ = nullptr;
    bool outdated_ = false;
    QString cancelledNote_;                 // what the note says when the work is cancelled
    QString failedNote_;                    // and when it fails
    std::pair<int, int> reselect_{-1, -1};  // the cell to select when the result arrives
};
