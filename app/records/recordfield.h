#pragma once
// A field of a fetched row as the pages and reports read it: the name matched in any letter case,
// the value as ReadFieldValue gives it.

#include <QSqlRecord>
#include <QString>
#include <QVariant>

// The field's column in the record, or -1.
int FieldIndex(const QSqlRecord& record, const QString& field);
// An invalid QVariant when the record has no such field.
QVariant RecordFieldValue(const QSqlRecord& record, const QString& field);
