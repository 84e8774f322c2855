#pragma once
// The statements a grid reads a selection with, made from the selection's own statement so that
// they select exactly its rows in its order: how many there are, the fields it has, a window of
// rows at a given place without the pictures, and one row's picture. The selection's values are
// bound first, then the window's place; nothing of the place is written into the text.

#include <QString>
#include <QStringList>
#include <QVariantList>

class QSqlDatabase;

namespace pagedsql {

enum class Dialect {
    Sqlite,    // LIMIT ? OFFSET ?
    Firebird,  // ROWS ? TO ? (first and last row counted from 1)
};

Dialect DialectOf(const QSqlDatabase& db);

// The statement as it can stand inside another: blanks and closing semicolons dropped.
QString Inner(const QString& sql);

// One row, the number of rows of the statement.
QString Count(const QString& sql);
// No rows, the statement's fields.
QString Fields(const QString& sql);
// The named columns of every row, in the statement's order.
QString Columns(const QString& sql, const QStringList& columns);
// The named columns of count rows from the first-th (counted from 0) on: the statement's text,
// then the values PlaceParams gives bound after the statement's own.
QString Window(const QString& sql, const QStringList& columns, Dialect dialect);
// The named column of the first-th row alone.
QString OneColumn(const QString& sql, const QString& column, Dialect dialect);
QVariantList PlaceParams(int first, int count, Dialect dialect);

// A column name as an SQL identifier that keeps its letter case.
QString Quoted(const QString& name);

}  // namespace pagedsql
