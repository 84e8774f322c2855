/*
 * Creates the local schema from the compiled-in script inside one transaction, so that a failed
 * statement leaves no half-made schema behind.
 */
#include "localschema.h"

#include "barlogerror.h"
#include "databaseerror.h"
#include "schema/sqlscript.h"
#include "sqlite_schema.h"

#include <QSqlError>
#include <QSqlQuery>

void EnsureLocalSchema(QSqlDatabase& db)
{
    // Only the table's name is looked for; its columns are not compared with the script.
    if (db.tables().contains(QStringLiteral("tmarka_a"), Qt::CaseInsensitive))
        return;
    // The schema that ships in the program folder, compiled in so that it cannot go missing.
    const QStringList statements = SqlScriptStatements(QString::fromUtf8(kSqliteSchema));
    if (!db.transaction())
        throw BarlogError(DatabaseErrorText(db.lastError(), db));
    for (const QString& statement : statements) {
        QSqlQuery q(db);
        if (!q.exec(statement)) {
            const QString error = DatabaseErrorText(q.lastError(), db);
            // The query is finished before the rollback, which an active statement can hinder; its
            // error text is already saved.
            q.finish();
            db.rollback();
            throw BarlogError(QStringLiteral("Cannot create the local table in \"%1\": %2")
                                  .arg(db.databaseName(), error));
        }
    }
    if (!db.commit())
        throw BarlogError(DatabaseErrorText(db.lastError(), db));
}
