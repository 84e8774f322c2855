#pragma once
// Where captured records go and how the output pages select them: one implementation per back end
// (SqliteRecordStore, FirebirdRecordStore), each over a named Qt SQL connection that the window
// owns.

#include "capturedrecord.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <functional>

// A selection as a statement and the values bound to its "?" placeholders, in order.
struct RecordSelection {
    QString sql;
    QVariantList params;
};

class RecordStore {
public:
    // Further writes that belong to the record: they run on the record's connection inside its
    // transaction, after the row and before the commit, and receive the new id. An exception from
    // them undoes the record.
    using SameTransaction = std::function<void(QSqlDatabase& db, qint64 id)>;

    virtual ~RecordStore() = default;

    // Writes one record and commits it; returns its id. Texts are trimmed of blanks and control
    // characters and cut to their columns. Raises BarlogError (databasefailure.h) with the database's message as its details.
    virtual qint64 Insert(const CapturedRecord& record, const SameTransaction& alsoWrite) = 0;
    qint64 Insert(const CapturedRecord& record) { return Insert(record, {}); }

    // The records between two picker values, as this back end's output page selects them.
    virtual RecordSelection Between(const QDateTime& from, const QDateTime& to) const = 0;
    // Every record: what an output page's query holds before its first selection (both back ends
    // share the table's name).
    static QString AllRecordsSql();

    // Opens the connection unless it is open; raises BarlogError with the database's message.
    virtual void Connect() = 0;

    QSqlDatabase Database() const { return QSqlDatabase::database(connectionName_, false); }

protected:
    explicit RecordStore(QString connectionName) : connectionName_(std::move(connectionName)) {}

    // Both back ends end a store alike: the prepared insert with its values bound runs, the
    // further writes join, the transaction commits. Raises BarlogError with the database's message.
    static void WriteAndCommit(QSqlDatabase& db, QSqlQuery& insert, qint64 id, const SameTransaction& alsoWrite);
    [[noreturn]] static void Fail(const QSqlError& error);
    // The same, saying so in the operator's words when the database's file could not be written.
    [[noreturn]] static void Fail(const QSqlError& error, const QSqlDatabase& db);

private:
    QString connectionName_;
};
