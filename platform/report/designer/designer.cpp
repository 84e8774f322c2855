#include "designer/designer.h"

#include "report.h"

namespace report {

void RunDesigner(Report& report, QWidget* parent)
{
    (void)report;
    (void)parent;
}

}  // namespace report
