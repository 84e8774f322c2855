#pragma once
// A selection query over one connection, shown by a grid: the statement text and, once it has
// run, a window on its rows. "Open" runs the statement (connecting first when the connection is
// closed), "Close" drops the rows and leaves the statement, as the desktop toolkit's query
// component does.
//
// The grid knows from the start how many rows there are (a count of the same statement with the
// same values), so that the last row is one key press or one thumb drag away. Rows are read in
// windows of kWindowRows where the grid looks, and only the last few windows are kept; the
// pictures are left out of them and read one at a time when a row's picture is shown (the last
// few kept). What the model holds does not grow with what the operator scrolled past.

#include <QAbstractTableModel>
#include <QByteArray>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <list>
#include <utility>
#include <vector>

class QSqlQuery;

// Runs sql on query with params bound to its "?" placeholders in order; raises BarlogError with
// the database's message.
void ExecBound(QSqlQuery& query, const QString& sql, const QVariantList& params);

class QueryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kWindowRows = 128;
    static constexpr int kKeptWindows = 8;
    static constexpr int kKeptPictures = 16;

    QueryModel(QString connectionName, QString sql, QObject* parent = nullptr);
    ~QueryModel() override;

    QString SQL;          // the statement the next Open runs
    QVariantList Params;  // values bound to SQL's "?" placeholders, in order

    bool Active() const { return active_; }
    // Counts the rows of SQL and learns its fields; raises BarlogError with the database's
    // message (the query then stays closed).
    void Open();
    void Close();
    // Runs the current statement again.
    void Refresh();

    // The connection the rows are read over: the named one, or for SQLite a reading connection of
    // its own to the same file once the query has run.
    QSqlDatabase Database() const;

    // The statement's fields, without values.
    QSqlRecord Record() const { return fields_; }
    // Every field but the picture, by name, in the statement's order.
    const QStringList& ColumnsWithoutPicture() const { return readColumns_; }
    // Whether the statement has a picture field (a report reads it only when asked).
    bool HasPicture() const { return pictureColumn_ >= 0; }
    // A row's values, read with its window when it is not held. The picture field holds an empty
    // byte array, not the picture (Picture reads it). An empty record past the rows.
    QSqlRecord Record(int row) const;
    // The picture of a row, read when it is not among the last few shown. Raises BarlogError when
    // the statement has no picture field or the database fails.
    QByteArray Picture(int row) const;
    // The rows the model holds now.
    int HeldRows() const;
    // Whether every row fits in one window: the grid then holds the whole selection.
    bool HoldsAllRows() const { return total_ <= kWindowRows; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;

private:
    struct Window {
        int first = 0;
        std::vector<QSqlRecord> rows;
    };

    QSqlDatabase ReadingConnection();
    // The window holding row, read when it is not held; the most recently used comes first.
    const Window& WindowOf(int row) const;
    void Reset();

    QString connectionName_;
    QString readerName_;
    bool active_ = false;
    int total_ = 0;
    QSqlRecord fields_;
    int pictureColumn_ = -1;
    QStringList readColumns_;  // every field but the picture
    QHash<int, QVariant> titles_;
    mutable std::list<Window> windows_;
    mutable std::list<std::pair<int, QByteArray>> pictures_;
};
