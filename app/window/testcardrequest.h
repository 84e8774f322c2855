#pragma once
// What the operator asked of the dialog "Тестовая карта": the card's plan and what to do with it.

#include "cardplan.h"

struct TestCardRequest {
    enum class Action {
        Print,   // store the card's samples, then preview it (print, PDF) through the template
        Design,  // open the card's template in the report designer
    };
    testcard::CardPlan plan;
    Action action = Action::Print;
    bool operator==(const TestCardRequest&) const = default;
};
