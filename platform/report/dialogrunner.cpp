/*
 * Holds one process-wide runner that RunDialog calls when set, falling back to exec() while it is
 * empty.
 */
#include "dialogrunner.h"

#include <QDialog>

namespace report {

namespace {
DialogRunner& Runner()
{
    static DialogRunner runner;
    return runner;
}
}  // namespace

// Passing an empty runner brings exec() back.
DialogRunner SetDialogRunner(DialogRunner runner)
{
    DialogRunner previous = std::move(Runner());
    Runner() = std::move(runner);
    return previous;
}

int RunDialog(QDialog& dialog)
{
    if (Runner()) return Runner()(dialog);
    return dialog.exec();
}

}  // namespace report
