/*
 * Test doubles for the client's two injected dependencies: a transport that logs and answers
 * requests from per-path scripts, and a waiter that logs the delays it is asked for. Both can hold
 * a call open behind a shared CancelSource gate. The hold is a one-hour timerWaiter wait that ends
 * when the gate is cancelled, either by release() or by the caller's token forwarded through
 * onCancel.
 */
#pragma once

#include "HttpTransport.h"
#include "Waiter.h"

#include <QHash>
#include <QList>
#include <QString>

#include <chrono>
#include <memory>
#include <utility>

namespace dorvelle::testing {

// An in-memory Share service: records every request and answers from per-path scripts, with a
// working sign-in and an empty readings list when nothing is scripted. With hold set, every
// request waits until release() or its own cancellation, so tests can interleave operations.
class FakeHttpTransport : public HttpTransport {
public:
    // Requests are matched by the last two segments of their URL path, so the base URL does not
    // matter.
    static inline const QString authenticate =
        QStringLiteral("General/AuthenticatePublisherAccount");
    static inline const QString login = QStringLiteral("General/LoginPublisherAccountById");
    static inline const QString readings =
        QStringLiteral("Publisher/ReadPublisherLatestGlucoseValues");

    QList<HttpRequest> requests;
    bool hold = false;

    // Appends the result the given number of times; each matching request takes one from the
    // front.
    void script(const QString& path, HttpResult result, int times = 1) {
        for (int i = 0; i < times; ++i) {
            _scripts[path].append(result);
        }
    }

    // Lets every held request go on.
    void release() {
        // The gates are taken out before being cancelled, so heldCount() reads 0 even before the
        // held posts resume.
        for (const auto& gate : std::exchange(_gates, {})) {
            gate->cancel();
        }
    }
    qsizetype heldCount() const { return _gates.size(); }

    qsizetype count(const QString& path) const {
        qsizetype n = 0;
        for (const auto& request : requests) {
            n += request.url.path().endsWith(path) ? 1 : 0;
        }
        return n;
    }
    QList<QString> paths() const {
        QList<QString> result;
        for (const auto& request : requests) {
            const QString path = request.url.path();
            result.append(path.section(QLatin1Char('/'), -2));
        }
        return result;
    }

    QCoro::Task<HttpResult> post(HttpRequest request, CancelToken cancel) override {
        if (cancel.isCancelled()) {
            co_return HttpTransferError{HttpTransferTexts::cancelled};
        }
        requests.append(request);
        if (hold) {
            auto gate = std::make_shared<CancelSource>();
            _gates.append(gate);
            // The caller's cancellation also opens the gate. The callback is removed afterwards,
            // so the token no longer refers to this finished request.
            const int id = cancel.onCancel([gate] { gate->cancel(); });
            const Waiter wait = timerWaiter();
            const CancelToken released = gate->token();
            co_await wait(std::chrono::hours(1), released);
            cancel.removeCallback(id);
            _gates.removeOne(gate);
            // A release and a cancellation both open the gate; only the caller's token tells them
            // apart.
            if (cancel.isCancelled()) {
                co_return HttpTransferError{HttpTransferTexts::cancelled};
            }
        }
        const QString path = request.url.path().section(QLatin1Char('/'), -2);
        auto& queue = _scripts[path];
        if (!queue.isEmpty()) {
            co_return queue.takeFirst();
        }
        if (path == authenticate) {
            co_return HttpResponse{200, QByteArray("\"account-1\"")};
        }
        if (path == login) {
            // Each default login hands out the next number: session-1, then session-2.
            co_return HttpResponse{200, QByteArray("\"session-") + QByteArray::number(++_sessions) +
                                            '"'};
        }
        co_return HttpResponse{200, QByteArray("[]")};
    }

private:
    QHash<QString, QList<HttpResult>> _scripts;
    QList<std::shared_ptr<CancelSource>> _gates;
    int _sessions = 0;
};

// Records each wait; returns at once unless held, then waits until release() or cancellation.
struct RecordingWaiter {
    struct State {
        QList<std::chrono::nanoseconds> waits;
        QList<bool> cutShort;
        bool hold = false;
        std::shared_ptr<CancelSource> gate;
    };
    std::shared_ptr<State> state = std::make_shared<State>();

    Waiter waiter() const {
        // Captures the shared state rather than this, so the function stays valid after the
        // RecordingWaiter is copied or destroyed.
        return [state = state](std::chrono::nanoseconds d, CancelToken cancel) {
            return wait(state, d, std::move(cancel));
        };
    }
    void release() const {
        if (state->gate) {
            state->gate->cancel();
        }
    }

private:
    static QCoro::Task<void> wait(std::shared_ptr<State> state, std::chrono::nanoseconds d,
                                  CancelToken cancel) {
        state->waits.append(d);
        if (state->hold) {
            // Only the latest held wait's gate is kept, so release() opens that one.
            state->gate = std::make_shared<CancelSource>();
            const auto gate = state->gate;
            const int id = cancel.onCancel([gate] { gate->cancel(); });
            const Waiter wait = timerWaiter();
            const CancelToken released = gate->token();
            co_await wait(std::chrono::hours(1), released);
            cancel.removeCallback(id);
        }
        // True only when the caller's token was cancelled by the end of the wait, not on a release
        // or an unheld wait.
        state->cutShort.append(cancel.isCancelled());
    }
};

} // namespace dorvelle::testing
