#include "mainwindow.h"
#include "qtrussian.h"

#include "codefont.h"
#include "automation/com.h"
#include "backgroundjob.h"
#include "localzone.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    report::ShareHeapWithWorkers();
    ReadLocalZoneOnce();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Barlog"));
    InstallQtRussian(app);
    // The symbol font ships beside the program; without it every picture would be unreadable.
    capture::EnsureCodeFont(QCoreApplication::applicationDirPath() + u'/');
    // The encoder component lives in this thread's apartment for the whole run.
    automation::CoInitialize(nullptr);
    int rc = 0;
    {
        TForm1 form;
        form.show();
        rc = QApplication::exec();
    }
    automation::CoUninitialize();
    return rc;
}
