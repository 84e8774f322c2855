/*
 * Holds the field lookup of the base source and a source over rows in memory, in which Open moves
 * to the first row and Value reads the row last made current.
 */
#include "datalink.h"

#include <stdexcept>

namespace report {

bool DataSource::HasField(const QString& field) const
{
    const QStringList names = FieldNames();
    return names.contains(field, Qt::CaseInsensitive);
}

MemoryDataSource::MemoryDataSource(QStringList fields, std::vector<std::vector<QVariant>> rows)
    : fields_(std::move(fields)), rows_(std::move(rows))
{}

void MemoryDataSource::Open()
{
    open_ = true;
    ++openCount_;
    current_ = rows_.empty() ? -1 : 0;
}

int MemoryDataSource::RowCount() { return open_ ? int(rows_.size()) : 0; }

void MemoryDataSource::SetCurrentRow(int row)
{
    if (!open_ || row < 0 || row >= int(rows_.size())) throw std::out_of_range("row out of range");
    current_ = row;
}

QVariant MemoryDataSource::Value(const QString& field) const
{
    int column = -1;
    for (int i = 0; i < fields_.size() && column < 0; ++i)
        if (fields_[i].compare(field, Qt::CaseInsensitive) == 0) column = i;
    if (column < 0 || !open_ || current_ < 0) return {};
    const auto& row = rows_[size_t(current_)];
    // A row may be shorter than the field list: with three fields and a row of two values, the
    // third field gives an invalid QVariant.
    return size_t(column) < row.size() ? row[size_t(column)] : QVariant();
}

}  // namespace report
