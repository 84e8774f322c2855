// The names the designer offers: fields of the data links, the program's variables, built-ins.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace report::designer {

// Names the designer offers for [name] expressions.
struct NameLists {
    struct Link {
        QString name;
        QStringList fields;
    };
    std::vector<Link> links;  // fields of each data link the report knows
    QStringList variables;    // the program's variables
    QStringList builtins;     // PAGE, PAGES, ...
    QStringList AllFields() const;
};

}  // namespace report::designer
