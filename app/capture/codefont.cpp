#include "codefont.h"

#include <QFile>
#include <QFontDatabase>

namespace capture {

bool HasCodeFont() { return QFontDatabase::families().contains(QString::fromLatin1(kCodeFontFamily)); }

CodeFontSource EnsureCodeFont(const QString& appFolder)
{
    if (HasCodeFont()) return CodeFontSource::System;
    const QString path = appFolder + QString::fromLatin1(kCodeFontFile);
    if (!QFile::exists(path)) return CodeFontSource::Missing;
    const int id = QFontDatabase::addApplicationFont(path);
    if (id < 0) return CodeFontSource::Missing;
    // A file that loads but carries another family name is of no use for drawing.
    if (!QFontDatabase::applicationFontFamilies(id).contains(QString::fromLatin1(kCodeFontFamily))) {
        QFontDatabase::removeApplicationFont(id);
        return CodeFontSource::Missing;
    }
    return CodeFontSource::AppFolder;
}

}  // namespace capture
