/*
 * Runs a stored SQL text with bound values as a Qt table model and raises database errors as
 * BarlogError. Opening closes first, so after a failed open the model is empty and inactive,
 * without the former rows.
 */
#include "querymodel.h"

#include "barlogerror.h"

#include <QSqlError>
#include <QSqlQuery>

void ExecBound(QSqlQuery& query, const QString& sql, const QVariantList& params)
{
    if (params.isEmpty()) {
        if (!query.exec(sql))
            throw BarlogError(query.lastError().text());
        return;
    }
    if (!query.prepare(sql))
        throw BarlogError(query.lastError().text());
    // Values bind by position, so the list must follow the order of the placeholders in sql.
    for (const QVariant& value : params)
        query.addBindValue(value);
    if (!query.exec())
        throw BarlogError(query.lastError().text());
}

QueryModel::QueryModel(QString connectionName, QString sql, QObject* parent)
    : QSqlQueryModel(parent), SQL(std::move(sql)), connectionName_(std::move(connectionName))
{
}

void QueryModel::Open()
{
    Close();
    QSqlDatabase db = Database();
    if (!db.isOpen() && !db.open())
        throw BarlogError(db.lastError().text());
    QSqlQuery query(db);
    // QSqlQueryModel does not accept a forward-only query.
    query.setForwardOnly(false);
    ExecBound(query, SQL, Params);
    setQuery(std::move(query));
    if (lastError().isValid()) {
        // The text is copied first because clear() also resets the model's last error.
        const QString text = lastError().text();
        clear();
        throw BarlogError(text);
    }
    active_ = true;
}

void QueryModel::Close()
{
    if (active_ || rowCount() > 0 || columnCount() > 0)
        clear();
    active_ = false;
}

void QueryModel::Refresh() { Open(); }
