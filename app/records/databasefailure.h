#pragma once
// What the operator reads when a database refuses: a short Russian sentence saying what happened
// and what to do, with the server's own text kept for the details of the error box (an operator
// cannot act on "violation of PRIMARY or UNIQUE KEY constraint", an administrator needs it).

#include "barlogerror.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

enum class DatabaseProblem {
    Unreachable,   // no server at the address, or the link to it broke
    Login,         // the server refused the user name or password
    NoDatabase,    // no database file at the path the settings name
    Locked,        // another program or workstation holds what this one must change
    DiskFull,      // the disk that holds the database has no room left
    ReadOnly,      // the database may be read but not written
    Damaged,       // the file is not a database, or a damaged one
    MissingTable,  // the database lacks a table or column the program needs
    Other,
};

// The kind of failure a server's text names; both back ends' wordings.
DatabaseProblem ClassifyDatabaseText(const QString& serverText);

// The sentence the operator reads for a kind of failure.
QString DatabaseProblemSentence(DatabaseProblem problem);

// The error a failed database call raises: the sentence, with the server's text as its details.
BarlogError DatabaseFailure(const QSqlError& error);

// The same, led by the file and the folder when the local database file could not be written: the
// operator must know which disk to free or which folder to open for writing.
BarlogError DatabaseFailure(const QSqlError& error, const QSqlDatabase& db);
