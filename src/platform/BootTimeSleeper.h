#pragma once

#include "Sleeper.h"

namespace dorvelle {

// Sleeps on CLOCK_BOOTTIME, which keeps counting while the machine is suspended. Each wait arms
// its own timerfd and watches it with a QSocketNotifier, so it costs nothing while idle and
// fires on the thread's event loop (the first loop iteration after resume, when the deadline
// passed during suspend).
class BootTimeSleeper final : public Sleeper {
public:
    MonotonicTime monotonicNow() const override;
    QCoro::Task<bool> sleepUntil(MonotonicTime deadline, CancelToken cancel) override;
};

} // namespace dorvelle
