#include "layouttwin.h"

#include <QString>

namespace compare {

namespace {

// Both rows list the keys in the same order: unshifted, then shifted. Only keys whose character
// differs between the layouts are listed.
const QString& UsKeys()
{
    static const QString keys = QStringLiteral("`qwertyuiop[]asdfghjkl;'zxcvbnm,./"
                                               "~QWERTYUIOP{}ASDFGHJKL:\"ZXCVBNM<>?"
                                               "@#$^&|");
    return keys;
}

const QString& RussianKeys()
{
    static const QString keys = QStringLiteral("ёйцукенгшщзхъфывапролджэячсмитьбю."
                                               "ЁЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮ,"
                                               "\"№;:?/");
    return keys;
}

QChar Map(QChar c, const QString& from, const QString& to)
{
    const qsizetype i = from.indexOf(c);
    return i < 0 ? c : to.at(i);
}

}  // namespace

QChar UsToRussian(QChar c) { return Map(c, UsKeys(), RussianKeys()); }
QChar RussianToUs(QChar c) { return Map(c, RussianKeys(), UsKeys()); }

bool IsLayoutTwin(QChar expected, QChar typed)
{
    return expected != typed && (UsToRussian(expected) == typed || RussianToUs(expected) == typed);
}

}  // namespace compare
