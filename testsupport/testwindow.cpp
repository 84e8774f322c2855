/*
 * Builds the main window over prepared temporary folders and can rebuild it on the same ones, as a
 * restart would.
 */
#include "testwindow.h"

TestWindow::TestWindow(const QByteArray& settings, ProgramFolder folder)
{
    if (!settings.isNull()) cwd.Write(QStringLiteral("barlog.ini"), settings);
    folder_ = folder == ProgramFolder::WithDatabase ? CreateLocalDatabase(bin.path()) : bin.path() + u'/';
    form_ = std::make_unique<TForm1>(&dialogs, folder_);
}

TestWindow::~TestWindow() { form_.reset(); }

TForm1& TestWindow::Restart(const std::function<void()>& whileClosed)
{
    // The old window goes first; otherwise make_unique would build the new one while both are
    // alive.
    form_.reset();
    if (whileClosed) whileClosed();
    form_ = std::make_unique<TForm1>(&dialogs, folder_);
    return *form_;
}
