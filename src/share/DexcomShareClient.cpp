#include "DexcomShareClient.h"

#include "DexcomShareParsing.h"
#include "ShareRequest.h"

#include <coroutine>
#include <exception>
#include <span>
#include <utility>
#include <vector>

namespace dorvelle {

namespace {

// A one-shot event that any number of coroutines can wait for; each waiter may give up when
// its own token is cancelled without disturbing the others.
class Latch {
public:
    bool isSet() const { return _set; }

    void set() {
        _set = true;
        // A resumed waiter may start waiting on something else: detach the list first.
        auto waiters = std::exchange(_waiters, {});
        for (auto& [id, handle] : waiters) {
            handle.resume();
        }
    }

    // co_await latch.wait(token) → true when the latch was set, false when the token gave up.
    class Awaiter {
    public:
        Awaiter(Latch& latch, CancelToken cancel)
            : _latch(latch)
            , _cancel(std::move(cancel)) {}

        bool await_ready() const noexcept { return _latch._set || _cancel.isCancelled(); }

        void await_suspend(std::coroutine_handle<> handle) {
            _id = _latch._nextId++;
            _latch._waiters.emplace_back(_id, handle);
            _cancelId = _cancel.onCancel([this, handle] {
                if (_latch.remove(_id)) {
                    handle.resume();
                }
            });
        }

        bool await_resume() {
            if (_cancelId != 0) {
                _cancel.removeCallback(_cancelId);
            }
            return _latch._set;
        }

    private:
        Latch& _latch;
        CancelToken _cancel;
        int _id = 0;
        int _cancelId = 0;
    };

    Awaiter wait(CancelToken cancel) { return Awaiter(*this, std::move(cancel)); }

private:
    bool remove(int id) {
        for (auto it = _waiters.begin(); it != _waiters.end(); ++it) {
            if (it->first == id) {
                _waiters.erase(it);
                return true;
            }
        }
        return false;
    }

    bool _set = false;
    int _nextId = 1;
    std::vector<std::pair<int, std::coroutine_handle<>>> _waiters;
};

bool isRetryable(const DexcomError& error) {
    switch (error.kind) {
    case DexcomError::Kind::server:
    case DexcomError::Kind::network:
    case DexcomError::Kind::decoding:
    case DexcomError::Kind::silentAuthFailure:
    case DexcomError::Kind::sessionExpired:
        return true;
    case DexcomError::Kind::invalidCredentials:
    case DexcomError::Kind::accountNotFound:
    case DexcomError::Kind::rateLimited:
    case DexcomError::Kind::notAuthenticated:
        return false;
    }
    return false;
}

} // namespace

// One sign-in in progress, shared by its starter and every caller that joined it.
struct DexcomShareClient::SignInTask {
    CancelSource cancel;
    Latch done;
    std::exception_ptr error; // empty on success
};

std::shared_ptr<DexcomShareClient>
DexcomShareClient::create(DexcomRegion region, QString accountName, QString password,
                          std::shared_ptr<HttpTransport> transport, Waiter waiter) {
    return std::make_shared<DexcomShareClient>(Private{}, region, std::move(accountName),
                                               std::move(password), std::move(transport),
                                               std::move(waiter));
}

DexcomShareClient::DexcomShareClient(Private, DexcomRegion region, QString accountName,
                                     QString password, std::shared_ptr<HttpTransport> transport,
                                     Waiter waiter)
    : _region(region)
    , _accountName(std::move(accountName))
    , _password(std::move(password))
    , _transport(std::move(transport))
    , _waiter(std::move(waiter)) {}

DexcomShareClient::~DexcomShareClient() = default;

QCoro::Task<void> DexcomShareClient::authenticate(bool retrying, CancelToken cancel) {
    const auto self = shared_from_this();
    if (const auto running = _authTask) {
        const bool finished = co_await running->done.wait(cancel);
        if (!finished) {
            throw OperationCancelled();
        }
        if (running->error) {
            std::rethrow_exception(running->error);
        }
        co_return;
    }

    const auto task = std::make_shared<SignInTask>();
    _authTask = task;
    // Linked before the task starts, so a caller that is already cancelled sends nothing.
    const int cancelId = cancel.onCancel([task] { task->cancel.cancel(); });
    // Runs detached: it finishes even if every caller stops waiting.
    runSignIn(task, retrying);
    // The starter waits for the outcome even when cancelled: the task ends soon after with the
    // error of its last attempt.
    const CancelToken never;
    co_await task->done.wait(never);
    if (cancelId != 0) {
        cancel.removeCallback(cancelId);
    }
    if (task->error) {
        std::rethrow_exception(task->error);
    }
}

QCoro::Task<void> DexcomShareClient::runSignIn(std::shared_ptr<SignInTask> task, bool retrying) {
    const auto self = shared_from_this();
    const std::span<const std::chrono::nanoseconds> delays =
        retrying ? std::span<const std::chrono::nanoseconds>(retryDelays)
                 : std::span<const std::chrono::nanoseconds>();
    const CancelToken cancel = task->cancel.token();
    std::size_t attempt = 0;
    for (;;) {
        bool retry = false;
        try {
            co_await signInOnce(cancel);
            task->error = nullptr;
        } catch (const DexcomError& e) {
            task->error = std::current_exception();
            retry = isRetryable(e) && attempt < delays.size() && !task->cancel.isCancelled();
        } catch (...) {
            task->error = std::current_exception();
        }
        if (!retry) {
            break;
        }
        const std::chrono::nanoseconds delay = delays[attempt];
        try {
            co_await _waiter(delay, cancel);
        } catch (...) {
            // A wait that breaks off is a wait cut short: the callers must still get an outcome.
        }
        ++attempt;
    }
    if (_authTask == task) {
        _authTask.reset();
    }
    task->done.set();
}

QCoro::Task<void> DexcomShareClient::signInOnce(CancelToken cancel) {
    // Arguments are built as locals first: GCC 12 mishandles temporaries inside a co_await
    // expression (it destroys them twice).
    ShareRequest authenticate = authenticateRequest(_region, _accountName, _password);
    const QString accountId = co_await identifierRequest(std::move(authenticate), cancel);
    ShareRequest login = loginRequest(_region, accountId, _password);
    const QString session = co_await identifierRequest(std::move(login), cancel);
    _sessionId = session;
}

QCoro::Task<QString> DexcomShareClient::identifierRequest(ShareRequest request,
                                                          CancelToken cancel) {
    const QByteArray body = co_await send(std::move(request), std::move(cancel));
    auto identifier = DexcomShareParsing::parseIdentifier(body);
    if (!identifier) {
        throw DexcomError::silentAuthFailure();
    }
    co_return *identifier;
}

QCoro::Task<QList<GlucoseReading>> DexcomShareClient::latestReadings(int minutes, int maxCount,
                                                                     CancelToken cancel) {
    const auto self = shared_from_this();
    if (!_sessionId) {
        co_await authenticate(false, cancel);
    }
    try {
        co_return co_await readLatest(minutes, maxCount, cancel);
    } catch (const DexcomError& e) {
        if (e.kind != DexcomError::Kind::sessionExpired) {
            throw;
        }
    }
    // Renew once; a second expiry right after a fresh sign-in goes to the caller.
    _sessionId.reset();
    co_await authenticate(false, cancel);
    co_return co_await readLatest(minutes, maxCount, cancel);
}

QCoro::Task<QList<GlucoseReading>> DexcomShareClient::readLatest(int minutes, int maxCount,
                                                                 CancelToken cancel) {
    if (!_sessionId) {
        throw DexcomError::notAuthenticated();
    }
    auto request = readingsRequest(_region, *_sessionId, minutes, maxCount);
    if (!request) {
        throw DexcomError::network(QStringLiteral("could not form readings URL"));
    }
    const QByteArray body = co_await send(std::move(*request), std::move(cancel));
    co_return DexcomShareParsing::parseReadings(body);
}

QCoro::Task<QByteArray> DexcomShareClient::send(ShareRequest request, CancelToken cancel) {
    // Hold the transport too: it must outlive the exchange even if the client is replaced.
    const auto transport = _transport;
    HttpResult result;
    try {
        HttpRequest httpRequest{request.url, request.headers, request.body,
                                std::chrono::seconds(request.timeoutSeconds)};
        result = co_await transport->post(std::move(httpRequest), std::move(cancel));
    } catch (const DexcomError&) {
        throw;
    } catch (const std::exception& e) {
        throw DexcomError::network(QString::fromLocal8Bit(e.what()));
    }
    if (const auto* failure = std::get_if<HttpTransferError>(&result)) {
        throw DexcomError::network(failure->text);
    }
    auto& response = std::get<HttpResponse>(result);
    if (response.status != 200) {
        throw DexcomShareParsing::classifyFailure(response.status, response.body);
    }
    co_return std::move(response.body);
}

} // namespace dorvelle
