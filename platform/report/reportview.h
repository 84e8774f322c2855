// What showing a report needs of a window: progress while the report is prepared, a way for the
// user to cancel, then the prepared pages shown modally. The report knows windows only through
// this; the engine's preview window implements it.
#pragma once

#include "prepared.h"

#include <QString>

#include <memory>

class QWidget;

namespace report {

class ReportView {
public:
    virtual ~ReportView() = default;

    // Shows the window, without pages yet, with an empty progress indication.
    virtual void BeginPreparing(const QString& title) = 0;
    // Rows done of total; returns false once the user has cancelled.
    virtual bool Progress(int done, int total) = 0;
    virtual bool Cancelled() const = 0;
    // Shows the prepared report and returns when the window closes.
    virtual void Present(PreparedReport report) = 0;
};

// The engine's preview window (defined with it).
std::unique_ptr<ReportView> MakePreviewView(QWidget* parent);

}  // namespace report
