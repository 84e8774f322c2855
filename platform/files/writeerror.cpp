/*
 * Turns a failed write's errno value into a one-line Russian message and carries it in an
 * exception. The WriteError constructor gets its text from WriteErrorText, which asks CauseText
 * for the cause. The number and the folder are also stored apart, so a handler can read them
 * without parsing the text.
 */
#include "writeerror.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace files {

QString CauseText(int errnum)
{
    switch (errnum) {
    case ENOSPC: return QStringLiteral("нет места на диске");
    case EDQUOT: return QStringLiteral("превышена дисковая квота");
    case EACCES: return QStringLiteral("нет прав на запись");
    case EPERM: return QStringLiteral("операция не разрешена");
    case EROFS: return QStringLiteral("файловая система только для чтения");
    case EIO: return QStringLiteral("ошибка ввода-вывода");
    case EFBIG: return QStringLiteral("файл слишком велик");
    case ENOENT: return QStringLiteral("нет такого файла или папки");
    case ENOTDIR: return QStringLiteral("путь проходит через файл, а не папку");
    case EISDIR: return QStringLiteral("на этом месте папка");
    case ENAMETOOLONG: return QStringLiteral("слишком длинное имя файла");
    case ELOOP: return QStringLiteral("слишком много символьных ссылок");
    case EMFILE:
    case ENFILE: return QStringLiteral("открыто слишком много файлов");
    case ENOMEM: return QStringLiteral("недостаточно памяти");
    case EBUSY:
    case ETXTBSY: return QStringLiteral("файл занят");
    case EXDEV: return QStringLiteral("файл нельзя перенести на другой диск");
    case EINTR: return QStringLiteral("запись прервана");
    default: break;
    }
    // strerror answers in the locale's encoding, hence fromLocal8Bit. The number is filled in
    // first, as digits cannot bring in a new % marker.
    return QStringLiteral("системная ошибка %1 (%2)").arg(errnum).arg(QString::fromLocal8Bit(std::strerror(errnum)));
}

// A relative path is resolved against the current directory, and the file need not exist.
QString FolderOf(const QString& path) { return QDir::toNativeSeparators(QFileInfo(path).absolutePath()); }

QString WriteErrorText(const QString& what, int errnum, const QString& folder)
{
    // The three-argument arg substitutes in one pass, so a folder named "%1" stays as it is.
    return QStringLiteral("%1: %2: %3").arg(what, CauseText(errnum), folder);
}

// The what() text is UTF-8, because toStdString encodes it so.
WriteError::WriteError(const QString& what, int errnum, const QString& folder)
    : std::runtime_error(WriteErrorText(what, errnum, folder).toStdString()), errnum_(errnum), folder_(folder)
{}

}  // namespace files
