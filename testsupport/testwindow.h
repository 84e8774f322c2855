#pragma once
// The main window as the program starts it, for tests and benchmarks: a private current folder
// (where the settings file lives; the given text is written there first), a private program
// folder with an empty local database, and message boxes recorded instead of shown.

#include "dialogs.h"
#include "mainwindow.h"
#include "testsupport.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class TestWindow {
public:
    enum class ProgramFolder {
        WithDatabase,  // barlog.db made from the shipped schema
        Empty,         // nothing: SQLite creates an empty file without the table
    };

    explicit TestWindow(const QByteArray& settings = {}, ProgramFolder folder = ProgramFolder::WithDatabase);
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    TForm1& Form() { return *form_; }
    TForm1* operator->() { return form_.get(); }
    // The program folder with a trailing "/".
    QString Folder() const { return folder_; }
    // A second window over the same folders, as a restart of the program sees them; the first
    // one is closed before, and whileClosed runs in between (another program changing the files).
    TForm1& Restart(const std::function<void()>& whileClosed = {});

    ScopedCurrentDir cwd;
    QTemporaryDir bin;
    RecordingDialogs dialogs;

private:
    QString folder_;
    std::unique_ptr<TForm1> form_;
};
