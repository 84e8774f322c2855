#pragma once
// The network back end: table tmarka_a of a Firebird database, ids from generator GEN_TMARKA_ID.

#include "recordstore.h"

#include <functional>

class FirebirdRecordStore : public RecordStore {
public:
    explicit FirebirdRecordStore(QString connectionName) : RecordStore(std::move(connectionName)) {}

    // Runs before a dead connection is closed, so that queries reading over it let go first.
    void SetBeforeDisconnect(std::function<void()> hook) { beforeDisconnect_ = std::move(hook); }

    qint64 Insert(const CapturedRecord& record, const SameTransaction& alsoWrite) override;
    using RecordStore::Insert;
    RecordSelection Between(const QDateTime& from, const QDateTime& to) const override;
    void Connect() override;

private:
    // After a failed store: a connection that no longer answers is closed, so that the next store
    // or selection connects again instead of failing on a dead link.
    void DropIfDead();

    std::function<void()> beforeDisconnect_;
};
