#include "designer/designer.h"

#include "designer/designer_window.h"
#include "report.h"

namespace report {

void RunDesigner(Report& report, QWidget* parent)
{
    designer::DesignerWindow window(report, parent);
    // The caller waits for the designer, as it waits for the preview.
    window.setWindowModality(Qt::ApplicationModal);
    RunDialog(window);
}

}  // namespace report
