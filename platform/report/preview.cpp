/*
 * Shows a prepared report in a dialog with zoom, paging, search, saving and printing. While a
 * report is being prepared the window is already visible and handles events from inside the
 * progress calls, so the user can stop the work by closing it. PDF export, printing and the
 * toolbar's search run as one background job at a time; the job reads the window's report
 * directly, so it is cancelled and waited for before the report is replaced or the window closes.
 * Page indexes count from 0 inside and from 1 on screen.
 */
#include "preview.h"

#include "backgroundjob.h"
#include "dialogrunner.h"
#include "pagerender.h"
#include "pagesource.h"
#include "pageview.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace report {

namespace {

// Milliseconds between rounds of event handling while preparing, so that fast pages are not slowed
// by repainting.
constexpr int kEventsEveryMs = 100;

// QProgressBar replaces %v with the current value and %m with the maximum. The text is marked here
// and translated by tr() where it is used, so the context must stay the class name.
const char* const kPreparingFormat = QT_TRANSLATE_NOOP("report::PreviewWindow", "Подготовка отчёта: %v из %m");

// Lets the view fetch pages from the window's report. It holds a reference, so assigning a new
// report in SetReport reaches the view through the same object, and the report must outlive it.
class ReportPages : public PageSource {
public:
    explicit ReportPages(const PreparedReport& report) : report_(report) {}
    int PageCount() const override { return report_.PageCount(); }
    QSizeF PageSize(int page) const override { return report_.PageSize(page); }
    PreparedPage Page(int page) const override { return report_.Page(page); }

private:
    const PreparedReport& report_;
};

}  // namespace

PreviewWindow::PreviewWindow(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Предварительный просмотр"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    resize(900, 700);

    toolbar_ = new QToolBar(this);
    zoomBox_ = new QComboBox(this);
    zoomBox_->setObjectName(QStringLiteral("zoom"));
    // The item data is the value SetZoom takes: a fit constant, or a factor such as 1.5 for 150 %.
    zoomBox_->addItem(tr("По ширине"), kFitWidth);
    zoomBox_->addItem(tr("Страница целиком"), kFitPage);
    for (int percent : {25, 50, 75, 100, 150, 200, 300, 400})
        zoomBox_->addItem(QStringLiteral("%1 %").arg(percent), percent / 100.0);
    zoomBox_->setCurrentIndex(zoomBox_->findData(1.0));
    toolbar_->addWidget(new QLabel(tr("Масштаб "), this));
    toolbar_->addWidget(zoomBox_);
    // activated reports the user's choices only, so the setCurrentIndex call inside SetZoom does
    // not come back here.
    connect(zoomBox_, &QComboBox::activated, this,
            [this](int index) { SetZoom(zoomBox_->itemData(index).toDouble()); });
    toolbar_->addSeparator();

    // The object names are more than labels: SetPreparing recognises the close action by "exit"
    // and leaves it enabled.
    auto add = [this](const QString& name, const QString& text, const QKeySequence& key, auto slot) {
        QAction* a = toolbar_->addAction(text);
        a->setObjectName(name);
        a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add(QStringLiteral("load"), tr("Открыть"), QKeySequence::Open, &PreviewWindow::OnLoad);
    add(QStringLiteral("save"), tr("Сохранить"), QKeySequence::Save, &PreviewWindow::OnSave);
    add(QStringLiteral("print"), tr("Печать"), QKeySequence::Print, &PreviewWindow::OnPrint);
    toolbar_->addSeparator();
    findEdit_ = new QLineEdit(this);
    findEdit_->setObjectName(QStringLiteral("findText"));
    findEdit_->setPlaceholderText(tr("Текст для поиска"));
    findEdit_->setMaximumWidth(180);
    // Squeezed by a full toolbar, the field would show neither its hint nor the text typed.
    findEdit_->setMinimumWidth(
        std::min(180, findEdit_->fontMetrics().horizontalAdvance(findEdit_->placeholderText()) + 24));
    toolbar_->addWidget(findEdit_);
    connect(findEdit_, &QLineEdit::returnPressed, this, &PreviewWindow::OnFind);
    add(QStringLiteral("find"), tr("Найти"), QKeySequence::Find, &PreviewWindow::OnFind);
    toolbar_->addSeparator();
    add(QStringLiteral("first"), QStringLiteral("|<"), QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { GoToPage(0); });
    add(QStringLiteral("prior"), QStringLiteral("<"), QKeySequence(Qt::Key_PageUp),
        [this] { GoToPage(currentPage_ - 1); });
    pageBox_ = new QSpinBox(this);
    pageBox_->setObjectName(QStringLiteral("page"));
    pageBox_->setMinimum(1);
    toolbar_->addWidget(pageBox_);
    connect(pageBox_, &QSpinBox::editingFinished, this, [this] { GoToPage(pageBox_->value() - 1); });
    pageLabel_ = new QLabel(this);
    toolbar_->addWidget(pageLabel_);
    add(QStringLiteral("next"), QStringLiteral(">"), QKeySequence(Qt::Key_PageDown),
        [this] { GoToPage(currentPage_ + 1); });
    add(QStringLiteral("last"), QStringLiteral(">|"), QKeySequence(Qt::CTRL | Qt::Key_End),
        [this] { GoToPage(PageCount() - 1); });
    toolbar_->addSeparator();
    add(QStringLiteral("help"), tr("Справка"), QKeySequence::HelpContents, &PreviewWindow::OnHelp);
    add(QStringLiteral("exit"), tr("Закрыть"), QKeySequence(Qt::Key_Escape), &QDialog::reject);

    view_ = new PageView(this);
    pages_ = std::make_unique<ReportPages>(report_);
    view_->SetSource(pages_.get());
    // Scrolling in the view reports the page here. Methods that move the view themselves set
    // currentPage_ again afterwards, because this handler may have changed it during the move.
    connect(view_, &PageView::CurrentPageChanged, this, [this](int page) {
        if (page != currentPage_) {
            currentPage_ = page;
            UpdatePageLabel();
        }
    });

    progressRow_ = new QWidget(this);
    progress_ = new QProgressBar(progressRow_);
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setFormat(tr(kPreparingFormat));
    cancel_ = new QPushButton(tr("Отмена"), progressRow_);
    cancel_->setObjectName(QStringLiteral("cancel"));
    // Cancel stops the work under way; while the report is prepared that closes the window.
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (job_)
            job_->Cancel();
        else
            reject();
    });
    auto* progressLayout = new QHBoxLayout(progressRow_);
    progressLayout->setContentsMargins(4, 2, 4, 2);
    progressLayout->addWidget(progress_, 1);
    progressLayout->addWidget(cancel_);
    progressRow_->hide();
    progress_->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar_);
    layout->addWidget(view_, 1);
    layout->addWidget(progressRow_);
    // Comes last because it uses the view, the page box, the label and the toolbar's final size.
    UpdateView();
}

// A running job reads report_ and calls back into this window, so it has to end before the members
// go.
PreviewWindow::~PreviewWindow() { CancelWork(); }

void PreviewWindow::SetReport(PreparedReport report)
{
    CancelWork();  // the work reads the pages being replaced
    report_ = std::move(report);
    // Reset before UpdateView, whose fit zoom asks for the size of this page; the old index could
    // lie past the end of a shorter report.
    currentPage_ = 0;
    hit_ = {};
    // The adapter is the same object as before, but the pages behind it are new, so the view is
    // given it again.
    view_->SetSource(pages_.get());
    UpdateView();
    if (!report_.title.isEmpty()) setWindowTitle(report_.title);
}

// A total of 0 makes the bar's range empty, which Qt draws as a busy indicator. Showing progress
// also disables the toolbar, and HideProgress enables it again.
void PreviewWindow::ShowProgress(int done, int total)
{
    progress_->setMaximum(std::max(total, 0));
    progress_->setValue(std::max(done, 0));
    progress_->show();
    progressRow_->show();
    SetPreparing(true);
}

void PreviewWindow::HideProgress()
{
    progress_->hide();
    progressRow_->hide();
    SetPreparing(false);
}

void PreviewWindow::SetPreparing(bool preparing)
{
    // Until the pages are there the toolbar has nothing to act on; closing stays possible.
    for (QAction* a : toolbar_->actions())
        if (a->objectName() != u"exit") a->setEnabled(!preparing);
    zoomBox_->setEnabled(!preparing);
    pageBox_->setEnabled(!preparing);
    findEdit_->setEnabled(!preparing);
}

// Uses show(), which returns at once, so the caller can go on preparing on this thread and report
// through Progress. The timer must be started here because Progress reads it on its first call.
void PreviewWindow::BeginPreparing(const QString& title)
{
    setWindowTitle(title);
    setWindowModality(Qt::ApplicationModal);
    show();
    ShowProgress(0, 0);
    QCoreApplication::processEvents();
    sinceEvents_.start();
}

bool PreviewWindow::Progress(int done, int total)
{
    // At 2 ms a page, events are handled about every 50 pages. The last step is let through
    // regardless of time, so the bar reaches its end.
    if (sinceEvents_.elapsed() >= kEventsEveryMs || done == total) {
        sinceEvents_.restart();
        ShowProgress(done, total);
        // All events: Cancel and the window's close button are user input. The window is
        // application-modal, so nothing else of the program can be used meanwhile.
        QCoreApplication::processEvents();
    }
    // False tells the caller to stop preparing. Closing the window during the event handling above
    // is seen in the same call.
    return !closeRequested_;
}

// Progress is hidden first, which enables the toolbar again for the finished report.
void PreviewWindow::Present(PreparedReport report)
{
    HideProgress();
    SetReport(std::move(report));
    RunDialog(*this);
}

std::unique_ptr<ReportView> MakePreviewView(QWidget* parent) { return std::make_unique<PreviewWindow>(parent); }

void PreviewWindow::SetZoom(double zoom)
{
    zoomSetting_ = zoom;
    // A zoom that is not in the list leaves the box as it was, while the view still uses it.
    const int index = zoomBox_->findData(zoom);
    if (index >= 0) zoomBox_->setCurrentIndex(index);
    // The view keeps the place being read; a found item in view stays in view as well.
    bool hitInView = false;
    // Looked up before UpdateView, since the new scale changes which pages are laid out.
    for (const PageView::Placed& p : view_->Layout())
        if (p.page == hit_.page) hitInView = true;
    const int page = currentPage_;
    UpdateView();
    if (hitInView) view_->EnsureVisible(hit_.page, hit_.rect);
    KeepCurrentPage(page);
}

// Call it after UpdateView with the page saved beforehand: it looks at the new layout and
// overrides any page the view reported meanwhile.
void PreviewWindow::KeepCurrentPage(int page)
{
    // At the end of the report the last pages cannot come up to the reading line, so the view
    // would name the page above them; the page the user was on stays current while it is in view.
    for (const PageView::Placed& p : view_->Layout())
        if (p.page == page) {
            currentPage_ = page;
            UpdatePageLabel();
        }
}

// Positive settings are factors used as they are; the others fit the current page to the viewport,
// less a gap on both sides. At 96 dpi an A4 page is about 794 by 1123 pixels, so an area of 1000
// by 700 gives 1.26 by width and 0.62 for the whole page. The floor of 0.05 keeps the scale
// positive in a tiny window.
double PreviewWindow::Zoom() const
{
    if (zoomSetting_ > 0) return zoomSetting_;
    if (report_.IsEmpty()) return 1.0;
    const double screenPxPerMm = logicalDpiX() / 25.4;
    const QSizeF page = report_.PageSize(currentPage_);
    const QSize area = view_->viewport()->size() - QSize(2 * PageView::kGap, 2 * PageView::kGap);
    const double byWidth = area.width() / (page.width() * screenPxPerMm);
    if (zoomSetting_ == kFitWidth) return std::max(0.05, byWidth);
    const double byHeight = area.height() / (page.height() * screenPxPerMm);
    return std::max(0.05, std::min(byWidth, byHeight));
}

void PreviewWindow::UpdateView()
{
    // Zoom 1.0 means real size by the screen's logical resolution: at 96 dpi, about 3.78 pixels
    // per millimetre.
    view_->SetPxPerMm(Zoom() * logicalDpiX() / 25.4);
    // An empty report reads "0 of 0", not "page 1 of 0".
    pageBox_->setMinimum(PageCount() > 0 ? 1 : 0);
    pageBox_->setMaximum(PageCount());
    UpdatePageLabel();
    // The window stays wide enough that no toolbar control is pushed into the overflow menu.
    toolbar_->setMinimumWidth(toolbar_->sizeHint().width());
}

void PreviewWindow::UpdatePageLabel()
{
    // The box is only being brought in line with currentPage_ here, so its change signals are held
    // back.
    const QSignalBlocker block(pageBox_);
    pageBox_->setValue(PageCount() > 0 ? currentPage_ + 1 : 0);
    pageLabel_->setText(tr(" из %1 ").arg(PageCount()));
}

void PreviewWindow::GoToPage(int page)
{
    if (PageCount() == 0) return;
    // Callers pass neighbours unchecked: "prior" on the first page asks for -1 and gets 0, and
    // "next" on the last page stays there.
    currentPage_ = std::clamp(page, 0, PageCount() - 1);
    view_->ScrollToPage(currentPage_);
    currentPage_ = std::clamp(page, 0, PageCount() - 1);  // the scroll may have picked a neighbour
    UpdatePageLabel();
}

// Searches on the calling thread; StartFind is the background counterpart. Repeating the text, in
// either case of letters, continues after the last hit, while a new text starts from the current
// page.
bool PreviewWindow::Find(const QString& text)
{
    if (text.isEmpty() || report_.IsEmpty()) return false;
    if (text.compare(lastFind_, Qt::CaseInsensitive) != 0) hit_ = {currentPage_, -1, {}};
    lastFind_ = text;
    const Hit hit = FindText(report_, text, hit_);
    if (!hit.Found()) return false;
    ShowHit(hit);
    return true;
}

void PreviewWindow::ShowHit(const Hit& hit)
{
    hit_ = hit;
    view_->SetHit(hit.page, hit.item);
    view_->EnsureVisible(hit.page, hit.rect);
    // Set after scrolling, because the view may have named another page as current when the hit
    // came into view.
    currentPage_ = hit.page;
    UpdatePageLabel();
}

// Runs work on the job and then after in the window's thread, since the window is the context of
// the connections. Work reads report_ without a lock; this holds because the toolbar is disabled
// meanwhile and SetReport ends the job first. Work and after outlive this call, so callers capture
// their locals by value or shared pointer.
void PreviewWindow::RunInBackground(const QString& format, std::function<void(BackgroundJob&)> work,
                                    std::function<void(const QString&, bool)> after)
{
    CancelWork();
    job_ = std::make_unique<BackgroundJob>(std::move(work));
    progress_->setFormat(format);
    connect(job_.get(), &BackgroundJob::Advanced, this, [this](int done, int total) { ShowProgress(done, total); });
    connect(job_.get(), &BackgroundJob::Finished, this, [this, after = std::move(after)] {
        // Both results are copied out first, since job_ is empty after the release below.
        const QString error = job_->Error();
        const bool cancelled = job_->Cancelled();
        // It is the sender of this very signal: it goes once the signal is done with it.
        job_.release()->deleteLater();
        HideProgress();
        progress_->setFormat(tr(kPreparingFormat));
        // By now job_ is empty and the progress row hidden, so the callback may open a message box
        // or start another job.
        after(error, cancelled);
        emit WorkFinished();
    });
    ShowProgress(0, 0);
    job_->Start();
}

// Blocks until the worker has stopped, so afterwards nothing reads report_ in the background. The
// job's after callback is not called from here, but WorkFinished is emitted. Without a job it does
// nothing, not even the signal.
void PreviewWindow::CancelWork()
{
    if (!job_) return;
    job_->Cancel();
    job_->Wait();
    job_.reset();
    HideProgress();
    progress_->setFormat(tr(kPreparingFormat));
    emit WorkFinished();
}

void PreviewWindow::StartSave(const QString& path)
{
    // The suffix alone picks the format, ignoring case, so "a.PDF" is exported in the background.
    // Other names are saved as a prepared report on this thread, with errors shown at once.
    if (QFileInfo(path).suffix().compare(u"pdf", Qt::CaseInsensitive) != 0) {
        try {
            SaveTo(path);
        } catch (const std::exception& e) {
            Warn(QString::fromUtf8(e.what()));
        }
        return;
    }
    RunInBackground(
        tr("Выгрузка в PDF: страница %v из %m"),
        [this, path](BackgroundJob& job) {
            // The value Step returns goes back to the export with each progress report, which
            // links the job to the export's loop.
            ExportPdf(report_, path, [&job](int done, int total) { return job.Step(done, total); });
        },
        [this](const QString& error, bool) {
            if (!error.isEmpty()) Warn(error);
        });
}

void PreviewWindow::StartFind(const QString& text)
{
    if (text.isEmpty() || report_.IsEmpty()) return;
    // A cancelled find changes nothing: the hit and the text it was found for are set at its end.
    const Hit after = text.compare(lastFind_, Qt::CaseInsensitive) != 0 ? Hit{currentPage_, -1, {}} : hit_;
    // Shared by the two callbacks: the work fills it and the closing step reads it once the work
    // has ended, so no lock is needed.
    auto found = std::make_shared<Hit>();
    RunInBackground(
        tr("Поиск: страница %v из %m"),
        [this, text, after, found](BackgroundJob& job) {
            *found = FindText(report_, text, after, [&job](int done, int total) { return job.Step(done, total); });
        },
        [this, text, found](const QString& error, bool cancelled) {
            if (!error.isEmpty()) Warn(error);
            // Leaving here keeps lastFind_ and hit_, so the next search starts from the same place
            // as this one did.
            if (cancelled || !error.isEmpty()) return;
            lastFind_ = text;
            if (found->Found()) {
                ShowHit(*found);
                findEdit_->setStyleSheet({});
            } else {
                // With no match the mark is removed from the view and the field turns red until a
                // later search succeeds.
                hit_ = {};
                view_->SetHit(-1, -1);
                findEdit_->setStyleSheet(QStringLiteral("background: #ffd0d0"));
            }
        });
}

void PreviewWindow::Warn(const QString& message)
{
    QMessageBox box(QMessageBox::Warning, windowTitle(), message, QMessageBox::Ok, this);
    RunDialog(box);
}

// Runs to the end on the calling thread without progress, and passes errors on as exceptions.
void PreviewWindow::SaveTo(const QString& path) const
{
    if (QFileInfo(path).suffix().compare(u"pdf", Qt::CaseInsensitive) == 0)
        ExportPdf(report_, path);
    else
        report_.SaveToFile(path);
}

// The file is loaded completely before SetReport is called, so a failed load leaves the current
// report in place.
void PreviewWindow::LoadFrom(const QString& path) { SetReport(PreparedReport::LoadFromFile(path)); }

void PreviewWindow::OnLoad()
{
    const QString path =
        QFileDialog::getOpenFileName(this, tr("Открыть отчёт"), {}, tr("Подготовленный отчёт (*.lrp)"));
    if (path.isEmpty()) return;
    try {
        LoadFrom(path);
    } catch (const std::exception& e) {
        QMessageBox::warning(this, windowTitle(), QString::fromUtf8(e.what()));
    }
}

void PreviewWindow::OnSave()
{
    QString filter;
    QString path = QFileDialog::getSaveFileName(this, tr("Сохранить отчёт"), {},
                                                tr("Подготовленный отчёт (*.lrp);;Документ PDF (*.pdf)"), &filter);
    if (path.isEmpty()) return;
    // A typed suffix wins over the chosen filter. "report" with the PDF filter becomes
    // "report.pdf", otherwise "report.lrp". The test relies on "pdf" in lower case standing in the
    // PDF filter's pattern and not in the other one, in translations too.
    if (QFileInfo(path).suffix().isEmpty())
        path += filter.contains(u"pdf") ? QStringLiteral(".pdf") : QStringLiteral(".lrp");
    StartSave(path);
}

void PreviewWindow::OnPrint()
{
    if (report_.IsEmpty()) return;
    // Shared because the background work still needs the printer after this method has returned.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(report_.title);
    printer->setFromTo(1, PageCount());
    {
        // The dialog writes the user's choices into the printer, so its block ends before the job
        // starts painting.
        QPrintDialog dialog(printer.get(), this);
        dialog.setMinMax(1, PageCount());
        if (RunDialog(dialog) != QDialog::Accepted) return;
    }
    // The dialog is on this thread; the printer, once set up, is painted on the worker alone.
    RunInBackground(
        tr("Печать: страница %v из %m"),
        [this, printer](BackgroundJob& job) {
            PrintReport(report_, *printer, [&job](int done, int total) { return job.Step(done, total); });
        },
        [this](const QString& error, bool) {
            if (!error.isEmpty()) Warn(error);
        });
}

void PreviewWindow::OnFind()
{
    // With nothing typed, the find shortcut puts the cursor in the field instead of searching.
    if (findEdit_->text().isEmpty()) {
        findEdit_->setFocus();
        return;
    }
    StartFind(findEdit_->text());
}

void PreviewWindow::OnHelp()
{
    // The window flag gives the help its own frame, while the parent keeps it usable beside the
    // modal preview. It deletes itself on closing, so no pointer is kept, and a further call opens
    // another one.
    auto* help = new QTextBrowser(this);
    help->setWindowFlag(Qt::Window);
    help->setAttribute(Qt::WA_DeleteOnClose);
    help->setObjectName(QStringLiteral("help"));
    help->setWindowTitle(tr("Справка"));
    help->setHtml(
        tr("<h3>Предварительный просмотр</h3><ul>"
           "<li><b>Масштаб</b> — размер страниц на экране: по ширине окна, страница целиком или в процентах.</li>"
           "<li><b>Открыть</b> — показать сохранённый ранее отчёт (*.lrp).</li>"
           "<li><b>Сохранить</b> — сохранить отчёт (*.lrp) или выгрузить его в PDF.</li>"
           "<li><b>Печать</b> — напечатать все или выбранные страницы. Для штрихкодов PDF417 "
           "выберите высокое качество печати принтера.</li>"
           "<li><b>Найти</b> — найти текст на страницах; повторное нажатие ищет дальше.</li>"
           "<li><b>|&lt; &lt; &gt; &gt;|</b>, PageUp, PageDown — переход по страницам.</li>"
           "<li><b>Закрыть</b> (Esc) — закрыть окно.</li></ul>"));
    help->resize(480, 320);
    help->show();
}

void PreviewWindow::done(int result)
{
    // Closed while the report is still being prepared: preparation stops and no preview follows.
    closeRequested_ = true;
    // Before the base class ends the dialog, so that whoever waits for it does not go on while a
    // worker is still reading the report.
    CancelWork();
    QDialog::done(result);
}

void PreviewWindow::closeEvent(QCloseEvent* event)
{
    // Set before the base handler, which rejects a visible dialog and so arrives in done().
    closeRequested_ = true;
    QDialog::closeEvent(event);
}

void PreviewWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // A fixed factor does not depend on the window size, so the scale is worked out again for the
    // fit modes alone. The page is saved first because the new layout may report a different one.
    if (zoomSetting_ <= 0) {
        const int page = currentPage_;
        UpdateView();
        KeepCurrentPage(page);
    }
}

}  // namespace report
