#pragma once
// The main() of a Qt Test program whose window must run on a real X server (keyboard layouts,
// XTest): a private Xvfb is started first and the program's platform is xcb on it.

#include "xvfbserver.h"

#include <QApplication>
#include <QtTest>

#include <cstdio>

namespace testx {

// Runs test class Test on a private Xvfb; `server` points at it while the test runs.
template <class Test> int RunOnXvfb(int argc, char** argv, XvfbServer*& server)
{
    XvfbServer own;
    if (!own.Running()) {
        std::fprintf(stderr, "%s: Xvfb could not be started\n", argc > 0 ? argv[0] : "test");
        return 1;
    }
    server = &own;
    qputenv("DISPLAY", own.DisplayName().c_str());
    qputenv("QT_QPA_PLATFORM", "xcb");
    int rc = 0;
    {
        QApplication app(argc, argv);
        Test test;
        rc = QTest::qExec(&test, argc, argv);
    }
    server = nullptr;
    return rc;
}

}  // namespace testx
