#pragma once

#include "HttpTransport.h"
#include "Waiter.h"

#include <chrono>
#include <memory>

namespace dorvelle {

struct HttpTransportLimits {
    // The whole exchange, from sending to the last byte of the answer.
    std::chrono::milliseconds exchangeTimeout{std::chrono::seconds(60)};
    qint64 maxResponseBytes = 8 * 1024 * 1024;

    bool operator==(const HttpTransportLimits&) const = default;
};

// HttpTransport on libcurl, driven from the calling thread's Qt event loop (curl's multi
// interface with socket notifiers and a timer), one multi handle for the transport's life.
//
// libcurl because it hands over the answer in small pieces as they arrive: an answer that grows
// past maxResponseBytes is dropped at that point, so memory stays within the limit whatever the
// server sends (Qt's network stack buffers unbounded amounts of a fast answer before the first
// readyRead). Every exchange goes over a connection of its own that is never reused, so a
// connection that breaks is never answered by sending the request again: one call is one
// request on the wire, which matters for a password post that counts towards a lockout.
//
// Never follows redirects (a 3xx is returned as the answer), always verifies certificates and
// host names, uses no proxy, never waits for connectivity, gives up after a silence of the
// request's transferTimeout and on exchanges longer than exchangeTimeout. When owned by a
// shared_ptr it keeps itself alive until every exchange has ended; otherwise it must outlive
// them.
class CurlHttpTransport : public HttpTransport,
                          public std::enable_shared_from_this<CurlHttpTransport> {
public:
    // deadlineWaiter runs the exchange time-out; tests inject one that does not sleep.
    explicit CurlHttpTransport(HttpTransportLimits limits = {},
                               Waiter deadlineWaiter = timerWaiter());
    ~CurlHttpTransport() override;
    CurlHttpTransport(const CurlHttpTransport&) = delete;
    CurlHttpTransport& operator=(const CurlHttpTransport&) = delete;

    QCoro::Task<HttpResult> post(HttpRequest request, CancelToken cancel) override;

    class Driver;
    struct DriverDeleter {
        void operator()(Driver* driver) const;
    };

private:
    const HttpTransportLimits _limits;
    const Waiter _deadlineWaiter;
    // Deleted on the next turn of the event loop: the last exchange may release the transport
    // from inside the driver's own event delivery.
    std::unique_ptr<Driver, DriverDeleter> _driver;
};

} // namespace dorvelle
