/*
 * Page that compares what several scanners sent for the same samples. CompareClick reads scans and
 * marks for the chosen range into scans_ and marks_; Show computes comparison_ from them and fills
 * both tables. Cell clicks, marking, CSV export and printing all work from that stored
 * comparison_, so they need no new read of the scans. Marking or unmarking a reference changes the
 * database and marks_, then runs Show again. Clicks reach their handlers through Run.
 */
#include "comparisonpage.h"

#include "atomicfile.h"

#include "comparisoncsv.h"
#include "comparisonreport.h"
#include "comparisonstore.h"
#include "report.h"
#include "textdiff.h"
#include "visibletext.h"

#include <QDateTimeEdit>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSqlDatabase>
#include <QTableWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

const QString kTemplate = QStringLiteral("compare.lrf");
const QString kStatsVariable = QStringLiteral("STATS");
const QString kRangeVariable = QStringLiteral("RANGE");
// Scanner columns start after these; Show adds this offset and ScannerOf takes it off.
constexpr int kFixedColumns = 2;  // sample, reference

// Green is for a cell whose scans all match and red for one with no match. Yellow marks a cell
// with some matches, and also a reference that came from a tie.
const QColor kMatch(0xd4, 0xef, 0xd4);
const QColor kMismatch(0xf6, 0xc8, 0xc8);
const QColor kPartly(0xf8, 0xe8, 0xb0);

// Starts at today's date with the given time; the constructor uses it for both ends of the range.
QDateTimeEdit* MakeRangeEdit(QWidget* parent, const QTime& time)
{
    auto* e = new QDateTimeEdit(QDateTime(QDate::currentDate(), time), parent);
    e->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm"));
    e->setCalendarPopup(true);
    return e;
}

// Leaves out the editable flag, so the cell can be selected but not changed. The table that gets
// the item through setItem owns it.
QTableWidgetItem* Item(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// What a cell shows in its narrow column: a mark and the kinds in a word or two; the tool tip
// holds the whole sentence.
QString ShortCellText(const compare::Cell& cell)
{
    if (!cell.Scanned())
        return {};
    // The count is shown only when it adds something: one matching scan gives "✓", three give "✓
    // 3".
    if (cell.AllMatch())
        return cell.scans == 1 ? QStringLiteral("✓") : QStringLiteral("✓ %1").arg(cell.scans);
    QStringList kinds;
    using compare::Kind;
    // Shorter words than those of KindName, to fit the column. A kind added to the enum needs an
    // entry here too, or its cells show a mark without a word.
    const std::pair<Kind, const char*> words[] = {{Kind::LostControl, "нет упр."},
                                                  {Kind::ExtraControl, "лишн. упр."},
                                                  {Kind::WrongLayout, "раскладка"},
                                                  {Kind::CutOff, "обрезан"},
                                                  {Kind::Other, "другое"}};
    for (const auto& [kind, word] : words)
        if (cell.kinds.Has(kind))
            kinds << QString::fromUtf8(word);
    // With 2 matches in 5 scans and a lost control character the cell reads "2/5 нет упр."; with
    // no match at all the cross replaces the fraction.
    const QString mark = cell.matches > 0 ? QStringLiteral("%1/%2 ").arg(cell.matches).arg(cell.scans) : QStringLiteral("✗ ");
    return mark + kinds.join(QStringLiteral(", "));
}

}  // namespace

// Builds the widgets and connects the signals; the tables stay without rows until Show runs.
// Widgets get this page as parent, which deletes them with it.
ComparisonPage::ComparisonPage(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);

    auto* range = new QHBoxLayout;
    range->addWidget(new QLabel(QStringLiteral("с"), this));
    From = MakeRangeEdit(this, QTime(0, 0));
    range->addWidget(From);
    range->addWidget(new QLabel(QStringLiteral("по"), this));
    To = MakeRangeEdit(this, QTime(23, 59));
    range->addWidget(To);
    CompareButton = new QPushButton(QStringLiteral("Сравнить"), this);
    range->addWidget(CompareButton);
    range->addStretch();
    layout->addLayout(range);

    Table = new QTableWidget(this);
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->setSelectionMode(QAbstractItemView::SingleSelection);
    Table->verticalHeader()->setDefaultSectionSize(20);
    Table->verticalHeader()->setVisible(false);
    Table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The stretch factors share spare height 5 to 3 to 3 among the comparison table, the
    // difference view and the statistics.
    layout->addWidget(Table, 5);

    Diff = new QTextBrowser(this);
    Diff->setPlaceholderText(QStringLiteral("Щёлкните ячейку сканера: его текст рядом с эталоном, по символам"));
    layout->addWidget(Diff, 3);

    Stats = new QTableWidget(this);
    Stats->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Stats->verticalHeader()->setVisible(false);
    Stats->verticalHeader()->setDefaultSectionSize(20);
    // Show fills the statistics cells by position, so this order must match its list of cells.
    const QStringList statsHeader{QStringLiteral("Сканер"),      QStringLiteral("Сканов"),   QStringLiteral("Совпало"),
                                  QStringLiteral("Потерян упр."), QStringLiteral("Лишний упр."), QStringLiteral("Раскладка"),
                                  QStringLiteral("Обрезан"),     QStringLiteral("Другое"),   QStringLiteral("Медиана"),
                                  QStringLiteral("Скорость")};
    Stats->setColumnCount(static_cast<int>(statsHeader.size()));
    Stats->setHorizontalHeaderLabels(statsHeader);
    layout->addWidget(Stats, 3);

    auto* buttons = new QHBoxLayout;
    MarkButton = new QPushButton(QStringLiteral("Сделать эталоном"), this);
    MarkButton->setToolTip(QStringLiteral("Текст выбранной ячейки становится эталоном образца и запоминается"));
    UnmarkButton = new QPushButton(QStringLiteral("Эталон по большинству"), this);
    CsvButton = new QPushButton(QStringLiteral("CSV"), this);
    PrintButton = new QPushButton(QStringLiteral("Печать"), this);
    Summary = new QLabel(this);
    buttons->addWidget(MarkButton);
    buttons->addWidget(UnmarkButton);
    buttons->addStretch();
    buttons->addWidget(CsvButton);
    buttons->addWidget(PrintButton);
    layout->addLayout(buttons);
    layout->addWidget(Summary);

    // Default that simply calls the handler. The connections below look Run up at the moment of
    // the click, so a function assigned later wraps the five buttons and the cell click alike.
    Run = [](const std::function<void()>& handler) { handler(); };
    // Kept as a replaceable function, so a path can be supplied without opening a dialog. The
    // dialog returns an empty string when cancelled, which CsvClick takes as "do nothing".
    AskCsvPath = [this](const QString& suggested) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить сравнение"), suggested,
                                            QStringLiteral("CSV (*.csv)"));
    };
    // Passing the page as context object ends the connection when the page is destroyed, so the
    // captured pointer is not used after that.
    auto on = [this](QPushButton* b, void (ComparisonPage::*handler)()) {
        connect(b, &QPushButton::clicked, this, [this, handler] { Run([&] { (this->*handler)(); }); });
    };
    on(CompareButton, &ComparisonPage::CompareClick);
    on(MarkButton, &ComparisonPage::MarkClick);
    on(UnmarkButton, &ComparisonPage::UnmarkClick);
    on(CsvButton, &ComparisonPage::CsvClick);
    on(PrintButton, &ComparisonPage::PrintClick);
    connect(Table, &QTableWidget::cellClicked, this, [this](int r, int c) { Run([&] { CellClick(r, c); }); });
}

ComparisonPage::~ComparisonPage() = default;

// Turns a table column into an index into comparison_.scanners: column 2 gives 0. The sample and
// reference columns, a column past the last scanner and the -1 of "no current cell" all give -1.
int ComparisonPage::ScannerOf(int column) const
{
    const int scanner = column - kFixedColumns;
    return scanner >= 0 && scanner < comparison_.scanners.size() ? scanner : -1;
}

// The one place that reads scans. Keeping them in scans_ lets MarkClick and UnmarkClick recompute
// the comparison over the same set.
void ComparisonPage::CompareClick()
{
    QSqlDatabase& db = Database();
    scans_ = ComparisonStore::ReadScans(db, From->dateTime(), To->dateTime());
    marks_ = ComparisonStore::ReadMarks(db);
    Show();
}

// Recomputes comparison_ and redraws everything that depends on it. It must run after each change
// to scans_ or marks_, and it invalidates references into the previous comparison_.
void ComparisonPage::Show()
{
    comparison_ = compare::Compare(scans_, marks_);
    const compare::Comparison& c = comparison_;
    // Removes the header items along with the cells, so the labels have to be set again below.
    Table->clear();
    Table->setRowCount(static_cast<int>(c.rows.size()));
    Table->setColumnCount(kFixedColumns + static_cast<int>(c.scanners.size()));
    QStringList header{QStringLiteral("Образец"), QStringLiteral("Эталон")};
    for (const QString& s : c.scanners)
        header << (s.isEmpty() ? QStringLiteral("(без комментария)") : s);
    Table->setHorizontalHeaderLabels(header);
    for (int r = 0; r < static_cast<int>(c.rows.size()); ++r) {
        const compare::SampleRow& row = c.rows[static_cast<size_t>(r)];
        Table->setItem(r, 0, Item(row.sample));
        auto* ref = Item(compare::ReferenceSourceName(row.reference.source));
        // Escaped because a tool tip can be read as rich text, where a name such as <GS> would
        // pass for a tag and vanish.
        ref->setToolTip(compare::VisibleText(row.reference.text).toHtmlEscaped());
        if (row.reference.source == compare::ReferenceSource::Tie)
            ref->setBackground(kPartly);
        Table->setItem(r, 1, ref);
        // Cell s belongs to scanner s of c.scanners. CellClick and MarkClick rely on the same
        // pairing when they index cells with the result of ScannerOf.
        for (int s = 0; s < static_cast<int>(row.cells.size()); ++s) {
            const compare::Cell& cell = row.cells[static_cast<size_t>(s)];
            auto* item = Item(ShortCellText(cell));
            item->setToolTip(compare::CellText(cell));
            // A cell without scans keeps the default background, so "not scanned" does not look
            // like a mismatch.
            if (cell.Scanned())
                item->setBackground(cell.AllMatch() ? kMatch : cell.matches > 0 ? kPartly : kMismatch);
            Table->setItem(r, kFixedColumns + s, item);
        }
    }
    Table->resizeColumnsToContents();

    // The columns and headers are fixed in the constructor, so only the row count changes; setItem
    // deletes the item it replaces.
    Stats->setRowCount(static_cast<int>(c.stats.size()));
    for (int r = 0; r < static_cast<int>(c.stats.size()); ++r) {
        const compare::ScannerStats& s = c.stats[static_cast<size_t>(r)];
        using compare::Kind;
        // One entry for each column, in the order of statsHeader.
        const QStringList cells{s.scanner,
                                QString::number(s.scans),
                                QString::number(s.matches),
                                QString::number(s.KindCount(Kind::LostControl)),
                                QString::number(s.KindCount(Kind::ExtraControl)),
                                QString::number(s.KindCount(Kind::WrongLayout)),
                                QString::number(s.KindCount(Kind::CutOff)),
                                QString::number(s.KindCount(Kind::Other)),
                                compare::FormatMs(s.medianMs),
                                compare::FormatRate(s.charsPerSecond)};
        for (int col = 0; col < cells.size(); ++col)
            Stats->setItem(r, col, Item(cells[col]));
    }
    Stats->resizeColumnsToContents();

    // Scans without a sample are taken off the total and named separately: 120 scans with 5 such
    // ones read as 115, followed by a note of 5.
    QString summary = QStringLiteral("Образцов: %1, сканеров: %2, сканов: %3")
                          .arg(c.rows.size())
                          .arg(c.scanners.size())
                          .arg(scans_.size() - static_cast<size_t>(c.withoutSample));
    if (c.withoutSample > 0)
        summary += QStringLiteral("; без штрихкода (не сравниваются): %1").arg(c.withoutSample);
    Summary->setText(summary);
    // The text shown there described a cell of the previous comparison.
    Diff->clear();
}

// Shows the sample and its reference for a click anywhere in the row; a scanner column adds that
// scanner's result and one marked-up difference for each of its mismatching texts.
void ComparisonPage::CellClick(int row, int column)
{
    if (row < 0 || row >= static_cast<int>(comparison_.rows.size()))
        return;
    const compare::SampleRow& sample = comparison_.rows[static_cast<size_t>(row)];
    // The values go in through a single arg call, which replaces all places at once, so a "%2"
    // inside a scanned code is not taken for a placeholder.
    QString html = QStringLiteral("<p><b>Образец %1</b>, эталон (%2): <code>%3</code></p>")
                       .arg(sample.sample.toHtmlEscaped(), compare::ReferenceSourceName(sample.reference.source),
                            compare::VisibleText(sample.reference.text).toHtmlEscaped());
    const int scanner = ScannerOf(column);
    if (scanner >= 0) {
        const compare::Cell& cell = sample.cells[static_cast<size_t>(scanner)];
        html += QStringLiteral("<p><b>%1</b>: %2</p>")
                    .arg(comparison_.scanners[scanner].toHtmlEscaped(),
                         cell.Scanned() ? compare::CellText(cell).toHtmlEscaped() : QStringLiteral("не сканировал"));
        for (const QString& text : cell.mismatches) {
            // The same pieces feed both the marked-up text and the kinds below it, so the two
            // cannot disagree.
            const auto pieces = compare::DiffTexts(sample.reference.text, text);
            html += QStringLiteral("<p><code>") + compare::DiffHtml(pieces) + QStringLiteral("</code><br><small>") +
                    compare::KindNames(compare::Classify(pieces)).join(QStringLiteral(", ")).toHtmlEscaped() +
                    QStringLiteral("</small></p>");
        }
    }
    Diff->setHtml(html);
}

// Makes the text of the current scanner cell the reference of its sample. Does nothing without a
// current cell, in the two fixed columns, or where the scanner has no scans.
void ComparisonPage::MarkClick()
{
    const int row = Table->currentRow();
    const int scanner = ScannerOf(Table->currentColumn());
    if (row < 0 || row >= static_cast<int>(comparison_.rows.size()) || scanner < 0)
        return;
    // This reference points into comparison_, which Show replaces, so it must not be used after
    // that call.
    const compare::SampleRow& sample = comparison_.rows[static_cast<size_t>(row)];
    const compare::Cell& cell = sample.cells[static_cast<size_t>(scanner)];
    if (!cell.Scanned())
        return;
    // The text this scanner sent: its differing text when it sent one, else the reference itself.
    const QString text = cell.mismatches.isEmpty() ? sample.reference.text : cell.mismatches.front();
    // The stored mark and the copy in marks_ change together: Show reads only marks_, while the
    // next CompareClick reads the marks from the database again.
    ComparisonStore::SaveMark(Database(), sample.sample, text);
    marks_.insert(sample.sample, text);
    Show();
}

// Takes the mark off the current row's sample and recomputes. Only the row matters here, so any
// column will do.
void ComparisonPage::UnmarkClick()
{
    const int row = Table->currentRow();
    if (row < 0 || row >= static_cast<int>(comparison_.rows.size()))
        return;
    // A copy, so the name does not depend on comparison_, which Show replaces.
    const QString sample = comparison_.rows[static_cast<size_t>(row)].sample;
    ComparisonStore::ClearMark(Database(), sample);
    marks_.remove(sample);
    Show();
}

// Exports the comparison as last computed by Show. The suggested file name carries the start date
// of the range.
void ComparisonPage::CsvClick()
{
    const QString suggested = QStringLiteral("сравнение %1.csv").arg(From->date().toString(QStringLiteral("yyyy-MM-dd")));
    const QString path = AskCsvPath(suggested);
    if (path.isEmpty())
        return;
    // Written whole or not at all: a half-written file would read as a complete comparison.
    files::WriteFileAtomically(path, compare::ComparisonCsv(comparison_),
                               QStringLiteral("не удалось записать %1").arg(QFileInfo(path).fileName()));
}

// Prepares the report for the current comparison_ and returns it; the page keeps ownership of the
// report, the link and the data. The link and the report object are made once, while the rows and
// the template are loaded anew on each call.
report::Report& ComparisonPage::Report()
{
    reportData_ = std::make_unique<report::MemoryDataSource>(compare::ReportFields(), compare::ReportRows(comparison_));
    if (!reportLink_)
        reportLink_ = std::make_unique<report::DataLink>(QStringLiteral("compare"));
    // Needed on every call: the assignment above destroyed the previous data source, and the link
    // gets a plain pointer that must be moved to the new one.
    reportLink_->SetDataSet(reportData_.get());
    if (!report_) {
        report_ = std::make_unique<report::Report>();
        report_->SetTitle(QStringLiteral("Сравнение сканеров"));
        report_->AddVariable(kStatsVariable);
        report_->AddVariable(kRangeVariable);
        // Registered once, yet right for later comparisons, because it reads comparison_ and the
        // range fields when the report asks. For other names the value is left untouched.
        report_->SetOnGetValue([this](const QString& name, QVariant& value) {
            if (name == kStatsVariable)
                value = compare::StatsText(comparison_);
            else if (name == kRangeVariable)
                value = QStringLiteral("%1 — %2").arg(From->dateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")),
                                                     To->dateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")));
        });
    }
    report_->SetDataLink(reportLink_.get());
    // The folder and the file name are joined as they are, so TemplateFolder must return a path
    // ending in a separator. Without that function the bare name is used.
    report_->LoadFromFile((TemplateFolder ? TemplateFolder() : QString()) + kTemplate);
    return *report_;
}

// Uses the top-level window rather than this page as the owner passed to the report view.
void ComparisonPage::PrintClick() { Report().ShowReport(window()); }
