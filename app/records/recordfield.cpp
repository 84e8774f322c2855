/*
 * Finds a column by scanning names from the left, so the first match wins, and reads its value
 * under the record's own spelling of the name.
 */
#include "recordfield.h"

#include "valueformat.h"

int FieldIndex(const QSqlRecord& record, const QString& field)
{
    for (int i = 0; i < record.count(); ++i)
        if (record.fieldName(i).compare(field, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QVariant RecordFieldValue(const QSqlRecord& record, const QString& field)
{
    const int column = FieldIndex(record, field);
    if (column < 0) return {};
    return ReadFieldValue(record.fieldName(column), record.value(column));
}
