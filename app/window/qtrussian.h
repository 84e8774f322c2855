#pragma once
// Qt's own windows (file, print and message dialogs, context menus) in Russian, like the rest of
// the program, from the translations the system's Qt installs.

class QCoreApplication;

// Installs Qt's Russian catalogue into the application; false when the system has none (the
// dialogs then stay in English).
bool InstallQtRussian(QCoreApplication& app);
