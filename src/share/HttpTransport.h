#pragma once

#include "CancelToken.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <utility>
#include <variant>

namespace dorvelle {

// POST for the Share service; GET for plain documents such as the update feed.
enum class HttpMethod { post, get };

struct HttpRequest {
    QUrl url;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Longest silence allowed while the exchange is under way.
    std::chrono::milliseconds transferTimeout{std::chrono::seconds(30)};
    // A GET sends no body.
    HttpMethod method = HttpMethod::post;

    bool operator==(const HttpRequest&) const = default;
};

// Any answer the server gave, whatever its status (redirects are answers too, never followed).
struct HttpResponse {
    int status = 0;
    QByteArray body;

    bool operator==(const HttpResponse&) const = default;
};

// The exchange broke off before a complete answer arrived (no route, refused, time-out, TLS,
// cancelled, too large, cut short); text says why in the words of the HTTP stack.
struct HttpTransferError {
    QString text;

    bool operator==(const HttpTransferError&) const = default;
};

using HttpResult = std::variant<HttpResponse, HttpTransferError>;

// The texts of the failures that the transports produce themselves rather than the HTTP stack.
namespace HttpTransferTexts {
inline const QString cancelled = QStringLiteral("Operation canceled");
inline const QString tooLarge = QStringLiteral("response too large");
inline const QString timedOut = QStringLiteral("request timed out");
inline const QString notHttp = QStringLiteral("non-HTTP response");
inline const QString incomplete = QStringLiteral("incomplete response");
} // namespace HttpTransferTexts

// The HTTP stack as the Share client sees it: one request per call (a POST unless the request
// says GET), any number in flight. Cancelling the token ends the exchange at once with a
// transfer error; a token that is already cancelled sends nothing.
class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    virtual QCoro::Task<HttpResult> post(HttpRequest request, CancelToken cancel) = 0;
};

} // namespace dorvelle
