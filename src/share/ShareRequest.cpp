/*
 * Builds the HTTP requests of the Share service as plain values. Both sign-in steps are POSTs to a
 * path below the region's base URL, carrying a compact JSON object of the credentials and the
 * region's application identifier. The readings request is also a POST: its parameters go in a
 * hand-built, percent-encoded query, and its body is an empty JSON object. Each request carries
 * the same fixed header list.
 */
#include "ShareRequest.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <initializer_list>

namespace dorvelle {

namespace {

QList<std::pair<QByteArray, QByteArray>> standardHeaders() {
    // Accept-Encoding carries the media type, not a compression name: the service answers
    // uncompressed JSON to exactly this header set.
    return {
        {"Content-Type", "application/json"},
        {"Accept", "application/json"},
        {"Accept-Encoding", "application/json"},
        {"User-Agent", "Dexcom Share/3.0.2.11 CFNetwork/711.2.23 Darwin/14.0.0"},
    };
}

// The fields become string values of one QJsonObject. QJsonObject keeps its keys sorted, so the
// body's key order does not follow the order of the argument list.
QByteArray jsonBody(std::initializer_list<std::pair<const char*, QString>> fields) {
    QJsonObject object;
    for (const auto& [key, value] : fields) {
        object.insert(QLatin1String(key), value);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

ShareRequest post(QUrl url, QByteArray body) {
    ShareRequest request;
    request.method = "POST";
    request.url = std::move(url);
    request.headers = standardHeaders();
    request.body = std::move(body);
    return request;
}

} // namespace

// Adds the missing slash, so a base path of "/api" and the path
// "General/LoginPublisherAccountById" give "/api/General/LoginPublisherAccountById". The base path
// is taken fully encoded and set back in StrictMode, so any escapes already in it are kept.
QUrl shareServiceUrl(const QUrl& base, const QString& path) {
    QUrl url = base;
    QString basePath = base.path(QUrl::FullyEncoded);
    if (!basePath.endsWith(u'/')) {
        basePath += u'/';
    }
    url.setPath(basePath + path, QUrl::StrictMode);
    return url;
}

QByteArray encodeQueryComponent(const QString& text) {
    return QUrl::toPercentEncoding(text);
}

ShareRequest authenticateRequest(DexcomRegion region, const QString& accountName,
                                 const QString& password) {
    return post(shareServiceUrl(baseUrl(region), QLatin1String(authenticatePath)),
                jsonBody({{"accountName", accountName},
                          {"password", password},
                          {"applicationId", applicationId(region)}}));
}

ShareRequest loginRequest(DexcomRegion region, const QString& accountId, const QString& password) {
    return post(shareServiceUrl(baseUrl(region), QLatin1String(loginPath)),
                jsonBody({{"accountId", accountId},
                          {"password", password},
                          {"applicationId", applicationId(region)}}));
}

std::optional<ShareRequest> readingsRequest(DexcomRegion region, const QString& sessionId,
                                            qint64 minutes, qint64 maxCount) {
    // The session identifier is percent-encoded as a single component, and the two numbers are
    // decimal digits. Only the identifier can therefore bring in characters that StrictMode
    // refuses.
    QUrl url = shareServiceUrl(baseUrl(region), QLatin1String(readingsPath));
    const QByteArray query = "sessionId=" + encodeQueryComponent(sessionId) +
                             "&minutes=" + QByteArray::number(minutes) +
                             "&maxCount=" + QByteArray::number(maxCount);
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    // StrictMode marks the URL invalid instead of correcting it, and this check turns that into an
    // absent request.
    if (!url.isValid()) {
        return std::nullopt;
    }
    return post(std::move(url), QByteArrayLiteral("{}"));
}

} // namespace dorvelle
