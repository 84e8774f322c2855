#pragma once
// A selection query over one connection, shown by a grid: the statement text plus the rows of its
// last run. "Open" runs the statement (connecting first when the connection is closed), "Close"
// drops the rows and leaves the statement, as the desktop toolkit's query component does.

#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QString>
#include <QVariantList>

class QSqlQuery;

// Runs sql on query with params bound to its "?" placeholders in order; raises BarlogError with
// the database's message.
void ExecBound(QSqlQuery& query, const QString& sql, const QVariantList& params);

class QueryModel : public QSqlQueryModel {
    Q_OBJECT
public:
    QueryModel(QString connectionName, QString sql, QObject* parent = nullptr);
    ~QueryModel() override;

    QString SQL;          // the statement the next Open runs
    QVariantList Params;  // values bound to SQL's "?" placeholders, in order

    bool Active() const { return active_; }
    // Runs SQL and fetches its first rows; raises BarlogError with the database's message.
    void Open();
    void Close();
    // Runs the current statement again, keeping the current row number where it still exists.
    void Refresh();

    // The connection the rows are read over: the named one, or for SQLite a reading connection of
    // its own to the same file once the query has run.
    QSqlDatabase Database() const;

private:
    QSqlDatabase ReadingConnection();

    QString connectionName_;
    QString readerName_;
    bool active_ = false;
};
