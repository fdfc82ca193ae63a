#pragma once

#include "DexcomRegion.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>

namespace dorvelle {

// One fully built call to the Share service, ready for any HTTP stack.
struct ShareRequest {
    QByteArray method;
    QUrl url;
    // In sending order.
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Time allowed for the whole request.
    int timeoutSeconds = 30;

    bool operator==(const ShareRequest&) const = default;
};

// The paths below the region's base URL.
inline constexpr char authenticatePath[] = "General/AuthenticatePublisherAccount";
inline constexpr char loginPath[] = "General/LoginPublisherAccountById";
inline constexpr char readingsPath[] = "Publisher/ReadPublisherLatestGlucoseValues";

// Step 1 of a sign-in: trades the account name and password for the account identifier.
ShareRequest authenticateRequest(DexcomRegion region, const QString& accountName,
                                 const QString& password);

// Step 2 of a sign-in: trades the account identifier and password for a session identifier.
ShareRequest loginRequest(DexcomRegion region, const QString& accountId, const QString& password);

// The newest readings of the last `minutes`, at most `maxCount`. Absent when no valid URL can be
// formed from the session identifier.
std::optional<ShareRequest> readingsRequest(DexcomRegion region, const QString& sessionId,
                                            qint64 minutes, qint64 maxCount);

// The service URL of `path` below the base URL; `path` is appended as further path components.
QUrl shareServiceUrl(const QUrl& base, const QString& path);

// Percent-encodes one query component: everything but the unreserved characters, so that "+",
// "&", "=" and "#" inside a value can never be read as delimiters or a space.
QByteArray encodeQueryComponent(const QString& text);

} // namespace dorvelle
