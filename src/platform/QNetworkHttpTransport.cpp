#include "QNetworkHttpTransport.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>

namespace dorvelle {

namespace {

enum class AbortReason { none, cancelled, timedOut, tooLarge };

// What the signal handlers of one exchange share with the coroutine that awaits it.
struct Exchange {
    QByteArray body;
    AbortReason abortReason = AbortReason::none;
};

void abortExchange(QNetworkReply* reply, Exchange& exchange, AbortReason reason) {
    if (reply->isFinished() || exchange.abortReason != AbortReason::none) {
        return;
    }
    exchange.abortReason = reason;
    reply->abort();
}

// Aborts the exchange when the waiter runs out, unless stop was cancelled first.
QCoro::Task<void> enforceDeadline(Waiter waiter, std::chrono::milliseconds timeout,
                                  CancelToken stop, QPointer<QNetworkReply> reply,
                                  std::shared_ptr<Exchange> exchange) {
    co_await waiter(timeout, stop);
    if (!stop.isCancelled() && reply) {
        abortExchange(reply.data(), *exchange, AbortReason::timedOut);
    }
}

// Errors below 100 are the connection's own (refused, closed, time-out, TLS, …); the others
// stand for an HTTP status, and the status with its body is the answer.
bool isConnectionError(QNetworkReply::NetworkError error) {
    return error != QNetworkReply::NoError && static_cast<int>(error) < 100;
}

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

} // namespace

QNetworkHttpTransport::QNetworkHttpTransport(HttpTransportLimits limits, Waiter deadlineWaiter)
    : _limits(limits)
    , _deadlineWaiter(std::move(deadlineWaiter))
    , _manager(std::make_unique<QNetworkAccessManager>()) {
    // Leaves the answer of a redirect to the caller; never sends credentials to another URL.
    _manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

QNetworkHttpTransport::~QNetworkHttpTransport() {
    // The last exchange may release the transport from inside its reply's signals; the manager
    // deletes its replies, so it must not go away before that emission is over.
    _manager.release()->deleteLater();
}

QCoro::Task<HttpResult> QNetworkHttpTransport::post(HttpRequest request, CancelToken cancel) {
    if (cancel.isCancelled()) {
        co_return HttpTransferError{HttpTransferTexts::cancelled};
    }
    // The manager owns its replies: it must not go away while this one is under way.
    const auto keepAlive = weak_from_this().lock();

    QNetworkRequest networkRequest(request.url);
    for (const auto& [name, value] : request.headers) {
        networkRequest.setRawHeader(name, value);
    }
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::ManualRedirectPolicy);
    if (request.url.scheme() == QLatin1String("https")) {
        // The default already verifies the peer; say so, so no later default can loosen it.
        QSslConfiguration tls = networkRequest.sslConfiguration();
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        networkRequest.setSslConfiguration(tls);
    }
    networkRequest.setTransferTimeout(static_cast<int>(request.transferTimeout.count()));

    const std::unique_ptr<QNetworkReply, DeleteLater> reply(
        _manager->post(networkRequest, request.body));
    QNetworkReply* const raw = reply.get();
    const auto exchange = std::make_shared<Exchange>();
    const qint64 maxBytes = _limits.maxResponseBytes;

    // Take the body as it arrives so an oversized answer is dropped before it is all in memory.
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, exchange, maxBytes] {
        if (exchange->abortReason != AbortReason::none) {
            return;
        }
        exchange->body += raw->readAll();
        if (exchange->body.size() > maxBytes) {
            exchange->body.clear();
            abortExchange(raw, *exchange, AbortReason::tooLarge);
        }
    });
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw,
                     [raw, exchange, maxBytes](qint64 received, qint64 total) {
                         if (received > maxBytes || total > maxBytes) {
                             exchange->body.clear();
                             abortExchange(raw, *exchange, AbortReason::tooLarge);
                         }
                     });
    const int cancelId = cancel.onCancel([reply = QPointer<QNetworkReply>(raw), exchange] {
        if (reply) {
            abortExchange(reply.data(), *exchange, AbortReason::cancelled);
        }
    });
    CancelSource deadlineStop;
    enforceDeadline(_deadlineWaiter, _limits.exchangeTimeout, deadlineStop.token(),
                    QPointer<QNetworkReply>(raw), exchange);

    co_await raw;

    deadlineStop.cancel();
    cancel.removeCallback(cancelId);
    QObject::disconnect(raw, nullptr, raw, nullptr);

    switch (exchange->abortReason) {
    case AbortReason::cancelled:
        co_return HttpTransferError{HttpTransferTexts::cancelled};
    case AbortReason::timedOut:
        co_return HttpTransferError{HttpTransferTexts::timedOut};
    case AbortReason::tooLarge:
        co_return HttpTransferError{HttpTransferTexts::tooLarge};
    case AbortReason::none:
        break;
    }

    if (raw->isOpen()) {
        exchange->body += raw->readAll();
    }
    if (exchange->body.size() > maxBytes) {
        co_return HttpTransferError{HttpTransferTexts::tooLarge};
    }
    const QNetworkReply::NetworkError error = raw->error();
    if (error == QNetworkReply::OperationCanceledError) {
        // Nobody here aborted it: the transfer (inactivity) time-out did, which Qt reports as a
        // cancellation.
        co_return HttpTransferError{HttpTransferTexts::timedOut};
    }
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (isConnectionError(error) || (!status.isValid() && error != QNetworkReply::NoError)) {
        co_return HttpTransferError{raw->errorString()};
    }
    if (!status.isValid()) {
        co_return HttpTransferError{HttpTransferTexts::notHttp};
    }
    // Qt takes a connection closed before the announced length for the end of the answer.
    const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && exchange->body.size() < length.toLongLong()) {
        co_return HttpTransferError{HttpTransferTexts::incomplete};
    }
    co_return HttpResponse{status.toInt(), std::move(exchange->body)};
}

} // namespace dorvelle
