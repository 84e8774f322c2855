#pragma once
// A database error as the operator reads it. The local database is a file: when SQLite could not
// write it (a full disk, a file or folder it may not write, a failing disk) the text says so in
// Russian and names the folder, with the database's own words after it. Any other error, and
// every error of the network database, keeps the database's text.

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

QString DatabaseErrorText(const QSqlError& error, const QSqlDatabase& db);

// The file, the cause and the folder when the local database file could not be written; empty for
// any other error.
QString LocalFileProblem(const QSqlError& error, const QSqlDatabase& db);
