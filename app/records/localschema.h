#pragma once
// The local database's table, made where it is missing: a program folder whose barlog.db was
// created empty (the program started before the set-up step, or an empty file copied in) would
// otherwise fail at the first capture with "no such table".
//
// Several programs may share one barlog.db (a second Barlog started in the same folder, a report
// tool reading it). The file is kept in write-ahead-log mode so that a reader holding rows open
// (a grid showing more rows than its first fetch) never stops another program's commit, and every
// write transaction takes the write lock at its start, so that the id a store counts from the
// last row is still the last when its row is written.

#include <QSqlDatabase>

// Creates the local table and its index on an open SQLite connection when the table is not
// there; an existing table and its rows are never touched. Raises BarlogError on failure.
void EnsureLocalSchema(QSqlDatabase& db);

// Puts an open connection's file into write-ahead-log mode (kept in the file). A file that cannot
// switch (another program holds it in the old mode at this moment) stays as it is and still works.
void ShareLocalDatabase(QSqlDatabase& db);

// Starts a write transaction that holds the file's write lock from its first statement, waiting
// the connection's busy timeout for another writer; end it with db.commit() or db.rollback().
// Raises BarlogError on failure.
void BeginLocalWrite(QSqlDatabase& db);
