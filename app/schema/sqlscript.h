// The statements of a schema file as the set-up tools run them: lines starting with "--" are
// comments, statements end with ";". Tests and benchmarks build their databases from the same
// files that ship, so a schema change reaches them too.
#pragma once

#include <QString>
#include <QStringList>

inline QStringList SqlScriptStatements(const QString& script)
{
    QStringList lines;
    for (const QString& line : script.split(u'\n'))
        if (!line.trimmed().startsWith(QStringLiteral("--")))
            lines << line;
    QStringList statements;
    for (const QString& s : lines.join(u'\n').split(u';'))
        if (!s.trimmed().isEmpty())
            statements << s.trimmed();
    return statements;
}
