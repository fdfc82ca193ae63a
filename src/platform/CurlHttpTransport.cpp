#include "CurlHttpTransport.h"

#include <curl/curl.h>

#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <coroutine>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

namespace dorvelle {

enum class CurlAbortReason { none, cancelled, timedOut, tooLarge };

namespace {

void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct SlistFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct EasyCleanup {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};

} // namespace

// One exchange: its easy handle, the answer as it arrives, and the coroutine waiting for it.
struct CurlExchange {
    std::unique_ptr<CURL, EasyCleanup> easy{curl_easy_init()};
    std::unique_ptr<curl_slist, SlistFree> headers;
    QByteArray body;
    qint64 maxBytes = 0;
    CurlAbortReason abortReason = CurlAbortReason::none;
    bool running = false;
    bool finished = false;
    HttpResult result;
    std::coroutine_handle<> waiter;
    char errorText[CURL_ERROR_SIZE] = {};

    // curl's write callback: keeps the answer only while it fits.
    static size_t write(char* data, size_t size, size_t count, void* self) {
        auto* exchange = static_cast<CurlExchange*>(self);
        const qint64 bytes = qint64(size * count);
        if (exchange->body.size() + bytes > exchange->maxBytes) {
            exchange->abortReason = CurlAbortReason::tooLarge;
            exchange->body = QByteArray();
            return 0; // ends the transfer with CURLE_WRITE_ERROR
        }
        exchange->body.append(data, bytes);
        return size * count;
    }
};

namespace {

struct ExchangeDone {
    CurlExchange& exchange;
    bool await_ready() const noexcept { return exchange.finished; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { exchange.waiter = handle; }
    void await_resume() const noexcept {}
};

// The failure text for a transfer that curl ended with `code`.
QString failureText(const CurlExchange& exchange, CURLcode code) {
    switch (exchange.abortReason) {
    case CurlAbortReason::cancelled:
        return HttpTransferTexts::cancelled;
    case CurlAbortReason::timedOut:
        return HttpTransferTexts::timedOut;
    case CurlAbortReason::tooLarge:
        return HttpTransferTexts::tooLarge;
    case CurlAbortReason::none:
        break;
    }
    switch (code) {
    case CURLE_FILESIZE_EXCEEDED:
        return HttpTransferTexts::tooLarge;
    case CURLE_OPERATION_TIMEDOUT:
        return HttpTransferTexts::timedOut;
    case CURLE_PARTIAL_FILE:
        return HttpTransferTexts::incomplete;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return HttpTransferTexts::notHttp;
    case CURLE_COULDNT_CONNECT: {
        // The system's words ("Connection refused") say more than curl's summary.
        long osError = 0;
        curl_easy_getinfo(exchange.easy.get(), CURLINFO_OS_ERRNO, &osError);
        if (osError != 0) {
            return QString::fromLocal8Bit(std::strerror(int(osError)));
        }
        break;
    }
    default:
        break;
    }
    if (exchange.errorText[0] != '\0') {
        return QString::fromUtf8(exchange.errorText);
    }
    return QString::fromUtf8(curl_easy_strerror(code));
}

} // namespace

// curl's multi handle on the Qt event loop: a socket notifier for each socket curl watches and
// a single-shot timer for curl's own time-outs.
class CurlHttpTransport::Driver : public QObject {
public:
    Driver() {
        initialiseCurlOnce();
        _multi = curl_multi_init();
        curl_multi_setopt(_multi, CURLMOPT_SOCKETFUNCTION, &Driver::onSocket);
        curl_multi_setopt(_multi, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(_multi, CURLMOPT_TIMERFUNCTION, &Driver::onTimer);
        curl_multi_setopt(_multi, CURLMOPT_TIMERDATA, this);
        _timer.setSingleShot(true);
        connect(&_timer, &QTimer::timeout, this, [this] { socketAction(CURL_SOCKET_TIMEOUT, 0); });
    }
    ~Driver() override {
        for (const auto& [easy, exchange] : _running) {
            curl_multi_remove_handle(_multi, easy);
        }
        curl_multi_cleanup(_multi);
    }

    void start(const std::shared_ptr<CurlExchange>& exchange) {
        exchange->running = true;
        _running.emplace(exchange->easy.get(), exchange);
        // Kicks curl's timer callback, which starts the transfer on the next turn of the loop.
        curl_multi_add_handle(_multi, exchange->easy.get());
    }

    // Ends a running exchange at once with its abort reason.
    void abort(const std::shared_ptr<CurlExchange>& exchange, CurlAbortReason reason) {
        if (!exchange->running) {
            return;
        }
        exchange->abortReason = reason;
        finish(*exchange, HttpTransferError{failureText(*exchange, CURLE_ABORTED_BY_CALLBACK)});
    }

private:
    struct Watch {
        std::unique_ptr<QSocketNotifier, void (*)(QSocketNotifier*)> read{nullptr, &retire};
        std::unique_ptr<QSocketNotifier, void (*)(QSocketNotifier*)> write{nullptr, &retire};
    };

    // A notifier may be retired from inside its own activation: disable it now, delete later.
    static void retire(QSocketNotifier* notifier) {
        notifier->setEnabled(false);
        notifier->deleteLater();
    }

    static int onSocket(CURL*, curl_socket_t socket, int what, void* self, void*) {
        static_cast<Driver*>(self)->watch(socket, what);
        return 0;
    }

    static int onTimer(CURLM*, long milliseconds, void* self) {
        auto* driver = static_cast<Driver*>(self);
        if (milliseconds < 0) {
            driver->_timer.stop();
        } else {
            driver->_timer.start(int(milliseconds));
        }
        return 0;
    }

    void watch(curl_socket_t socket, int what) {
        if (what == CURL_POLL_REMOVE) {
            _watches.erase(socket);
            return;
        }
        Watch& watch = _watches[socket];
        const bool wantRead = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
        const bool wantWrite = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
        if (wantRead && !watch.read) {
            watch.read.reset(new QSocketNotifier(socket, QSocketNotifier::Read));
            connect(watch.read.get(), &QSocketNotifier::activated, this,
                    [this, socket] { socketAction(socket, CURL_CSELECT_IN); });
        } else if (!wantRead) {
            watch.read.reset();
        }
        if (wantWrite && !watch.write) {
            watch.write.reset(new QSocketNotifier(socket, QSocketNotifier::Write));
            connect(watch.write.get(), &QSocketNotifier::activated, this,
                    [this, socket] { socketAction(socket, CURL_CSELECT_OUT); });
        } else if (!wantWrite) {
            watch.write.reset();
        }
    }

    void socketAction(curl_socket_t socket, int events) {
        int stillRunning = 0;
        curl_multi_socket_action(_multi, socket, events, &stillRunning);
        collectFinished();
    }

    void collectFinished() {
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(_multi, &queued)) {
            if (message->msg != CURLMSG_DONE) {
                continue;
            }
            const auto it = _running.find(message->easy_handle);
            if (it == _running.end()) {
                continue;
            }
            const std::shared_ptr<CurlExchange> exchange = it->second;
            const CURLcode code = message->data.result;
            if (code != CURLE_OK) {
                finish(*exchange, HttpTransferError{failureText(*exchange, code)});
                continue;
            }
            long status = 0;
            curl_easy_getinfo(exchange->easy.get(), CURLINFO_RESPONSE_CODE, &status);
            finish(*exchange, HttpResponse{int(status), std::move(exchange->body)});
        }
    }

    // Takes the exchange out of curl and resumes its coroutine on the next turn of the loop,
    // never from inside curl or from inside whoever cancelled it.
    void finish(CurlExchange& exchange, HttpResult result) {
        curl_multi_remove_handle(_multi, exchange.easy.get());
        const auto it = _running.find(exchange.easy.get());
        const std::shared_ptr<CurlExchange> keep = it->second;
        _running.erase(it);
        exchange.running = false;
        exchange.result = std::move(result);
        QMetaObject::invokeMethod(
            this,
            [keep] {
                keep->finished = true;
                if (const auto waiter = std::exchange(keep->waiter, {})) {
                    waiter.resume();
                }
            },
            Qt::QueuedConnection);
    }

    CURLM* _multi = nullptr;
    QTimer _timer;
    std::map<curl_socket_t, Watch> _watches;
    std::map<CURL*, std::shared_ptr<CurlExchange>> _running;
};

void CurlHttpTransport::DriverDeleter::operator()(Driver* driver) const {
    driver->deleteLater();
}

namespace {

// Aborts the exchange when the waiter runs out, unless stop was cancelled first.
QCoro::Task<void> enforceDeadline(Waiter waiter, std::chrono::milliseconds timeout,
                                  CancelToken stop, QPointer<CurlHttpTransport::Driver> driver,
                                  std::shared_ptr<CurlExchange> exchange) {
    co_await waiter(timeout, stop);
    if (!stop.isCancelled() && driver) {
        driver->abort(exchange, CurlAbortReason::timedOut);
    }
}

} // namespace

CurlHttpTransport::CurlHttpTransport(HttpTransportLimits limits, Waiter deadlineWaiter)
    : _limits(limits)
    , _deadlineWaiter(std::move(deadlineWaiter))
    , _driver(new Driver()) {}

CurlHttpTransport::~CurlHttpTransport() = default;

QCoro::Task<HttpResult> CurlHttpTransport::post(HttpRequest request, CancelToken cancel) {
    if (cancel.isCancelled()) {
        co_return HttpTransferError{HttpTransferTexts::cancelled};
    }
    // The driver must not go away while this exchange is under way.
    const auto keepAlive = weak_from_this().lock();
    const auto exchange = std::make_shared<CurlExchange>();
    CURL* const easy = exchange->easy.get();
    if (!easy) {
        co_return HttpTransferError{QStringLiteral("could not start a transfer")};
    }
    exchange->maxBytes = _limits.maxResponseBytes;

    const QByteArray url = request.url.toEncoded();
    curl_easy_setopt(easy, CURLOPT_URL, url.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // A fresh connection for every exchange, closed after it: curl sends a request again on its
    // own when a reused connection turns out dead, and a password post must go out only once.
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, exchange->errorText);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, exchange.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlExchange::write);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, exchange.get());
    // An answer announced as larger than the limit is refused before any of it is read.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(_limits.maxResponseBytes));

    const long silenceMs = long(request.transferTimeout.count());
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, silenceMs);
    // Less than one byte a second for that long: the transfer has gone silent.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, std::max(1L, (silenceMs + 999) / 1000));

    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request.headers) {
        headers = curl_slist_append(headers, (name + ": " + value).constData());
    }
    // No "Expect: 100-continue" round trip before the body.
    headers = curl_slist_append(headers, "Expect:");
    exchange->headers.reset(headers);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);

    if (request.method == HttpMethod::get) {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else {
        // The body is copied into curl, so the request does not depend on this frame's buffers.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, request.body.constData());
    }

    Driver* const driver = _driver.get();
    driver->start(exchange);
    const int cancelId = cancel.onCancel([driver = QPointer<Driver>(driver), exchange] {
        if (driver) {
            driver->abort(exchange, CurlAbortReason::cancelled);
        }
    });
    CancelSource deadlineStop;
    enforceDeadline(_deadlineWaiter, _limits.exchangeTimeout, deadlineStop.token(),
                    QPointer<Driver>(driver), exchange);

    co_await ExchangeDone{*exchange};

    deadlineStop.cancel();
    cancel.removeCallback(cancelId);
    co_return std::move(exchange->result);
}

} // namespace dorvelle
