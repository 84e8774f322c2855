#pragma once
// A group of writes that lands whole or not at all.

#include "databasefailure.h"

#include <QSqlDatabase>

// Runs the writes in one transaction of their own: committed when they return, rolled back when
// they throw (the exception goes on). Raises BarlogError when the database refuses to begin or
// commit.
template <class F> void InTransaction(QSqlDatabase& db, F&& writes)
{
    if (!db.transaction()) throw DatabaseFailure(db.lastError());
    try {
        writes();
        if (!db.commit()) throw DatabaseFailure(db.lastError());
    } catch (...) {
        db.rollback();
        throw;
    }
}
