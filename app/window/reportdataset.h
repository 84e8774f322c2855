#pragma once
// A selection query as a report reads it. The report reads the rows through a reader of its own:
// the query's statement and bound values run again forward-only, one row held at a time, with a
// count(*) of the same statement for the total ([PAGES] and progress need it). The grid's query
// keeps only a few windows of rows for the operator, so a report over a million records with
// their pictures costs the memory of one record, not of the table.
//
// The reader leaves the picture out, as the grid's windows do: most templates print none, and a
// picture is most of a row's bytes. The first time a reading is asked for the picture, the reader
// runs again with it and reads on to the row being printed, once per reading.
//
// The grid follows the record being printed when its one window holds every row of the report
// (then the operator sees each record go by, as with any small selection); over a larger
// selection it stays where the operator left it rather than read window after window.

#include "datalink.h"
#include "querymodel.h"

#include <QSqlQuery>
#include <QHash>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class QTableView;

class TfrDBDataSet : public report::DataSource {
public:
    explicit TfrDBDataSet(const QString& name);
    ~TfrDBDataSet() override;
    TfrDBDataSet(const TfrDBDataSet&) = delete;
    TfrDBDataSet& operator=(const TfrDBDataSet&) = delete;

    QueryModel* DataSet = nullptr;                         // the bound query; binding is assigning it
    report::DataLink Link;                                 // what the reports hold
    std::function<QTableView*(const QueryModel*)> ViewOf;  // the grid showing a query, if any

    bool IsOpen() const override;
    // Opens the bound query as it stands (before the first selection that is the whole table,
    // which the grid then shows). Raises BarlogError with the database's message.
    void Open() override;
    // Starts a reading: counts the rows and runs the reader. Raises BarlogError.
    int RowCount() override;
    // Rows are read forward; an earlier row runs the reader again. A row past the rows the reader
    // finds (deleted since they were counted) has no values.
    void SetCurrentRow(int row) override;
    // During a report the row being printed; otherwise the grid's current row (the first without
    // a grid), which is what the operator sees.
    int CurrentRow() const override;
    void EndReading() override;
    // The current row's field.
    QVariant Value(const QString& field) const override;
    QStringList FieldNames() const override;

    bool Reading() const { return reader_ != nullptr; }

private:
    void StartReader(bool withPicture) const;
    // Reads on from the reader's row to row_ and holds that row's values.
    void ReadOnTo(int row) const;

    // The reader and what it read are the reading's cache: a value asked for the picture reads
    // the rows again, with it.
    mutable std::unique_ptr<QSqlQuery> reader_;
    // The fields, and the current row's values once the reader has gone.
    mutable QSqlRecord record_;
    // The column of each field name asked during a reading, as asked (a report asks the same few
    // names for every row).
    mutable QHash<QString, int> columns_;
    mutable int row_ = -1;        // its number
    mutable int readerRow_ = -1;  // the row the reader stands on
    mutable bool withPicture_ = false;
    int total_ = 0;
    bool inReport_ = false;  // from RowCount to EndReading
    bool follow_ = false;    // the grid holds every row, so it shows the current one
};
