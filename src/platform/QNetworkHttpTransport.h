#pragma once

#include "HttpTransport.h"
#include "Waiter.h"

#include <chrono>
#include <memory>

class QNetworkAccessManager;

namespace dorvelle {

struct HttpTransportLimits {
    // The whole exchange, from sending to the last byte of the answer.
    std::chrono::milliseconds exchangeTimeout{std::chrono::seconds(60)};
    qint64 maxResponseBytes = 8 * 1024 * 1024;

    bool operator==(const HttpTransportLimits&) const = default;
};

// HttpTransport on QNetworkAccessManager, one manager for the transport's whole life. Never
// follows redirects (a 3xx is returned as the answer), always verifies certificates, never
// waits for connectivity, and gives up on silent transfers, on exchanges that take too long
// and on answers too large to be a Share reply. When owned by a shared_ptr it keeps itself
// alive until every exchange has ended; otherwise it must outlive them.
class QNetworkHttpTransport : public HttpTransport,
                              public std::enable_shared_from_this<QNetworkHttpTransport> {
public:
    // deadlineWaiter runs the exchange time-out; tests inject one that does not sleep.
    explicit QNetworkHttpTransport(HttpTransportLimits limits = {},
                                   Waiter deadlineWaiter = timerWaiter());
    ~QNetworkHttpTransport() override;

    QCoro::Task<HttpResult> post(HttpRequest request, CancelToken cancel) override;

private:
    const HttpTransportLimits _limits;
    const Waiter _deadlineWaiter;
    std::unique_ptr<QNetworkAccessManager> _manager;
};

} // namespace dorvelle
