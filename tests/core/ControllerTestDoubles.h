#pragma once

// Hand-driven time and a scripted Share account for controller tests.

#include "Clock.h"
#include "DexcomError.h"
#include "InMemoryNotificationCenter.h"
#include "ShareClient.h"
#include "Sleeper.h"

#include <QCoreApplication>
#include <QList>
#include <QMetaObject>

#include <algorithm>
#include <coroutine>
#include <deque>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace dorvelle::testing {

// Lets every queued resumption run. Enough rounds for a chain of a few hops.
inline void settle() {
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
    }
}

// Wall clock and sleep-counting clock that move only when the test says so. Sleepers resume on
// the event loop after advance() or a cancel, never inside either call.
class FakeTime final : public Clock, public Sleeper {
public:
    explicit FakeTime(Instant start)
        : _wall(start) {}

    Instant now() const override { return _wall; }
    MonotonicTime monotonicNow() const override { return _mono; }

    QCoro::Task<bool> sleepUntil(MonotonicTime deadline, CancelToken cancel) override {
        requestedWaits.append(std::chrono::duration<double>(deadline - _mono).count());
        if (cancel.isCancelled()) {
            co_return false;
        }
        auto wait = std::make_shared<Wait>();
        wait->deadline = deadline;
        _waits.push_back(wait);
        const int id = cancel.onCancel([wait] { Wait::finish(wait, false); });
        if (deadline <= _mono) {
            Wait::finish(wait, true);
        }
        const bool reached = co_await Awaiter{wait.get()};
        cancel.removeCallback(id);
        co_return reached;
    }

    void advance(double seconds) {
        const auto step = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::duration<double>(seconds));
        _wall += step;
        _mono += step;
        for (const auto& wait : _waits) {
            if (wait->deadline <= _mono) {
                Wait::finish(wait, true);
            }
        }
        std::erase_if(_waits, [](const auto& w) { return w->finished; });
    }

    // Sleeps neither reached nor cancelled.
    int pendingSleeps() const {
        return static_cast<int>(std::count_if(_waits.cbegin(), _waits.cend(),
                                              [](const auto& w) { return !w->finished; }));
    }

    // Length of every requested sleep in seconds, in order.
    QList<double> requestedWaits;

private:
    struct Wait {
        MonotonicTime deadline{};
        std::coroutine_handle<> handle;
        bool finished = false;
        bool reached = false;

        static void finish(const std::shared_ptr<Wait>& wait, bool result) {
            if (wait->finished) {
                return;
            }
            wait->finished = true;
            wait->reached = result;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [wait] {
                    if (wait->handle) {
                        std::exchange(wait->handle, {}).resume();
                    }
                },
                Qt::QueuedConnection);
        }
    };
    // Holds a plain pointer: the frame keeps the Wait alive through `wait` in sleepUntil, and a
    // trivially destructible awaiter sidesteps compilers that destroy co_await operands twice.
    struct Awaiter {
        Wait* wait;
        bool await_ready() const { return false; }
        void await_suspend(std::coroutine_handle<> h) { wait->handle = h; }
        bool await_resume() const { return wait->reached; }
    };

    Instant _wall;
    MonotonicTime _mono{std::chrono::hours{1}};
    std::vector<std::shared_ptr<Wait>> _waits;
};

// A point where a scripted answer waits until the test lets it go.
class Gate {
public:
    auto wait() {
        struct Awaiter {
            Gate& gate;
            bool await_ready() const { return gate._open; }
            void await_suspend(std::coroutine_handle<> h) { gate._waiters.push_back(h); }
            void await_resume() const {}
        };
        return Awaiter{*this};
    }
    void release() {
        _open = true;
        for (auto h : std::exchange(_waiters, {})) {
            h.resume();
        }
    }
    bool hasWaiters() const { return !_waiters.empty(); }

private:
    bool _open = false;
    std::vector<std::coroutine_handle<>> _waiters;
};

// One Share account whose answers the test lines up in advance. With no answer queued, a fetch
// returns `fallback`.
class ScriptedShareClient final : public ShareClient {
public:
    using Result = std::variant<QList<GlucoseReading>, DexcomError>;
    struct Answer {
        Result result;
        std::shared_ptr<Gate> gate; // held until released when set
    };

    QCoro::Task<void> authenticate(bool retrying, CancelToken = {}) override {
        authenticateRetrying.append(retrying);
        if (authenticationGate) {
            co_await authenticationGate->wait();
        }
        if (authenticationError) {
            throw *authenticationError;
        }
    }

    QCoro::Task<QList<GlucoseReading>> latestReadings(int minutes, int maxCount,
                                                      CancelToken = {}) override {
        requests.append({minutes, maxCount});
        Answer answer{fallback, nullptr};
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        if (answer.gate) {
            co_await answer.gate->wait();
        }
        if (const auto* error = std::get_if<DexcomError>(&answer.result)) {
            throw *error;
        }
        co_return std::get<QList<GlucoseReading>>(answer.result);
    }

    // Queues an answer; returns its gate when held.
    std::shared_ptr<Gate> queue(Result result, bool held = false) {
        auto gate = held ? std::make_shared<Gate>() : nullptr;
        answers.push_back({std::move(result), gate});
        return gate;
    }

    std::deque<Answer> answers;
    Result fallback = QList<GlucoseReading>{};
    std::optional<DexcomError> authenticationError;
    std::shared_ptr<Gate> authenticationGate;
    QList<std::pair<int, int>> requests;
    QList<bool> authenticateRetrying;
};

// An in-memory notification center whose permission request, status read and posts can be held
// open, so that a test can act while the controller waits on them.
class HeldNotificationCenter final : public NotificationCenter {
public:
    explicit HeldNotificationCenter(AuthorizationStatus status)
        : inner(status) {}

    void setDelegate(const NotificationCenterDelegate* delegate) override {
        inner.setDelegate(delegate);
    }
    QCoro::Task<AuthorizationStatus> authorizationStatus() override {
        if (statusGate) {
            const std::shared_ptr<Gate> gate = statusGate;
            co_await gate->wait();
        }
        co_return co_await inner.authorizationStatus();
    }
    QCoro::Task<bool> requestAuthorization(AuthorizationOptions options) override {
        if (requestGate) {
            const std::shared_ptr<Gate> gate = requestGate;
            co_await gate->wait();
        }
        co_return co_await inner.requestAuthorization(options);
    }
    QCoro::Task<PostOutcome> add(const NotificationRequest& request) override {
        const NotificationRequest copy = request;
        if (postGate) {
            const std::shared_ptr<Gate> gate = postGate;
            co_await gate->wait();
        }
        co_return co_await inner.add(copy);
    }

    InMemoryNotificationCenter inner;
    std::shared_ptr<Gate> requestGate;
    std::shared_ptr<Gate> statusGate;
    // Holds posts until released, as a server that is slow to answer.
    std::shared_ptr<Gate> postGate;
};

} // namespace dorvelle::testing
