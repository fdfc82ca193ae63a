#pragma once

// The clock and sleeper of the controllers behind the settings pictures: time stands at
// fixedNow(), and a signed-out controller never polls, so nothing waits.

#include "Clock.h"
#include "Sleeper.h"
#include "Surfaces.h"

#include <QCoroTask>

namespace dorvelle::screenshots {

class FixedClock final : public Clock {
public:
    Instant now() const override { return fixedNow(); }
};

class NeverSleeper final : public Sleeper {
public:
    MonotonicTime monotonicNow() const override { return {}; }
    QCoro::Task<bool> sleepUntil(MonotonicTime, CancelToken) override { co_return false; }
};

} // namespace dorvelle::screenshots
