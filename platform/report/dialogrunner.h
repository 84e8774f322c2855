// How the engine runs its modal windows (preview, designer, their dialogs). Tests replace the
// runner to look at a window instead of waiting for a user; the default calls QDialog::exec().
#pragma once

#include <functional>

class QDialog;

namespace report {

using DialogRunner = std::function<int(QDialog& dialog)>;
// Returns the previous runner.
DialogRunner SetDialogRunner(DialogRunner runner);
int RunDialog(QDialog& dialog);

}  // namespace report
