#pragma once
// A card plan as the samples it prints: the base first, then each parameter's values in the order
// the plan lists them (module width, level, content, damage, row height, quiet zone).
//
// Each sample is named by the linear code printed beside it: "TK", the card's creation time to the
// second (yyMMddHHmmss) and the sample's number on the card, 01 to 99, e.g. "TK26121415301203".
// Two cards made in different seconds never share a name, and a Code 128 of these digits stays
// short. A value that prints the same as the base or as an earlier sample (a module width that
// snaps to the same dots, a level equal to the base's) gives no second sample.

#include "cardplan.h"
#include "cardsample.h"

#include <QDateTime>
#include <QString>

#include <vector>

namespace testcard {

inline constexpr int kMaxSamples = 99;

// "ТК-20261214-153012": the card's name, as the store and the comparison show it.
QString CardName(const QDateTime& created);
// "TK26121415301203" for sample 3.
QString SampleCode(const QDateTime& created, int number);

// Throws std::invalid_argument for a value outside the plan's limits (cardplan.h) or a card of more
// than kMaxSamples samples, with a sentence for the operator.
std::vector<compare::CardSample> PlanSamples(const CardPlan& plan, const QDateTime& created);

}  // namespace testcard
