#include "preview.h"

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

namespace report {

namespace {

constexpr int kEventsEveryMs = 100;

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
    zoomBox_->addItem(tr("По ширине"), kFitWidth);
    zoomBox_->addItem(tr("Страница целиком"), kFitPage);
    for (int percent : {25, 50, 75, 100, 150, 200, 300, 400})
        zoomBox_->addItem(QStringLiteral("%1 %").arg(percent), percent / 100.0);
    zoomBox_->setCurrentIndex(zoomBox_->findData(1.0));
    toolbar_->addWidget(new QLabel(tr("Масштаб "), this));
    toolbar_->addWidget(zoomBox_);
    connect(zoomBox_, &QComboBox::activated, this,
            [this](int index) { SetZoom(zoomBox_->itemData(index).toDouble()); });
    toolbar_->addSeparator();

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
    connect(view_, &PageView::CurrentPageChanged, this, [this](int page) {
        if (page != currentPage_) {
            currentPage_ = page;
            UpdatePageLabel();
        }
    });

    progressRow_ = new QWidget(this);
    progress_ = new QProgressBar(progressRow_);
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setFormat(tr("Подготовка отчёта: %v из %m"));
    cancel_ = new QPushButton(tr("Отмена"), progressRow_);
    cancel_->setObjectName(QStringLiteral("cancel"));
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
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
    UpdateView();
}

PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::SetReport(PreparedReport report)
{
    report_ = std::move(report);
    currentPage_ = 0;
    hit_ = {};
    view_->SetSource(pages_.get());
    UpdateView();
    if (!report_.title.isEmpty()) setWindowTitle(report_.title);
}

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
    if (sinceEvents_.elapsed() >= kEventsEveryMs || done == total) {
        sinceEvents_.restart();
        ShowProgress(done, total);
        // All events: Cancel and the window's close button are user input. The window is
        // application-modal, so nothing else of the program can be used meanwhile.
        QCoreApplication::processEvents();
    }
    return !closeRequested_;
}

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
    const int index = zoomBox_->findData(zoom);
    if (index >= 0) zoomBox_->setCurrentIndex(index);
    UpdateView();
}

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
    const QSignalBlocker block(pageBox_);
    pageBox_->setValue(PageCount() > 0 ? currentPage_ + 1 : 0);
    pageLabel_->setText(tr(" из %1 ").arg(PageCount()));
}

void PreviewWindow::GoToPage(int page)
{
    if (PageCount() == 0) return;
    currentPage_ = std::clamp(page, 0, PageCount() - 1);
    view_->ScrollToPage(currentPage_);
    currentPage_ = std::clamp(page, 0, PageCount() - 1);  // the scroll may have picked a neighbour
    UpdatePageLabel();
}

bool PreviewWindow::Find(const QString& text)
{
    if (text.isEmpty() || report_.IsEmpty()) return false;
    if (text.compare(lastFind_, Qt::CaseInsensitive) != 0) hit_ = {currentPage_, -1};
    lastFind_ = text;
    // Flat positions after the current hit, wrapping around once.
    std::vector<std::pair<int, int>> order;
    const int pages = PageCount();
    int startPage = hit_.page < 0 ? 0 : hit_.page;
    for (int step = 0; step <= pages; ++step) {
        const int page = (startPage + step) % pages;
        const PreparedPage pageRead = report_.Page(page);
        const auto& items = pageRead.items;
        const int from = step == 0 ? hit_.item + 1 : 0;
        const int to = step == pages ? hit_.item + 1 : int(items.size());
        for (int i = from; i < to && i < int(items.size()); ++i) {
            const auto& item = items[size_t(i)];
            if (item.kind == PreparedItem::Kind::Text && item.text.contains(text, Qt::CaseInsensitive)) {
                hit_ = {page, i};
                view_->SetHit(page, i);
                view_->EnsureVisible(page, item.rect);
                currentPage_ = page;
                UpdatePageLabel();
                return true;
            }
        }
    }
    return false;
}

void PreviewWindow::SaveTo(const QString& path) const
{
    if (QFileInfo(path).suffix().compare(u"pdf", Qt::CaseInsensitive) == 0)
        ExportPdf(report_, path);
    else
        report_.SaveToFile(path);
}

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
    if (QFileInfo(path).suffix().isEmpty())
        path += filter.contains(u"pdf") ? QStringLiteral(".pdf") : QStringLiteral(".lrp");
    try {
        SaveTo(path);
    } catch (const std::exception& e) {
        QMessageBox::warning(this, windowTitle(), QString::fromUtf8(e.what()));
    }
}

void PreviewWindow::OnPrint()
{
    if (report_.IsEmpty()) return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(report_.title);
    printer.setFromTo(1, PageCount());
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, PageCount());
    if (RunDialog(dialog) != QDialog::Accepted) return;
    try {
        PrintReport(report_, printer);
    } catch (const std::exception& e) {
        QMessageBox::warning(this, windowTitle(), QString::fromUtf8(e.what()));
    }
}

void PreviewWindow::OnFind()
{
    if (findEdit_->text().isEmpty()) {
        findEdit_->setFocus();
        return;
    }
    if (!Find(findEdit_->text())) {
        hit_ = {};
        view_->SetHit(-1, -1);
        findEdit_->setStyleSheet(QStringLiteral("background: #ffd0d0"));
    } else {
        findEdit_->setStyleSheet({});
    }
}

void PreviewWindow::OnHelp()
{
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
    QDialog::done(result);
}

void PreviewWindow::closeEvent(QCloseEvent* event)
{
    closeRequested_ = true;
    QDialog::closeEvent(event);
}

void PreviewWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (zoomSetting_ <= 0) UpdateView();
}

}  // namespace report
