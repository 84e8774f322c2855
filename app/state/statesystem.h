#pragma once
// The operating-system questions behind the choice of the state folders, and the creation of a
// user's folders and database; a fake in the tests.

#include "statefolders.h"

#include <QString>

class StateSystem {
public:
    virtual ~StateSystem() = default;
    virtual StateFacts Facts(const QString& appFolder) const;
    // Per-user state only: creates the folders (readable by the user alone) and, when there is no
    // database yet, the database from schemaFile. False, with a message, when that fails.
    virtual bool Prepare(const StateFolders& folders, const QString& schemaFile, QString* error) const;
};
