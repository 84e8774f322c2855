// The preview window of a prepared report: pages one under the other, zoom, page navigation,
// find with highlight, load and save of prepared reports, PDF export, print, help and exit.
// Only the pages in view are read and drawn, and the view scrolls by page, so a spooled report of
// any length previews as fast and at the same zoom as a short one.
#pragma once

#include "findtext.h"
#include "prepared.h"
#include "reportview.h"

#include <QDialog>
#include <QElapsedTimer>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QToolBar;

namespace report {

class BackgroundJob;
class PageSource;
class PageView;

class PreviewWindow : public QDialog, public ReportView {
    Q_OBJECT
public:
    explicit PreviewWindow(QWidget* parent = nullptr);
    ~PreviewWindow() override;

    void SetReport(PreparedReport report);
    const PreparedReport& Report() const { return report_; }

    // Preparation progress shown in the window while the report is being prepared, with a
    // Cancel button; the toolbar waits until the pages are there.
    void ShowProgress(int done, int total);
    void HideProgress();

    // ReportView: shown application-modal while preparing; Progress lets the window answer the
    // user at most every 100 ms, so that preparing stays fast.
    void BeginPreparing(const QString& title) override;
    bool Progress(int done, int total) override;
    bool Cancelled() const override { return closeRequested_; }
    void Present(PreparedReport report) override;

    // Zoom: a factor (1 = 100 %), or fit the page width / the whole page into the window.
    static constexpr double kFitWidth = -1;
    static constexpr double kFitPage = -2;
    void SetZoom(double zoom);
    double Zoom() const;  // the effective factor

    int PageCount() const { return report_.PageCount(); }
    int CurrentPage() const { return currentPage_; }  // 0-based
    void GoToPage(int page);

    // Finds text (any letter case) on the pages after the current hit, wrapping around; the hit is
    // highlighted and scrolled into view. Returns false when the text is nowhere.
    bool Find(const QString& text);
    using Hit = TextHit;
    Hit CurrentHit() const { return hit_; }

    // File operations without dialogs (the toolbar asks for a name, then calls these).
    void SaveTo(const QString& path) const;  // ".pdf" exports a PDF, anything else a prepared report
    void LoadFrom(const QString& path);

    // The same work on a worker thread, shown in the progress row with its count and Cancel; the
    // window answers the user meanwhile. The find shows its hit when it is there; a cancelled or
    // failed export leaves no file behind (a failure is told in a message box).
    void StartSave(const QString& path);
    void StartFind(const QString& text);
    bool Busy() const { return job_ != nullptr; }
    // Stops the running work, if any, and waits for its thread.
    void CancelWork();

public slots:
    void OnLoad();
    void OnSave();
    void OnPrint();
    void OnFind();
    void OnHelp();

    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

signals:
    // Background work ended (done, cancelled or failed).
    void WorkFinished();

private:
    // Runs work on a worker thread with the progress row showing format ("%v из %m"); then, back
    // on the GUI thread, after(error, cancelled).
    void RunInBackground(const QString& format, std::function<void(BackgroundJob&)> work,
                         std::function<void(const QString& error, bool cancelled)> after);
    void ShowHit(const Hit& hit);
    void KeepCurrentPage(int page);
    void Warn(const QString& message);
    void UpdateView();
    void UpdatePageLabel();
    void SetPreparing(bool preparing);

    PreparedReport report_;
    std::unique_ptr<PageSource> pages_;  // report_'s pages as the view reads them
    int currentPage_ = 0;
    Hit hit_;
    QString lastFind_;
    double zoomSetting_ = 1.0;
    bool closeRequested_ = false;
    QElapsedTimer sinceEvents_;

    QToolBar* toolbar_ = nullptr;
    QComboBox* zoomBox_ = nullptr;
    QSpinBox* pageBox_ = nullptr;
    QLabel* pageLabel_ = nullptr;
    QLineEdit* findEdit_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QWidget* progressRow_ = nullptr;
    PageView* view_ = nullptr;
    std::unique_ptr<BackgroundJob> job_;
};

}  // namespace report
