// The visual template designer.
#pragma once

class QWidget;

namespace report {

class Report;

// Opens the designer on report's template (modal, through RunDialog); the designer may change the
// template and save it to report.FileName().
void RunDesigner(Report& report, QWidget* parent);

}  // namespace report
