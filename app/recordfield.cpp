#include "recordfield.h"

#include "datetimefmt.h"

int FieldIndex(const QSqlRecord& record, const QString& field)
{
    for (int i = 0; i < record.count(); ++i)
        if (record.fieldName(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant RecordFieldValue(const QSqlRecord& record, const QString& field)
{
    const int column = FieldIndex(record, field);
    if (column < 0)
        return {};
    QVariant value = record.value(column);
    // SQLite keeps the DATETIME column as a Julian day number (a REAL); read as a date and time.
    if (record.fieldName(column).compare(QStringLiteral("fdatetime"), Qt::CaseInsensitive) == 0 &&
        (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::LongLong ||
         value.typeId() == QMetaType::Int))
        return FromJulianDay(value.toDouble());
    return value;
}
