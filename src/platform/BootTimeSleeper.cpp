#include "BootTimeSleeper.h"

#include <QCoroSignal>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <memory>
#include <sys/timerfd.h>
#include <unistd.h>

namespace dorvelle {

namespace {

// One armed timer. finished(true) when the deadline is reached, finished(false) on cancel;
// always emitted from the event loop, never from inside the caller's cancel().
class BootTimer final : public QObject {
    Q_OBJECT
public:
    explicit BootTimer(MonotonicTime deadline) {
        _fd = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
        if (_fd < 0) {
            return;
        }
        itimerspec timerValue{};
        const auto ns = std::max<std::int64_t>(deadline.count(), 1);
        timerValue.it_value.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
        timerValue.it_value.tv_nsec = static_cast<long>(ns % 1'000'000'000);
        if (::timerfd_settime(_fd, TFD_TIMER_ABSTIME, &timerValue, nullptr) != 0) {
            ::close(_fd);
            _fd = -1;
            return;
        }
        _notifier = std::make_unique<QSocketNotifier>(_fd, QSocketNotifier::Read);
        connect(_notifier.get(), &QSocketNotifier::activated, this, [this] {
            std::uint64_t expirations = 0;
            const auto n = ::read(_fd, &expirations, sizeof expirations);
            if (n < 0 && errno == EAGAIN) {
                return; // spurious wake-up; the timer is still armed
            }
            finish(true);
        });
    }
    ~BootTimer() override {
        _notifier.reset();
        if (_fd >= 0) {
            ::close(_fd);
        }
    }
    BootTimer(const BootTimer&) = delete;
    BootTimer& operator=(const BootTimer&) = delete;

    bool armed() const { return _fd >= 0; }

    void finishLater(bool reached) {
        QMetaObject::invokeMethod(
            this, [this, reached] { finish(reached); }, Qt::QueuedConnection);
    }

Q_SIGNALS:
    void finished(bool reached);

private:
    void finish(bool reached) {
        if (_done) {
            return;
        }
        _done = true;
        if (_notifier) {
            _notifier->setEnabled(false);
        }
        Q_EMIT finished(reached);
    }

    int _fd = -1;
    bool _done = false;
    std::unique_ptr<QSocketNotifier> _notifier;
};

struct LaterDeleter {
    void operator()(QObject* object) const { object->deleteLater(); }
};

} // namespace

MonotonicTime BootTimeSleeper::monotonicNow() const {
    timespec ts{};
    ::clock_gettime(CLOCK_BOOTTIME, &ts);
    return std::chrono::seconds{ts.tv_sec} + std::chrono::nanoseconds{ts.tv_nsec};
}

QCoro::Task<bool> BootTimeSleeper::sleepUntil(MonotonicTime deadline, CancelToken cancel) {
    if (cancel.isCancelled()) {
        co_return false;
    }
    // The awaiting coroutine resumes inside the timer's own signal and may end there: delete
    // the timer (and its notifier) from the event loop, not from inside that emission.
    const std::unique_ptr<BootTimer, LaterDeleter> timer(new BootTimer(deadline));
    QPointer<BootTimer> guard = timer.get();
    const int callback = cancel.onCancel([guard] {
        if (guard) {
            guard->finishLater(false);
        }
    });
    if (!timer->armed()) {
        // No timerfd (out of descriptors): fall back to an ordinary timer, which may run late
        // across a suspend but never leaves the poll loop asleep for good.
        const auto remaining =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - monotonicNow());
        QTimer::singleShot(std::max(remaining, std::chrono::milliseconds{0}), timer.get(),
                           [t = timer.get()] { t->finishLater(true); });
    }
    const bool reached = co_await qCoro(timer.get(), &BootTimer::finished);
    cancel.removeCallback(callback);
    co_return reached;
}

} // namespace dorvelle

#include "BootTimeSleeper.moc"
