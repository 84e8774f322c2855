// The report: a template, the data links it reads and the program's variable callback.
//
//   report::Report r;
//   r.SetDataLink(&link);                  // the link the master band reads by default
//   r.SetOnGetValue([](const QString& name, QVariant& value) { ... });
//   r.LoadFromFile(folder + "template.lrf");
//   r.ShowReport(window);                  // prepare with progress, then the modal preview
#pragma once

#include "datalink.h"
#include "dialogrunner.h"
#include "prepared.h"
#include "template.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

class QWidget;

namespace report {

class Report {
public:
    // Asked for every [name] that is neither a built-in nor a field of the data link. Leave value
    // untouched to let the engine decide (it prints nothing for an unknown name).
    using GetValueHandler = std::function<void(const QString& name, QVariant& value)>;
    // Preparation progress: rows done of total; return false to stop preparing.
    using ProgressHandler = std::function<bool(int done, int total)>;

    Report() = default;
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    // The report's own data link (the one a master band without a link name reads).
    void SetDataLink(DataLink* link) { dataLink_ = link; }
    DataLink* GetDataLink() const { return dataLink_; }
    // Further links a master band may name; the report's own link is always known.
    void AddKnownDataLink(DataLink* link);
    const std::vector<DataLink*>& KnownDataLinks() const { return knownLinks_; }
    // The link a master band with that name reads, or nullptr.
    DataLink* FindDataLink(const QString& name) const;

    void SetTitle(const QString& title) { title_ = title; }
    const QString& Title() const { return title_; }

    void SetOnGetValue(GetValueHandler handler) { onGetValue_ = std::move(handler); }
    // Names of the variables the GetValue handler answers; the designer offers them for [name].
    void AddVariable(const QString& name)
    {
        if (!variables_.contains(name)) variables_.append(name);
    }
    const QStringList& Variables() const { return variables_; }

    // Loads a template file; a missing file gives an empty template. Throws TemplateError.
    void LoadFromFile(const QString& path);
    void SaveToFile(const QString& path) const;
    const QString& FileName() const { return fileName_; }
    void SetFileName(const QString& path) { fileName_ = path; }
    ReportTemplate& Template() { return template_; }
    const ReportTemplate& Template() const { return template_; }
    void SetTemplate(ReportTemplate tpl) { template_ = std::move(tpl); }

    // Runs the template over the master band's data link: opens the source if it is closed, makes
    // each row current from first to last and leaves the source open. Throws on a data error.
    PreparedReport Prepare(const ProgressHandler& progress = {});
    // How many bytes of pages a prepared report holds in memory before it spools them to a file.
    void SetPagesMemoryLimit(qint64 bytes) { pagesMemoryLimit_ = bytes; }
    qint64 PagesMemoryLimit() const { return pagesMemoryLimit_; }

    // Prepares with progress and Cancel in the preview, then shows the preview modally.
    void ShowReport(QWidget* parent = nullptr);
    // Opens the visual designer on the loaded template (modal).
    void DesignReport(QWidget* parent = nullptr);

private:
    // A field of the source when isField, else the program's answer.
    QVariant Resolve(const QString& name, DataSource* source, bool isField);

    DataLink* dataLink_ = nullptr;
    std::vector<DataLink*> knownLinks_;
    QString title_;
    QString fileName_;
    ReportTemplate template_;
    GetValueHandler onGetValue_;
    QStringList variables_;
    qint64 pagesMemoryLimit_ = PreparedReport::kDefaultMemoryLimit;
};

// Text of a field value as a report prints it (dates as DD.MM.YYYY, times as hh:mm:ss, CHAR
// padding removed).
QString FormatValue(const QVariant& value);

}  // namespace report
