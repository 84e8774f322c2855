/*
 * Turns a database error into a BarlogError that pairs a Russian sentence for the operator with
 * the server's raw text. The text is matched against lists of known phrases to pick a
 * DatabaseProblem, and that kind selects the sentence. The overload that also takes the connection
 * puts the answer of LocalFileProblem in front when there is one.
 */
#include "databasefailure.h"

#include "databaseerror.h"

#include <QStringList>

#include <initializer_list>
#include <utility>

namespace {

// Stops at the first needle found anywhere in text, whatever its letter case. An empty text holds
// none of the phrases used below, so it ends up as Other.
bool ContainsAny(const QString& text, std::initializer_list<const char*> needles)
{
    for (const char* needle : needles)
        if (text.contains(QLatin1String(needle), Qt::CaseInsensitive)) return true;
    return false;
}

}  // namespace

// The tests run from top to bottom and the first hit decides, so a text holding phrases of two
// lists gets the earlier kind. Moving a block can change the answer for such texts.
DatabaseProblem ClassifyDatabaseText(const QString& text)
{
    // A full disk is reported inside an I/O error, so it is looked for before a missing file.
    if (ContainsAny(text, {"no space left on device", "database or disk is full", "disk full", "disk is full"}))
        return DatabaseProblem::DiskFull;
    if (ContainsAny(text, {"user name and password are not defined", "login failed", "user name or password"}))
        return DatabaseProblem::Login;
    if (ContainsAny(text,
                    {"unable to complete network request", "connection refused", "failed to establish a connection",
                     "connection lost", "connection shutdown", "connection rejected",
                     "error writing data to the connection", "error reading data from the connection",
                     "no route to host", "network is unreachable", "host unknown", "failed to locate host"}))
        return DatabaseProblem::Unreachable;
    // Update conflicts and deadlocks land here together with a locked SQLite file, since the
    // advice is the same for them: wait and repeat.
    if (ContainsAny(text, {"database is locked", "database table is locked", "lock conflict", "deadlock",
                           "update conflicts with concurrent update", "lock time-out", "is in use"}))
        return DatabaseProblem::Locked;
    if (ContainsAny(text, {"readonly database", "read-only", "read only"})) return DatabaseProblem::ReadOnly;
    if (ContainsAny(text, {"file is not a database", "database disk image is malformed", "not a valid database",
                           "database file appears corrupted", "wrong page type", "file is encrypted"}))
        return DatabaseProblem::Damaged;
    // The word "generator" or "sequence" alone is enough for a hit, which brings in a database
    // without the generator the Firebird store takes its ids from.
    if (ContainsAny(text,
                    {"table unknown", "no such table", "column unknown", "no such column", "generator", "sequence"}))
        return DatabaseProblem::MissingTable;
    if (ContainsAny(text, {"no such file or directory", "i/o error during \"open\"", "i/o error during \"createfile",
                           "unable to open database", "cannot open database", "database file not found"}))
        return DatabaseProblem::NoDatabase;
    // Reached by wordings on none of the lists, a translated server message for instance.
    return DatabaseProblem::Other;
}

QString DatabaseProblemSentence(DatabaseProblem problem)
{
    switch (problem) {
    case DatabaseProblem::Unreachable:
        return QStringLiteral("Нет связи с сервером базы данных. Проверьте, что сервер включён и сеть работает, "
                              "затем повторите; адрес сервера задан в настройках.");
    case DatabaseProblem::Login:
        return QStringLiteral("Сервер базы данных не принял имя пользователя или пароль. "
                              "Исправьте их в barlog.ini или обратитесь к администратору.");
    case DatabaseProblem::NoDatabase:
        return QStringLiteral("Файл базы данных не найден или не открывается. Проверьте путь к базе в настройках.");
    case DatabaseProblem::Locked:
        return QStringLiteral(
            "База данных занята другим рабочим местом или программой. Подождите немного и повторите.");
    case DatabaseProblem::DiskFull:
        return QStringLiteral("На диске с базой данных кончилось место. Освободите место и повторите; "
                              "до этого записи не сохраняются.");
    case DatabaseProblem::ReadOnly:
        return QStringLiteral("База данных открыта только для чтения. Попросите администратора дать право записи.");
    case DatabaseProblem::Damaged:
        return QStringLiteral("Файл базы данных повреждён или не является базой. Обратитесь к администратору.");
    case DatabaseProblem::MissingTable:
        return QStringLiteral(
            "В базе данных нет нужной таблицы. Обратитесь к администратору: базу нужно создать заново.");
    // With no default label, a compiler can warn when a new kind has no case. Other leaves the
    // switch for the general sentence below.
    case DatabaseProblem::Other: break;
    }
    return QStringLiteral("База данных сообщила об ошибке. Повторите; если ошибка останется, "
                          "передайте подробности администратору.");
}

BarlogError DatabaseFailure(const QSqlError& error)
{
    const QString serverText = error.text();
    return BarlogError(DatabaseProblemSentence(ClassifyDatabaseText(serverText)), serverText);
}

BarlogError DatabaseFailure(const QSqlError& error, const QSqlDatabase& db)
{
    const BarlogError failure = DatabaseFailure(error);
    const QString file = LocalFileProblem(error, db);
    if (file.isEmpty()) return failure;
    // The two-argument arg fills both places in one pass, so a "%2" inside a file path stays as it
    // is. The details remain the server's text alone.
    return BarlogError(QStringLiteral("%1. %2").arg(file, failure.Text()), failure.Details());
}
