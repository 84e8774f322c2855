/*
 * Loads Qt's own qtbase catalogue for Russian and installs it application-wide.
 */
#include "qtrussian.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool InstallQtRussian(QCoreApplication& app)
{
    // Parented to app because installTranslator takes no ownership, and the translator must
    // outlive this call.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
