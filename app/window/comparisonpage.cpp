/*
 * Turns a chosen time range into a comparison of scanners and shows it as tables, charts, a CSV
 * file and a printed report. A small range is read and compared on the spot and goes through
 * Show(); a large one goes to job_, whose callbacks store its result in the same members. Both
 * ways end in Fill(), which rebuilds the tables from comparison_ and emits figuresChanged for the
 * charts. Clicks look samples up in comparison_ by table row, and a changed reference is stored
 * first and then leads to Recompare().
 */
#include "comparisonpage.h"

#include "atomicfile.h"
#include "barlogerror.h"
#include "writeerror.h"

#include "cardchartsview.h"
#include "cardstore.h"
#include "comparisoncsv.h"
#include "comparisonjob.h"
#include "comparisonreport.h"
#include "comparisonstore.h"
#include "sectiontyping.h"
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
#include <QProgressBar>
#include <QPushButton>
#include <QSqlDatabase>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kTemplate = QStringLiteral("compare.lrf");
// Report() registers these names with the report, and its value callback matches them again, so a
// variable added here needs both places.
const QString kStatsVariable = QStringLiteral("STATS");
const QString kRangeVariable = QStringLiteral("RANGE");
const QString kChartsVariable = QStringLiteral("CHARTS");
const QString kCardVariable = QStringLiteral("CARD");
// Table columns and scanner indexes differ by this number: Fill() adds it and ScannerOf()
// subtracts it.
constexpr int kFixedColumns = 2;  // sample, reference

// Cell backgrounds: every scan matches, none does, or some do. kPartly also marks a reference that
// is left undecided.
const QColor kMatch(0xd4, 0xef, 0xd4);
const QColor kMismatch(0xf6, 0xc8, 0xc8);
const QColor kPartly(0xf8, 0xe8, 0xb0);

QDateTimeEdit* MakeRangeEdit(QWidget* parent, const QTime& time)
{
    auto* e = new QDateTimeEdit(QDateTime(QDate::currentDate(), time), parent);
    e->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm"));
    e->setCalendarPopup(true);
    SectionTyping::Install(e);
    return e;
}

QTableWidgetItem* Item(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    // Leaving out Qt::ItemIsEditable keeps the cell selectable but read-only.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// What a cell shows: a mark and the kinds of fault in words; the tool tip holds the sentence.
QString ShortCellText(const compare::Cell& cell)
{
    if (!cell.Scanned()) return {};
    if (cell.Undecided()) return QStringLiteral("? не решено");
    // One matching scan gives a bare "✓", three give "✓ 3".
    if (cell.AllMatch()) return cell.scans == 1 ? QStringLiteral("✓") : QStringLiteral("✓ %1").arg(cell.scans);
    // With 2 matches in 3 scans the text starts with "2/3 ", with none it starts with "✗ "; the
    // names of the faults follow in either case.
    const QString mark =
        cell.matches > 0 ? QStringLiteral("%1/%2 ").arg(cell.matches).arg(cell.scans) : QStringLiteral("✗ ");
    return mark + compare::KindNames(cell.kinds).join(QStringLiteral(", "));
}

// The end of the range as the picker shows it, minutes only, covers its whole last minute.
QDateTime AfterLastMinute(const QDateTime& shown)
{
    const QTime t = shown.time();
    // Seconds are dropped before the minute is added, so a picker at 23:59 gives 00:00 of the next
    // day whatever seconds its value carries.
    return QDateTime(shown.date(), QTime(t.hour(), t.minute())).addSecs(60);
}

}  // namespace

// Builds the widgets first, then connects the handlers, and creates job_ last. Table's signals are
// therefore connected before job_ exists, which is why UpdateButtons() tests it for null. The
// closing UpdateButtons() call sets the buttons for a page without a result.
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
    Working = new QProgressBar(this);
    Working->setFormat(QStringLiteral("%v из %m"));
    Working->setMaximumWidth(180);
    Working->hide();
    range->addWidget(Working);
    CancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    CancelButton->hide();
    range->addWidget(CancelButton);
    OutdatedNote = new QLabel(this);
    OutdatedNote->setStyleSheet(QStringLiteral("color: #a04000"));
    OutdatedNote->hide();
    range->addWidget(OutdatedNote);
    range->addStretch();
    layout->addLayout(range);

    Views = new QTabWidget(this);
    Table = new QTableWidget(Views);
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->setSelectionMode(QAbstractItemView::SingleSelection);
    Table->verticalHeader()->setDefaultSectionSize(20);
    Table->verticalHeader()->setVisible(false);
    Table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    Views->addTab(Table, QStringLiteral("Образцы"));
    Charts = new CardChartsView(Views);
    Views->addTab(Charts, QStringLiteral("Графики"));
    // The difference view and the legend speak of the table's cells: the charts take their room.
    connect(Views, &QTabWidget::currentChanged, this, [this](int index) {
        // Connected only after both tabs are added: the first addTab() makes its tab current and
        // emits currentChanged, and at that moment Diff and Legend are still null.
        const bool table = Views->widget(index) == Table;
        Diff->setVisible(table);
        Legend->setVisible(table);
    });
    layout->addWidget(Views, 5);

    Diff = new QTextBrowser(this);
    // The "pick:" links are commands, not pages. With opening switched off the browser does not
    // navigate to them, and anchorClicked still reports them.
    Diff->setOpenLinks(false);
    Diff->setPlaceholderText(QStringLiteral("Щёлкните ячейку сканера: его тексты рядом с эталоном, по символам; "
                                            "любой из них можно сделать эталоном"));
    layout->addWidget(Diff, 3);

    Stats = new QTableWidget(this);
    Stats->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Stats->verticalHeader()->setVisible(false);
    Stats->verticalHeader()->setDefaultSectionSize(20);
    // The order of these eleven headings is the order in which Fill() lists a scanner's values;
    // the tool tips below address them by index as well, so a moved column must move in all three
    // places.
    const QStringList statsHeader{QStringLiteral("Сканер"),
                                  QStringLiteral("Сканов"),
                                  QStringLiteral("Совпало"),
                                  QStringLiteral("Не решено"),
                                  QStringLiteral("Потерян\nуправляющий"),
                                  QStringLiteral("Лишний\nуправляющий"),
                                  QStringLiteral("Неверная\nраскладка"),
                                  QStringLiteral("Обрезан"),
                                  QStringLiteral("Другие\nотличия"),
                                  QStringLiteral("Медиана\nвремени"),
                                  QStringLiteral("Скорость")};
    Stats->setColumnCount(static_cast<int>(statsHeader.size()));
    Stats->setHorizontalHeaderLabels(statsHeader);
    Stats->horizontalHeaderItem(3)->setToolTip(
        QStringLiteral("Сканы образцов, эталон которых не решён: они не считаются ни за, ни против"));
    Stats->horizontalHeaderItem(4)->setToolTip(QStringLiteral("Потерян управляющий символ (например, GS в коде GS1)"));
    Stats->horizontalHeaderItem(5)->setToolTip(QStringLiteral("Лишний управляющий символ"));
    Stats->horizontalHeaderItem(9)->setToolTip(QStringLiteral("Медиана времени скана: от первого символа до Enter"));
    Stats->horizontalHeaderItem(10)->setToolTip(QStringLiteral("Символов в секунду по всем сканам с замером"));
    layout->addWidget(Stats, 3);
    Legend = new QLabel(QStringLiteral("✓ — совпадает с эталоном; ✗ — не совпадает; 2/3 — совпало 2 скана из 3; "
                                       "? — эталон не решён (выберите текст скана в окне сравнения)"),
                        this);
    Legend->setWordWrap(true);
    layout->addWidget(Legend);

    auto* buttons = new QHBoxLayout;
    MarkButton = new QPushButton(QStringLiteral("Сделать эталоном"), this);
    UnmarkButton = new QPushButton(QStringLiteral("Эталон по большинству"), this);
    UnmarkButton->setToolTip(QStringLiteral("Забыть эталон, отмеченный оператором у выбранного образца"));
    CsvButton = new QPushButton(QStringLiteral("CSV"), this);
    PrintButton = new QPushButton(QStringLiteral("Печать"), this);
    Summary = new QLabel(this);
    TestCardButton = new QPushButton(QStringLiteral("Тестовая карта…"), this);
    TestCardButton->setToolTip(QStringLiteral("Напечатать образцы с известным эталоном"));
    buttons->addWidget(TestCardButton);
    buttons->addWidget(MarkButton);
    buttons->addWidget(UnmarkButton);
    buttons->addStretch();
    buttons->addWidget(CsvButton);
    buttons->addWidget(PrintButton);
    layout->addLayout(buttons);
    layout->addWidget(Summary);

    // By default a handler is simply called and its exception passes on to the caller; whoever
    // owns the page can replace Run to handle errors.
    Run = [](const std::function<void()>& handler) { handler(); };
    AskCsvPath = [this](const QString& suggested) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить сравнение"), suggested,
                                            QStringLiteral("CSV (*.csv)"));
    };
    // The lambda looks Run up at the click, not at the connection, so a Run set after construction
    // serves these buttons too.
    auto on = [this](QPushButton* b, void (ComparisonPage::*handler)()) {
        connect(b, &QPushButton::clicked, this, [this, handler] { Run([&] { (this->*handler)(); }); });
    };
    on(CompareButton, &ComparisonPage::CompareClick);
    on(CancelButton, &ComparisonPage::CancelClick);
    on(MarkButton, &ComparisonPage::MarkClick);
    on(UnmarkButton, &ComparisonPage::UnmarkClick);
    on(CsvButton, &ComparisonPage::CsvClick);
    on(PrintButton, &ComparisonPage::PrintClick);
    // Forwards to the page's Run instead of copying it, so that the charts follow a later
    // replacement as well.
    Charts->Run = [this](const std::function<void()>& handler) { Run(handler); };
    // Fill() emits the signal after each new result, and this connection is what passes figures_
    // on to the charts.
    connect(this, &ComparisonPage::figuresChanged, this, [this] { ShowCardFigures(figures_); });
    connect(Table, &QTableWidget::cellClicked, this, [this](int r, int c) { Run([&] { CellClick(r, c); }); });
    connect(Table, &QTableWidget::currentCellChanged, this, [this] { UpdateButtons(); });
    connect(Diff, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        // A link reads "pick:2": the scheme is "pick" and the path "2" is the index into
        // candidates_. Links of another scheme are ignored.
        if (url.scheme() == QLatin1String("pick")) Run([&] { PickText(url.path().toInt()); });
    });

    job_ = new ComparisonJob(this);
    // The maximum is the count taken before reading began. QProgressBar ignores a value above its
    // maximum, so a larger number is cut down to it.
    job_->OnProgress = [this](int read) { Working->setValue(std::min(read, Working->maximum())); };
    // Takes over all parts of one result together, so that the scans, marks and figures kept here
    // belong to the comparison shown. Until this point the previous result stays in the members.
    job_->OnDone = [this](std::shared_ptr<ComparisonJob::Result> result) {
        scans_ = std::move(result->scans);
        marks_ = std::move(result->marks);
        card_ = std::move(result->card);
        comparison_ = std::move(result->comparison);
        figures_ = std::move(result->figures);
        EndWork({});
        Fill();
        // Must follow Fill(), which rebuilds the rows. reselect_ holds a cell only after
        // Recompare() was given one; a newly asked range leaves it at -1 and selects nothing.
        if (reselect_.first >= 0) Table->setCurrentCell(reselect_.first, reselect_.second);
    };
    // The note is read when the work ends, so cancelledNote_ has to be set before the job is
    // started.
    job_->OnCancelled = [this] { EndWork(cancelledNote_); };
    // The page goes back to its idle look first, because Run may let the exception out. Rethrowing
    // inside Run gives a failure of the job the same treatment as an error thrown by a click
    // handler.
    job_->OnFailed = [this](std::exception_ptr error) {
        EndWork(failedNote_);
        Run([error] { std::rethrow_exception(error); });
    };
    UpdateButtons();
}

// Defined here and not in the header because the unique_ptr members need the complete report types
// to delete them, and the header only declares those types.
ComparisonPage::~ComparisonPage() = default;

bool ComparisonPage::Comparing() const { return job_->Running(); }

int ComparisonPage::ScannerOf(int column) const
{
    // Column 4 is scanner 2. Columns 0 and 1, and the -1 of a table without a current cell, come
    // out negative and become -1, as does a column past the last scanner.
    const int scanner = column - kFixedColumns;
    return scanner >= 0 && scanner < comparison_.scanners.size() ? scanner : -1;
}

// Reads and compares the chosen range at once or hands it to the job, depending on the number of
// records. Database must be set before this is called.
void ComparisonPage::CompareClick()
{
    QSqlDatabase& db = Database();
    const QDateTime from = From->dateTime();
    const QDateTime until = AfterLastMinute(To->dateTime());
    // Counting is one index search; a small range is compared before the operator could tell.
    const int records = ComparisonStore::CountScans(db, from, until);
    // A running job takes small ranges too: if the table were filled here meanwhile, the job's
    // result would later replace the newer one.
    if (records > BackgroundScans || job_->Running()) {
        StartBackground(records, from, until);
        return;
    }
    scans_ = ComparisonStore::ReadScans(db, from, until);
    marks_ = ComparisonStore::ReadMarks(db);
    // Needs the scans just read, as only the card samples they name are looked up.
    card_ = CardStore::ReadSamplesOf(db, scans_);
    // No job runs at this point, so outdated_ can only be left over from work that was cancelled
    // or failed. The table is about to show the range asked for, and the note goes.
    if (outdated_) EndWork({});
    Show();
}

void ComparisonPage::StartBackground(int records, const QDateTime& from, const QDateTime& until)
{
    // Names the range as the pickers show it; until would read one minute later than what the
    // operator entered.
    const QString asked = QStringLiteral("с %1 по %2")
                              .arg(From->dateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")),
                                   To->dateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")));
    // Another range may have other rows, so no old cell is selected again.
    reselect_ = {-1, -1};
    cancelledNote_ = QStringLiteral("Устарело: сравнение %1 отменено, показано прежнее").arg(asked);
    failedNote_ = QStringLiteral("Устарело: сравнение %1 не удалось, показано прежнее").arg(asked);
    BeginWork(QStringLiteral("Устарело: идёт сравнение %1").arg(asked), records);
    job_->Start(Database(), from, until);
}

void ComparisonPage::BeginWork(const QString& note, int records)
{
    outdated_ = true;
    // The old result stays in sight, greyed, until the new one replaces it.
    Table->setEnabled(false);
    Stats->setEnabled(false);
    OutdatedNote->setText(note);
    OutdatedNote->show();
    // No count to show (a comparison of scans already read): the bar just moves.
    Working->setRange(0, records);
    Working->setValue(0);
    Working->show();
    CancelButton->show();
    CompareButton->setEnabled(false);
    UpdateButtons();
}

// Only passes the request on; the page returns to its idle look when the job calls OnCancelled.
void ComparisonPage::CancelClick() { job_->Cancel(); }

void ComparisonPage::EndWork(const QString& note)
{
    // The note alone decides the state: an empty one means that the table is up to date. After
    // cancelled or failed work the old table becomes usable again, but stays marked as outdated.
    outdated_ = !note.isEmpty();
    Table->setEnabled(true);
    Stats->setEnabled(true);
    OutdatedNote->setText(note);
    OutdatedNote->setVisible(outdated_);
    Working->hide();
    CancelButton->hide();
    CompareButton->setEnabled(true);
    UpdateButtons();
}

// The direct way from scans_, marks_ and card_ to the screen. The job delivers comparison_ and
// figures_ ready made, so its callback calls Fill() without this step.
void ComparisonPage::Show()
{
    comparison_ = compare::Compare(scans_, marks_, card_);
    figures_ = compare::ComputeCardFigures(scans_, card_);
    Fill();
}

void ComparisonPage::Fill()
{
    const compare::Comparison& c = comparison_;
    // Deletes the items and the header texts but keeps the dimensions, which are set anew just
    // below.
    Table->clear();
    Table->setRowCount(static_cast<int>(c.rows.size()));
    Table->setColumnCount(kFixedColumns + static_cast<int>(c.scanners.size()));
    QStringList header{QStringLiteral("Образец"), QStringLiteral("Эталон")};
    for (const QString& s : c.scanners) header << (s.isEmpty() ? QStringLiteral("(без комментария)") : s);
    Table->setHorizontalHeaderLabels(header);
    // Table row r is always comparison_.rows[r]. CellClick(), Mark(), CardRow() and
    // UpdateButtons() rely on this, so the table must not be sorted or filtered by itself.
    for (int r = 0; r < static_cast<int>(c.rows.size()); ++r) {
        const compare::SampleRow& row = c.rows[static_cast<size_t>(r)];
        Table->setItem(r, 0, Item(row.sample));
        // In a tie no text counts as the reference, so the cell says so instead of showing one.
        const bool tie = row.reference.source == compare::ReferenceSource::Tie;
        auto* ref = Item(tie ? QStringLiteral("? не решено") : compare::VisibleText(row.reference.text));
        ref->setToolTip(QStringLiteral("Эталон: %1; так прислали сканеров: %2")
                            .arg(compare::ReferenceSourceName(row.reference.source))
                            .arg(row.reference.scanners));
        if (tie) ref->setBackground(kPartly);
        Table->setItem(r, 1, ref);
        for (int s = 0; s < static_cast<int>(row.cells.size()); ++s) {
            const compare::Cell& cell = row.cells[static_cast<size_t>(s)];
            auto* item = Item(ShortCellText(cell));
            item->setToolTip(compare::CellText(cell));
            // A cell without scans keeps the plain background, which sets it apart from a scanner
            // that read the sample wrongly.
            if (cell.Scanned()) item->setBackground(cell.AllMatch() ? kMatch : cell.matches > 0 ? kPartly : kMismatch);
            Table->setItem(r, kFixedColumns + s, item);
        }
    }
    Table->resizeColumnsToContents();
    // A long reference must not push the scanners' columns out of sight; the tool tip and the
    // difference view show it whole.
    if (Table->columnWidth(1) > 320) Table->setColumnWidth(1, 320);

    Stats->setRowCount(static_cast<int>(c.stats.size()));
    for (int r = 0; r < static_cast<int>(c.stats.size()); ++r) {
        const compare::ScannerStats& s = c.stats[static_cast<size_t>(r)];
        using compare::Kind;
        // The values stand in the order of the headings set in the constructor.
        const QStringList cells{s.scanner,
                                QString::number(s.scans),
                                QString::number(s.matches),
                                QString::number(s.undecided),
                                QString::number(s.KindCount(Kind::LostControl)),
                                QString::number(s.KindCount(Kind::ExtraControl)),
                                QString::number(s.KindCount(Kind::WrongLayout)),
                                QString::number(s.KindCount(Kind::CutOff)),
                                QString::number(s.KindCount(Kind::Other)),
                                compare::FormatMs(s.medianMs),
                                compare::FormatRate(s.charsPerSecond)};
        for (int col = 0; col < cells.size(); ++col) Stats->setItem(r, col, Item(cells[col]));
    }
    Stats->resizeColumnsToContents();

    // Scans without a barcode are left out of the total and named separately: 120 scans of which 5
    // have none show as 115, with the 5 added after it.
    QString summary = QStringLiteral("Образцов: %1, сканеров: %2, сканов: %3")
                          .arg(c.rows.size())
                          .arg(c.scanners.size())
                          .arg(scans_.size() - static_cast<size_t>(c.withoutSample));
    if (c.withoutSample > 0) summary += QStringLiteral("; без штрихкода (не сравниваются): %1").arg(c.withoutSample);
    const auto fromCard = std::count_if(c.rows.begin(), c.rows.end(), [](const compare::SampleRow& row) {
        return row.reference.source == compare::ReferenceSource::Card;
    });
    if (fromCard > 0) summary += QStringLiteral("; образцов тестовой карты: %1").arg(fromCard);
    Summary->setText(summary);
    // The difference view and candidates_ describe a cell of the previous comparison. They are
    // emptied together, so that no link is left pointing at a text that is gone.
    Diff->clear();
    candidates_.clear();
    UpdateButtons();
    // Comes last, and figures_ has to be set before Fill() is called, since the connected slot
    // draws the charts from it.
    emit figuresChanged();
}

// Accepts any row number, including the -1 of a table without a selection, and answers false for
// one outside the comparison. Callers can therefore pass currentRow() unchecked.
bool ComparisonPage::CardRow(int row) const
{
    return row >= 0 && row < static_cast<int>(comparison_.rows.size()) &&
           comparison_.rows[static_cast<size_t>(row)].reference.source == compare::ReferenceSource::Card;
}

void ComparisonPage::CellClick(int row, int column)
{
    // The candidates are collected anew for each click, since the numbers in the links count from
    // the start of the text being built.
    candidates_.clear();
    if (row < 0 || row >= static_cast<int>(comparison_.rows.size())) return;
    const compare::SampleRow& sample = comparison_.rows[static_cast<size_t>(row)];
    const bool tie = sample.reference.source == compare::ReferenceSource::Tie;
    // Sample names and scanned texts are data and may hold characters such as "<" or "&", so they
    // are escaped before they go into the HTML.
    QString html = tie ? QStringLiteral("<p><b>Образец %1</b>: эталон не решён, выберите текст одного из сканов</p>")
                             .arg(sample.sample.toHtmlEscaped())
                       : QStringLiteral("<p><b>Образец %1</b>, эталон (%2): <code>%3</code></p>")
                             .arg(sample.sample.toHtmlEscaped(), compare::ReferenceSourceName(sample.reference.source),
                                  compare::VisibleText(sample.reference.text).toHtmlEscaped());
    // The texts to pick the reference from: the clicked scanner's, or every scanner's when the
    // sample's own columns were clicked.
    const int scanner = ScannerOf(column);
    std::vector<int> shown;
    if (scanner >= 0) {
        shown.push_back(scanner);
    } else {
        for (int i = 0; i < static_cast<int>(sample.cells.size()); ++i) shown.push_back(i);
    }
    for (int i : shown) {
        const compare::Cell& cell = sample.cells[static_cast<size_t>(i)];
        // When all scanners are listed, those that did not scan the sample are left out; one that
        // was clicked itself is shown with a note that it did not scan.
        if (scanner < 0 && !cell.Scanned()) continue;
        html += QStringLiteral("<p><b>%1</b>: %2</p>")
                    .arg(comparison_.scanners[i].toHtmlEscaped(),
                         cell.Scanned() ? compare::CellText(cell).toHtmlEscaped() : QStringLiteral("не сканировал"));
        for (const QString& text : cell.texts) {
            // In a tie the reference text must not be compared with, so no text counts as equal to
            // it.
            const bool same = !tie && text == sample.reference.text;
            html += QStringLiteral("<p><code>");
            // Without a reference, or with a text equal to it, there is nothing to mark as
            // different and the text is shown plainly.
            if (tie || same) {
                html += compare::VisibleText(text).toHtmlEscaped();
            } else {
                const auto pieces = compare::DiffTexts(sample.reference.text, text);
                // The code element is closed around the small line with the faults and opened
                // again after it, so that the closing tag below fits both branches.
                html += compare::DiffHtml(pieces) + QStringLiteral("</code><br><small>") +
                        compare::KindNames(compare::Classify(pieces)).join(QStringLiteral(", ")).toHtmlEscaped() +
                        QStringLiteral("</small><code>");
            }
            html += QStringLiteral("</code>");
            // A reference found by majority still gets a link, which lets the operator confirm it
            // and fix it as a mark. Only the text that already is the operator's choice, and the
            // rows of a test card, go without.
            if (!CardRow(row) && (!same || sample.reference.source != compare::ReferenceSource::Operator))
                html += QStringLiteral(" <a href=\"pick:%1\">сделать эталоном</a>").arg(candidates_.size());
            html += QStringLiteral("</p>");
            // Appended after the link was written, so that the size used there is this text's
            // index. Texts without a link are kept as well: scanners with 2 and 1 texts take the
            // numbers 0, 1 and 2.
            candidates_.push_back(text);
        }
    }
    if (CardRow(row))
        html += QStringLiteral("<p><small>Образец тестовой карты: эталон — текст, напечатанный в его символе, "
                               "и выбрать другой нельзя</small></p>");
    Diff->setHtml(html);
    UpdateButtons();
}

void ComparisonPage::PickText(int index)
{
    const int row = Table->currentRow();
    // The index comes from a link and the row from the table, so both are checked against the
    // present data; candidates_ is empty after each Fill().
    if (row < 0 || row >= static_cast<int>(comparison_.rows.size()) || index < 0 ||
        index >= static_cast<int>(candidates_.size()))
        return;
    Mark(row, candidates_[static_cast<size_t>(index)]);
}

std::optional<QString> ComparisonPage::SelectedScanText() const
{
    const int row = Table->currentRow();
    const int scanner = ScannerOf(Table->currentColumn());
    // Nothing is selected, or the current cell lies in the sample or reference column.
    if (row < 0 || row >= static_cast<int>(comparison_.rows.size()) || scanner < 0) return std::nullopt;
    const compare::Cell& cell = comparison_.rows[static_cast<size_t>(row)].cells[static_cast<size_t>(scanner)];
    // A scanner that sent several texts: which one is meant is the operator's choice, made in the
    // difference view.
    if (cell.texts.size() != 1) return std::nullopt;
    return cell.texts.front();
}

void ComparisonPage::MarkClick()
{
    // Does nothing unless the selected cell stands for exactly one text.
    if (const std::optional<QString> text = SelectedScanText()) Mark(Table->currentRow(), *text);
}

// Makes the text the operator's reference for the row's sample and compares again. The row must
// lie within comparison_.rows. PickText() passes an element of candidates_, which Recompare() may
// clear by way of Fill(), so text must not be used after that call.
void ComparisonPage::Mark(int row, const QString& text)
{
    // The card printed the sample's text: no pick makes another one right.
    if (CardRow(row)) return;
    // Kept as a value of its own, since Recompare() can replace comparison_.
    const QString sample = comparison_.rows[static_cast<size_t>(row)].sample;
    const int column = Table->currentColumn();
    // The store comes first: if saving throws, marks_ stays as it was and agrees with what is
    // stored.
    ComparisonStore::SaveMark(Database(), sample, text);
    marks_.insert(sample, text);
    Recompare(row, column);
}

void ComparisonPage::Recompare(int row, int column)
{
    // The same limit as for a new range: with the default, 5000 scans are compared at once and
    // 5001 by the job.
    if (static_cast<int>(scans_.size()) <= BackgroundScans) {
        Show();
        if (row >= 0) Table->setCurrentCell(row, column);
        return;
    }
    // The table is filled only when the job is done, so the cell is remembered for OnDone to
    // select.
    reselect_ = {row, column};
    // Only the recount can be cancelled or fail here. The changed mark is already stored and in
    // marks_, so the next comparison takes it into account.
    cancelledNote_ = QStringLiteral("Устарело: пересчёт по новому эталону отменён, показан прежний");
    failedNote_ = QStringLiteral("Устарело: пересчёт по новому эталону не удался, показан прежний");
    BeginWork(QStringLiteral("Устарело: эталон изменён, идёт пересчёт"), 0);
    // Works on the scans and card samples already in memory; a changed mark does not need them
    // read from the database again.
    job_->StartCompare(scans_, marks_, card_);
}

void ComparisonPage::UnmarkClick()
{
    const int row = Table->currentRow();
    if (row < 0 || row >= static_cast<int>(comparison_.rows.size())) return;
    const QString sample = comparison_.rows[static_cast<size_t>(row)].sample;
    ComparisonStore::ClearMark(Database(), sample);
    marks_.remove(sample);
    // No cell is selected again after a mark is forgotten.
    Recompare(-1, -1);
}

// Derives the state of the buttons from the current cell, the comparison shown and the job. It has
// to be called after a change of any of them; the table's currentCellChanged signal covers the
// selection.
void ComparisonPage::UpdateButtons()
{
    const int row = Table->currentRow();
    const bool hasRow = row >= 0 && row < static_cast<int>(comparison_.rows.size());
    const bool marked =
        hasRow && comparison_.rows[static_cast<size_t>(row)].reference.source == compare::ReferenceSource::Operator;
    // Called during construction too, while job_ is still null.
    const bool working = job_ != nullptr && job_->Running();
    UnmarkButton->setEnabled(marked && !working);
    const bool card = CardRow(row);
    // The card test comes first, since the cell of a card sample may well hold one single text
    // that must not be offered as a reference.
    const bool one = !card && SelectedScanText().has_value();
    MarkButton->setEnabled(one && !working);
    MarkButton->setToolTip(
        card  ? QStringLiteral("Образец тестовой карты: его эталон — напечатанный текст, другой выбрать нельзя")
        : one ? QStringLiteral("Текст скана выбранной ячейки становится эталоном образца и запоминается")
              : QStringLiteral("Выберите ячейку сканера с одним текстом; из нескольких текстов "
                               "выберите в окне сравнения ниже"));
    // Either table with content is enough: the statistics can have rows even when no sample is
    // listed.
    CsvButton->setEnabled(!working && (!comparison_.rows.empty() || !comparison_.stats.empty()));
    PrintButton->setEnabled(!working && (!comparison_.rows.empty() || !comparison_.stats.empty()));
}

void ComparisonPage::CsvClick()
{
    const QString suggested =
        QStringLiteral("сравнение %1.csv").arg(From->date().toString(QStringLiteral("yyyy-MM-dd")));
    const QString path = AskCsvPath(suggested);
    // An empty path means that the operator cancelled, so nothing is written and no error is
    // raised.
    if (path.isEmpty()) return;
    // Written whole or not at all: a half-written file would read as a complete comparison.
    try {
        files::WriteFileAtomically(path, compare::ComparisonCsv(comparison_),
                                   QStringLiteral("не удалось записать %1").arg(QFileInfo(path).fileName()));
    } catch (const files::WriteError& e) {
        throw BarlogError(e.what());
    }
}

void ComparisonPage::ShowCardFigures(const compare::CardFigures& figures)
{
    Charts->BaseName = QStringLiteral("графики %1").arg(From->date().toString(QStringLiteral("yyyy-MM-dd")));
    Charts->Show(figures);
}

// Prepares the report for the comparison shown and returns it. The report and the data link are
// created once and kept, while the rows and the template are loaded anew at each call. The
// reference stays valid as long as the page exists.
report::Report& ComparisonPage::Report()
{
    // The assignment deletes the former data source while an existing link still refers to it;
    // SetDataSet() below must follow before anything reads through the link.
    reportData_ = std::make_unique<report::MemoryDataSource>(compare::ReportFields(), compare::ReportRows(comparison_));
    if (!reportLink_) reportLink_ = std::make_unique<report::DataLink>(QStringLiteral("compare"));
    reportLink_->SetDataSet(reportData_.get());
    if (!report_) {
        report_ = std::make_unique<report::Report>();
        report_->SetTitle(QStringLiteral("Сравнение сканеров"));
        report_->AddVariable(kStatsVariable);
        report_->AddVariable(kRangeVariable);
        report_->AddVariable(kChartsVariable);
        report_->AddVariable(kCardVariable);
        // Installed once, but it reads comparison_, the charts' figures and the pickers when the
        // report asks, so later comparisons need no new callback. A name it does not know leaves
        // value untouched.
        report_->SetOnGetValue([this](const QString& name, QVariant& value) {
            if (name == kStatsVariable)
                value = compare::StatsText(comparison_);
            else if (name == kChartsVariable)
                value = CardChartsView::ReportPicture(Charts->Figures());
            else if (name == kCardVariable)
                value = Charts->Figures().Empty()
                            ? QStringLiteral("В диапазоне нет сканов образцов тестовой карты.")
                            : QStringLiteral("Доля прочитанных по параметрам, первое чтение и время сканов "
                                             "по сканам образцов тестовой карты.");
            else if (name == kRangeVariable)
                value = QStringLiteral("%1 — %2").arg(From->dateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")),
                                                      To->dateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")));
        });
    }
    report_->SetDataLink(reportLink_.get());
    // Folder and file name are joined as they are, so TemplateFolder must return the folder with
    // its closing separator. Without a TemplateFolder the bare file name is used.
    report_->LoadFromFile((TemplateFolder ? TemplateFolder() : QString()) + kTemplate);
    return *report_;
}

// Goes through Report() each time, so that the printout holds the rows of the present comparison
// and not those of an earlier print.
void ComparisonPage::PrintClick() { Report().ShowReport(window()); }
