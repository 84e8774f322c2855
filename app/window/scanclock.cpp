/*
 * Measures a scan from its first character to Finish, which also clears the state.
 */
#include "scanclock.h"

#include <chrono>

ScanClock::ScanClock(std::function<qint64()> now) : now_(std::move(now))
{
    if (!now_)
        now_ = [] {
            using namespace std::chrono;
            return static_cast<qint64>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
        };
}

void ScanClock::Reset()
{
    first_.reset();
    chars_ = 0;
}

void ScanClock::Character()
{
    // Later characters leave the start alone: characters at 100, 120 and 150 and Finish at 180
    // give 80 ms and 3.
    if (!first_) first_ = now_();
    ++chars_;
}

std::optional<compare::ScanTiming> ScanClock::Finish()
{
    std::optional<compare::ScanTiming> timing;
    if (first_) timing = compare::ScanTiming{now_() - *first_, chars_};
    Reset();
    return timing;
}
