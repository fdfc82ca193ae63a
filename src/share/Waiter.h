#pragma once

#include "CancelToken.h"

#include <QCoroTask>

#include <chrono>
#include <functional>

namespace dorvelle {

// Suspends for a while; cancelling the token ends the wait early, without an error. Injected
// wherever the share layer waits, so tests can record the waits instead of sitting them out.
using Waiter = std::function<QCoro::Task<void>(std::chrono::nanoseconds, CancelToken)>;

// Waits on a QTimer of the calling thread's event loop.
Waiter timerWaiter();

} // namespace dorvelle
