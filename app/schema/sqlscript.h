// The statements of a schema file as the set-up tools run them: lines starting with "--" are
// comments, statements end with ";". Tests and benchmarks build their databases from the same
// files that ship, so a schema change reaches them too.
#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

inline QStringList SqlScriptStatements(const QString& script)
{
    QStringList lines;
    for (const QString& line : script.split(u'\n'))
        if (!line.trimmed().startsWith(QStringLiteral("--"))) lines << line;
    QStringList statements;
    for (const QString& s : lines.join(u'\n').split(u';'))
        if (!s.trimmed().isEmpty()) statements << s.trimmed();
    return statements;
}

// The statement of a script that creates table `table` (any letter case, with or without
// "IF NOT EXISTS"); empty when the script has none.
inline QString CreateTableStatement(const QString& script, const QString& table)
{
    const QRegularExpression create(
        QStringLiteral("^CREATE\\s+TABLE\\s+(IF\\s+NOT\\s+EXISTS\\s+)?%1\\b").arg(QRegularExpression::escape(table)),
        QRegularExpression::CaseInsensitiveOption);
    for (const QString& statement : SqlScriptStatements(script))
        if (create.match(statement).hasMatch()) return statement;
    return {};
}
