#pragma once
// Times the 2D field's scan: a keyboard-emulating scanner types its characters and then Enter,
// so the scan runs from the first character to the Enter.

#include "scan.h"

#include <QtGlobal>

#include <functional>
#include <optional>

class ScanClock {
public:
    // now: a monotonic clock in milliseconds; the default is the system's steady clock.
    explicit ScanClock(std::function<qint64()> now = {});

    // The field was entered or its scan was taken: the next character starts a new scan.
    void Reset();
    // A character arrived in the field.
    void Character();
    // Enter: the scan's time and characters, or none when no character arrived since Reset.
    // The clock is reset afterwards.
    std::optional<compare::ScanTiming> Finish();

private:
    std::function<qint64()> now_;
    std::optional<qint64> first_;
    int chars_ = 0;
};
