/*
 * Merges the links' fields into one list, keeping the first spelling where names differ only in
 * case.
 */
#include "designer/namelists.h"

namespace report::designer {

QStringList NameLists::AllFields() const
{
    QStringList out;
    for (const Link& link : links)
        for (const QString& f : link.fields)
            if (!out.contains(f, Qt::CaseInsensitive)) out.append(f);
    return out;
}

}  // namespace report::designer
