/*
 * Builds SQL text around a selection's statement by wrapping it as a derived table, without
 * running anything. Inner prepares the statement for the parentheses, Columns picks the fields,
 * and Placed appends the row range, whose two values PlaceParams gives in the order of the same
 * dialect.
 */
#include "pagedsql.h"

#include <QSqlDatabase>

namespace pagedsql {

Dialect DialectOf(const QSqlDatabase& db)
{
    return db.driverName() == QLatin1String("QIBASE") ? Dialect::Firebird : Dialect::Sqlite;
}

QString Inner(const QString& sql)
{
    QString s = sql.trimmed();
    // Trimming again after each cut also removes spaced repeats: "select 1; ;" becomes "select 1".
    while (s.endsWith(u';')) {
        s.chop(1);
        s = s.trimmed();
    }
    return s;
}

// Both back ends take a derived table; the alias is what Firebird's grammar asks for.
QString Count(const QString& sql) { return QStringLiteral("select count(*) from (%1) counted").arg(Inner(sql)); }

QString Fields(const QString& sql) { return QStringLiteral("select * from (%1) shown where 1 = 0").arg(Inner(sql)); }

QString Quoted(const QString& name)
{
    // Doubling the inner quotes keeps the name one identifier: a"b becomes "a""b".
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

namespace {

QString Placed(const QString& select, Dialect dialect)
{
    return select +
           (dialect == Dialect::Firebird ? QStringLiteral(" rows ? to ?") : QStringLiteral(" limit ? offset ?"));
}

}  // namespace

QString Columns(const QString& sql, const QStringList& columns)
{
    QStringList quoted;
    for (const QString& c : columns) quoted << Quoted(c);
    return QStringLiteral("select %1 from (%2) shown").arg(quoted.join(QStringLiteral(", ")), Inner(sql));
}

QString Window(const QString& sql, const QStringList& columns, Dialect dialect)
{
    return Placed(Columns(sql, columns), dialect);
}

QString OneColumn(const QString& sql, const QString& column, Dialect dialect)
{
    return Placed(QStringLiteral("select %1 from (%2) shown").arg(Quoted(column), Inner(sql)), dialect);
}

QVariantList PlaceParams(int first, int count, Dialect dialect)
{
    // For first 256 and count 128, Firebird gets 257 and 384, both included; SQLite gets 128 and
    // 256, the count before the offset.
    if (dialect == Dialect::Firebird) return {first + 1, first + count};
    return {count, first};
}

}  // namespace pagedsql
