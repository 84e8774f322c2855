#pragma once
// The local database's table, made where it is missing: a program folder whose barlog.db was
// created empty (the program started before the set-up step, or an empty file copied in) would
// otherwise fail at the first capture with "no such table".

#include <QSqlDatabase>

// Creates the local table and its index on an open SQLite connection when the table is not
// there; an existing table and its rows are never touched. Raises BarlogError on failure.
void EnsureLocalSchema(QSqlDatabase& db);
