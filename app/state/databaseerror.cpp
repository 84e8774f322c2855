/*
 * Recognises the SQLite failures that concern the database file itself and words them with file
 * name, cause and folder. LocalFileProblem does the sorting; DatabaseErrorText puts its result
 * before the driver's text, or returns that text alone when the result is empty.
 */
#include "databaseerror.h"

#include "writeerror.h"

#include <QFileInfo>
#include <QSqlDriver>

#include <cerrno>

namespace {

// SQLite's primary result codes of a file it could not write.
constexpr int kSqliteReadOnly = 8;
constexpr int kSqliteIoError = 10;
constexpr int kSqliteFull = 13;
constexpr int kSqliteCannotOpen = 14;

}  // namespace

QString LocalFileProblem(const QSqlError& error, const QSqlDatabase& db)
{
    if (!db.driver() || db.driver()->dbmsType() != QSqlDriver::SQLite) return {};
    bool numeric = false;
    // Extended result codes keep the primary code in the low byte: 778 & 0xFF gives 10, an I/O
    // error. Text that is no number converts to 0, hence the separate flag.
    const int code = error.nativeErrorCode().toInt(&numeric) & 0xFF;
    if (!numeric) return {};
    QString cause;
    switch (code) {
    case kSqliteFull: cause = files::CauseText(ENOSPC); break;
    case kSqliteIoError: cause = files::CauseText(EIO); break;
    case kSqliteReadOnly: cause = QStringLiteral("файл или папка доступны только для чтения"); break;
    case kSqliteCannotOpen: cause = QStringLiteral("файл не удаётся открыть"); break;
    default: return {};
    }
    return QStringLiteral("не удалось записать в базу данных %1: %2: %3")
        .arg(QFileInfo(db.databaseName()).fileName(), cause, files::FolderOf(db.databaseName()));
}

QString DatabaseErrorText(const QSqlError& error, const QSqlDatabase& db)
{
    const QString problem = LocalFileProblem(error, db);
    return problem.isEmpty() ? error.text() : QStringLiteral("%1 (%2)").arg(problem, error.text());
}
