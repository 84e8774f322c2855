#include "preview.h"

#include "dialogrunner.h"
#include "pagerender.h"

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
#include <QPainter>
#include <QPaintEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace report {

namespace {
constexpr int kGap = 12;  // pixels around and between pages
constexpr int kEventsEveryMs = 100;
}

// All pages one under the other; only the pages in the exposed area are read and drawn.
class PageView : public QWidget {
public:
    explicit PageView(QWidget* parent) : QWidget(parent) { setAutoFillBackground(false); }

    void SetReport(const PreparedReport* report) { report_ = report; Relayout(); }
    void SetPxPerMm(double v) { pxPerMm_ = v; Relayout(); }
    double PxPerMm() const { return pxPerMm_; }
    void SetHit(int page, int item) { hitPage_ = page; hitItem_ = item; update(); }

    int PageTop(int page) const { return page >= 0 && page < int(tops_.size()) ? tops_[size_t(page)] : 0; }
    // The last page starting at or above y (the first page above them all).
    int PageAt(int y) const
    {
        const auto after = std::upper_bound(tops_.begin(), tops_.end(), y);
        return after == tops_.begin() ? 0 : int(after - tops_.begin()) - 1;
    }
    QRect ItemRect(int page, int item) const
    {
        if (!report_ || page < 0 || page >= report_->PageCount()) return {};
        const PreparedPage p = report_->Page(page);
        if (item < 0 || item >= int(p.items.size())) return {};
        const QRectF r = p.items[size_t(item)].rect;
        return QRectF(PageLeft(p.sizeMm) + r.x() * pxPerMm_, PageTop(page) + r.y() * pxPerMm_,
                      r.width() * pxPerMm_, r.height() * pxPerMm_)
            .toAlignedRect();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);
        p.fillRect(event->rect(), QColor(128, 128, 128));
        if (!report_) return;
        const int pages = int(tops_.size());
        for (int i = PageAt(event->rect().top() - 4); i < pages && tops_[size_t(i)] <= event->rect().bottom() + 4; ++i) {
            const QSizeF size = report_->PageSize(i);
            const QRect r(int(PageLeft(size)), tops_[size_t(i)], int(std::lround(size.width() * pxPerMm_)),
                          int(std::lround(size.height() * pxPerMm_)));
            if (!r.adjusted(-4, -4, 4, 4).intersects(event->rect())) continue;
            p.fillRect(r.translated(3, 3), QColor(60, 60, 60));
            p.fillRect(r, Qt::white);
            PaintPage(p, report_->Page(i), pxPerMm_, r.topLeft());
            if (i == hitPage_) {
                const QRect hr = ItemRect(hitPage_, hitItem_).adjusted(-2, -2, 2, 2);
                p.setPen(QPen(QColor(230, 120, 0), 2));
                p.setBrush(QColor(255, 230, 0, 90));
                p.drawRect(hr);
            }
        }
    }

private:
    double PageLeft(QSizeF pageMm) const
    {
        const double w = pageMm.width() * pxPerMm_;
        return std::max<double>(kGap, (width() - w) / 2);
    }
    void Relayout()
    {
        tops_.clear();
        int y = kGap;
        int maxWidth = 0;
        if (report_) {
            tops_.reserve(size_t(report_->PageCount()));
            for (int i = 0; i < report_->PageCount(); ++i) {
                const QSizeF size = report_->PageSize(i);
                tops_.push_back(y);
                y += int(std::lround(size.height() * pxPerMm_)) + kGap;
                maxWidth = std::max(maxWidth, int(std::lround(size.width() * pxPerMm_)));
            }
        }
        resize(maxWidth + 2 * kGap, y);
        update();
    }

    const PreparedReport* report_ = nullptr;
    double pxPerMm_ = 96 / 25.4;
    std::vector<int> tops_;
    int hitPage_ = -1;
    int hitItem_ = -1;
};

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
    for (int percent : {25, 50, 75, 100, 150, 200, 300, 400}) zoomBox_->addItem(QStringLiteral("%1 %").arg(percent), percent / 100.0);
    zoomBox_->setCurrentIndex(zoomBox_->findData(1.0));
    toolbar_->addWidget(new QLabel(tr("Масштаб "), this));
    toolbar_->addWidget(zoomBox_);
    connect(zoomBox_, &QComboBox::activated, this, [this](int index) { SetZoom(zoomBox_->itemData(index).toDouble()); });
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
    findEdit_->setMinimumWidth(std::min(180, findEdit_->fontMetrics().horizontalAdvance(findEdit_->placeholderText()) + 24));
    toolbar_->addWidget(findEdit_);
    connect(findEdit_, &QLineEdit::returnPressed, this, &PreviewWindow::OnFind);
    add(QStringLiteral("find"), tr("Найти"), QKeySequence::Find, &PreviewWindow::OnFind);
    toolbar_->addSeparator();
    add(QStringLiteral("first"), QStringLiteral("|<"), QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { GoToPage(0); });
    add(QStringLiteral("prior"), QStringLiteral("<"), QKeySequence(Qt::Key_PageUp), [this] { GoToPage(currentPage_ - 1); });
    pageBox_ = new QSpinBox(this);
    pageBox_->setObjectName(QStringLiteral("page"));
    pageBox_->setMinimum(1);
    toolbar_->addWidget(pageBox_);
    connect(pageBox_, &QSpinBox::editingFinished, this, [this] { GoToPage(pageBox_->value() - 1); });
    pageLabel_ = new QLabel(this);
    toolbar_->addWidget(pageLabel_);
    add(QStringLiteral("next"), QStringLiteral(">"), QKeySequence(Qt::Key_PageDown), [this] { GoToPage(currentPage_ + 1); });
    add(QStringLiteral("last"), QStringLiteral(">|"), QKeySequence(Qt::CTRL | Qt::Key_End), [this] { GoToPage(PageCount() - 1); });
    toolbar_->addSeparator();
    add(QStringLiteral("help"), tr("Справка"), QKeySequence::HelpContents, &PreviewWindow::OnHelp);
    add(QStringLiteral("exit"), tr("Закрыть"), QKeySequence(Qt::Key_Escape), &QDialog::reject);

    scroll_ = new QScrollArea(this);
    scroll_->setBackgroundRole(QPalette::Dark);
    view_ = new PageView(scroll_);
    scroll_->setWidget(view_);
    scroll_->setWidgetResizable(false);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        const int page = view_->PageAt(value + scroll_->viewport()->height() / 3);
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
    layout->addWidget(scroll_, 1);
    layout->addWidget(progressRow_);
    UpdateView();
}

PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::SetReport(PreparedReport report)
{
    report_ = std::move(report);
    currentPage_ = 0;
    hit_ = {};
    view_->SetHit(-1, -1);
    view_->SetReport(&report_);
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

std::unique_ptr<ReportView> MakePreviewView(QWidget* parent)
{
    return std::make_unique<PreviewWindow>(parent);
}

void PreviewWindow::SetZoom(double zoom)
{
    zoomSetting_ = zoom;
    const int index = zoomBox_->findData(zoom);
    if (index >= 0) zoomBox_->setCurrentIndex(index);
    UpdateView();
}

double PreviewWindow::Zoom() const
{
    const double screenPxPerMm = logicalDpiX() / 25.4;
    // A widget is at most 16,777,215 pixels high: a very long report caps the zoom.
    double totalMm = 0;
    for (int i = 0; i < PageCount(); ++i) totalMm += report_.PageSize(i).height();
    const double cap = totalMm > 0 ? (16000000.0 - kGap * (PageCount() + 1)) / (totalMm * screenPxPerMm) : 1e9;
    if (zoomSetting_ > 0 || report_.IsEmpty()) return std::min(zoomSetting_ > 0 ? zoomSetting_ : 1.0, cap);
    const QSizeF page = report_.PageSize(currentPage_);
    const QSize area = scroll_->viewport()->size() - QSize(2 * kGap, 2 * kGap);
    const double byWidth = area.width() / (page.width() * screenPxPerMm);
    if (zoomSetting_ == kFitWidth) return std::min(cap, std::max(0.05, byWidth));
    const double byHeight = area.height() / (page.height() * screenPxPerMm);
    return std::min(cap, std::max(0.05, std::min(byWidth, byHeight)));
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

void PreviewWindow::ScrollToPage(int page)
{
    scroll_->verticalScrollBar()->setValue(view_->PageTop(page) - kGap);
}

void PreviewWindow::GoToPage(int page)
{
    if (PageCount() == 0) return;
    currentPage_ = std::clamp(page, 0, PageCount() - 1);
    ScrollToPage(currentPage_);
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
                currentPage_ = page;
                const QRect r = view_->ItemRect(page, i);
                scroll_->ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + 20, r.height() / 2 + 20);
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

void PreviewWindow::LoadFrom(const QString& path)
{
    SetReport(PreparedReport::LoadFromFile(path));
}

void PreviewWindow::OnLoad()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Открыть отчёт"), {}, tr("Подготовленный отчёт (*.lrp)"));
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
    if (QFileInfo(path).suffix().isEmpty()) path += filter.contains(u"pdf") ? QStringLiteral(".pdf") : QStringLiteral(".lrp");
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
    help->setHtml(tr("<h3>Предварительный просмотр</h3><ul>"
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
