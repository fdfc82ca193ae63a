#include "Waiter.h"

#include <QCoroTimer>
#include <QTimer>

namespace dorvelle {

namespace {

QCoro::Task<void> waitOnTimer(std::chrono::nanoseconds duration, CancelToken cancel) {
    if (cancel.isCancelled() || duration <= std::chrono::nanoseconds::zero()) {
        co_return;
    }
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    timer.start(std::chrono::ceil<std::chrono::milliseconds>(duration));
    // Restarting with no delay lets the timer fire on the next turn of the loop, so the wait
    // ends through the one path whether it ran out or was cut short.
    const int id = cancel.onCancel([&timer] { timer.start(0); });
    co_await timer;
    cancel.removeCallback(id);
}

} // namespace

Waiter timerWaiter() {
    return waitOnTimer;
}

} // namespace dorvelle
