// Data links: how the report engine reads the rows of a query it does not own.
//
// The program adapts each of its queries to DataSource; a DataLink names one binding and can be
// pointed at another source at run time (the program rebinds its links when the mode changes).
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

namespace report {

class DataSource {
public:
    virtual ~DataSource() = default;

    virtual bool IsOpen() const = 0;
    // Runs the source's current statement. Throws on failure (the error text is shown to the user).
    virtual void Open() = 0;
    // The number of rows a report is about to read. Only meaningful while open. A report asks it
    // once, then makes its rows current in order from the first, then calls EndReading.
    virtual int RowCount() = 0;
    // Makes row (0-based) the current row of the source and of everything that shows it.
    virtual void SetCurrentRow(int row) = 0;
    // The report has read what it needs, or stopped: a source may let go of its cursor (a database
    // keeps a reading statement's locks until then).
    virtual void EndReading() {}
    virtual int CurrentRow() const = 0;
    // The current row's value of a field, the name matched in any letter case; an invalid QVariant
    // when there is no such field.
    virtual QVariant Value(const QString& field) const = 0;
    virtual QStringList FieldNames() const = 0;

    bool HasField(const QString& field) const;
};

class DataLink {
public:
    explicit DataLink(QString name = {}) : name_(std::move(name)) {}

    const QString& Name() const { return name_; }

    // The link does not own the source; it must outlive the link's use.
    void SetDataSet(DataSource* source) { source_ = source; }
    DataSource* DataSet() const { return source_; }

private:
    QString name_;
    DataSource* source_ = nullptr;
};

// A source over rows held in memory; for tests, previews of a designer and benchmarks.
class MemoryDataSource : public DataSource {
public:
    MemoryDataSource(QStringList fields, std::vector<std::vector<QVariant>> rows);

    bool IsOpen() const override { return open_; }
    void Open() override;
    void Close() { open_ = false; }
    int RowCount() override;
    void SetCurrentRow(int row) override;
    int CurrentRow() const override { return current_; }
    QVariant Value(const QString& field) const override;
    QStringList FieldNames() const override { return fields_; }

    int OpenCount() const { return openCount_; }

private:
    QStringList fields_;
    std::vector<std::vector<QVariant>> rows_;
    bool open_ = false;
    int current_ = -1;
    int openCount_ = 0;
};

}  // namespace report
