/*
 * Runs one detached retry coroutine, started in the constructor only when the controller's stored
 * credentials are unreadable. The coroutine sleeps through the waits table and calls
 * retryStoredCredentials after each wait. _stop ends it for good, while _wakeUp only cuts the
 * current wait short.
 */
#include "StoredCredentialsRetry.h"

#include "GlucoseController.h"

#include <algorithm>

namespace dorvelle {

StoredCredentialsRetry::StoredCredentialsRetry(GlucoseController& controller,
                                               std::shared_ptr<Sleeper> sleeper, QObject* parent)
    : QObject(parent)
    , _controller(&controller)
    , _sleeper(std::move(sleeper)) {
    if (controller.storedCredentialsUnreadable()) {
        // Detached: ends when its token is cancelled or there is nothing left to retry.
        retryLoop(_stop.token());
    }
}

StoredCredentialsRetry::~StoredCredentialsRetry() {
    _stop.cancel();
    // The wait in progress is also cut short, so the suspended coroutine resumes and sees _stop
    // cancelled.
    if (_wakeUp) {
        _wakeUp->cancel();
    }
}

void StoredCredentialsRetry::keychainServiceAppeared() {
    if (_wakeUp) {
        _wakeUp->cancel();
    }
}

QCoro::Task<void> StoredCredentialsRetry::retryLoop(CancelToken stop) {
    const QPointer<StoredCredentialsRetry> self = this;
    // The sleeper must outlive a wait even when this object goes away during it.
    const std::shared_ptr<Sleeper> sleeper = _sleeper;
    std::size_t attempt = 0;
    while (!stop.isCancelled() && _controller && _controller->storedCredentialsUnreadable() &&
           !_controller->hasClient()) {
        _wakeUp.emplace();
        const CancelToken wakeUp = _wakeUp->token();
        const MonotonicTime deadline = sleeper->monotonicNow() + waits[attempt];
        co_await sleeper->sleepUntil(deadline, wakeUp);
        // This object may have been destroyed during the wait, and its members must not be touched
        // then.
        if (stop.isCancelled() || !self) {
            co_return;
        }
        _wakeUp.reset();
        // Waits run 5, 15, 30, 60, 120 and 300 s, then stay at 300. A keychain wake-up also
        // advances the step.
        attempt = std::min(attempt + 1, waits.size() - 1);
        if (_controller) {
            _controller->retryStoredCredentials();
        }
    }
}

} // namespace dorvelle
