#include "localschema.h"

#include "barlogerror.h"
#include "databasefailure.h"
#include "sqlscript.h"
#include "sqlite_schema.h"

#include <QSqlError>
#include <QSqlQuery>

void EnsureLocalSchema(QSqlDatabase& db)
{
    if (db.tables().contains(QStringLiteral("tmarka_a"), Qt::CaseInsensitive)) return;
    // The schema that ships in the program folder, compiled in so that it cannot go missing. Its
    // statements say "IF NOT EXISTS": a second program creating it at the same moment waits for
    // the write lock, then finds it made.
    const QStringList statements = SqlScriptStatements(QString::fromUtf8(kSqliteSchema));
    BeginLocalWrite(db);
    for (const QString& statement : statements) {
        QSqlQuery q(db);
        if (!q.exec(statement)) {
            const QSqlError error = q.lastError();
            q.finish();
            db.rollback();
            throw BarlogError(
                DatabaseFailure(error, db).Text(),
                QStringLiteral("Cannot create the local table in \"%1\": %2").arg(db.databaseName(), error.text()));
        }
    }
    if (!db.commit()) throw DatabaseFailure(db.lastError(), db);
}

void ShareLocalDatabase(QSqlDatabase& db)
{
    // The answer is the mode now in force; a refusal is not an error worth stopping for.
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
}

void BeginLocalWrite(QSqlDatabase& db)
{
    QSqlQuery begin(db);
    if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE"))) throw DatabaseFailure(begin.lastError(), db);
}
