#pragma once
// The local back end: table tmarka_a of a SQLite file. Ids are counted by the program from the
// last row, under the file's write lock, so that programs sharing the file never count the same
// id (localschema.h).

#include "recordstore.h"

class SqliteRecordStore : public RecordStore {
public:
    explicit SqliteRecordStore(QString connectionName) : RecordStore(std::move(connectionName)) {}

    // The file a connection without one opens (a program started in network mode has not named
    // its local file yet when the operator switches to local mode).
    void SetDefaultFile(const QString& file) { defaultFile_ = file; }

    qint64 Insert(const CapturedRecord& record, const SameTransaction& alsoWrite) override;
    using RecordStore::Insert;
    RecordSelection Between(const QDateTime& from, const QDateTime& to) const override;
    void Connect() override;

private:
    QString defaultFile_;
};
