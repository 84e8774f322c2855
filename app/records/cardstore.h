#pragma once
// The known truth of the printed test cards: each sample's linear code, the text its symbol holds
// and the parameters it was printed with, in side table tmarka_card of the same database, so that
// every workstation comparing scans of a card judges them against the same reference.
//
// Both back ends: tmarka_card (fshkod VARCHAR(112) NOT NULL PRIMARY KEY, fcard VARCHAR(112),
//     fmarka VARCHAR(1200), fvaried VARCHAR(20), fmodule_mm REAL / DOUBLE PRECISION, flevel INTEGER,
//     fcontent VARCHAR(112), fdamage INTEGER, frow_height INTEGER, fquiet_zone INTEGER)
// fvaried: "base", "module", "level", "content", "damage", "row_height", "quiet_zone".

#include "cardsample.h"
#include "scan.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class CardStore {
public:
    // Stores the samples in one transaction. Creates the table when missing. Refuses the whole
    // card (BarlogError, nothing stored) when a sample could never be matched by a scan as Barlog
    // stores it: an empty code, two samples of one code, a code or reference that capture would
    // trim or cut (blanks at its ends, longer than its column), or a card or content name longer
    // than its column.
    // False, with nothing stored, when a sample of one of the codes is stored already: a card's
    // truth is never replaced while its printed copies may still be scanned, and another
    // workstation of a network database may have made a card in the same second. The caller
    // names its card anew.
    [[nodiscard]] static bool SaveCard(QSqlDatabase& db, const std::vector<compare::CardSample>& samples);

    // Every stored sample, by code.
    static std::vector<compare::CardSample> ReadSamples(QSqlDatabase& db);
    // The stored samples among the given codes, by code; codes of no card are left out.
    static std::vector<compare::CardSample> ReadSamples(QSqlDatabase& db, const QStringList& codes);

    // The stored samples the scans name (by their codes as the comparison trims them), by code.
    static std::vector<compare::CardSample> ReadSamplesOf(QSqlDatabase& db, const std::vector<compare::Scan>& scans);

    // The name a parameter is stored under, and back; an unknown name gives no parameter.
    static QString VariedKey(compare::CardParameter parameter);
    static std::optional<compare::CardParameter> VariedFromKey(const QString& key);

private:
    static void Check(const std::vector<compare::CardSample>& samples);
    static bool AnyStored(QSqlDatabase& db, const QStringList& codes);
    static std::vector<compare::CardSample> Read(QSqlDatabase& db, const QString& where, const QStringList& codes);
};
