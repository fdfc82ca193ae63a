#pragma once

#include "CancelToken.h"

#include <QCoroTask>

#include <chrono>

namespace dorvelle {

// Time on a monotonic clock that keeps counting while the computer is suspended, so a wait of
// 30 s that spans an hour of sleep is over as soon as the machine is back.
using MonotonicTime = std::chrono::nanoseconds;

// Waits on that clock for the polling loop.
class Sleeper {
public:
    virtual ~Sleeper() = default;

    virtual MonotonicTime monotonicNow() const = 0;

    // Resumes the awaiting coroutine on the main thread once monotonicNow() has reached the
    // deadline (soon, when it already has) and yields true; when `cancel` fires first it
    // resumes soon after and yields false. It never resumes from inside cancel() itself, so a
    // caller that cancels is not re-entered by the loop it stops.
    virtual QCoro::Task<bool> sleepUntil(MonotonicTime deadline, CancelToken cancel) = 0;
};

} // namespace dorvelle
