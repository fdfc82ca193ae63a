/*
 * Maps each Share region to its wire name, application identifier and built-in service URL, and
 * decides where requests go. baseUrl reads DORVELLE_SHARE_URL on each call and passes it to
 * validateShareUrlOverride, which checks the URL's shape and scheme and uses isLoopbackHost to
 * allow plain http only to this machine. A rejected value makes baseUrl return an empty URL and
 * print a warning. shareUrlOverrideProblem runs the same check, so a front end can report the
 * problem before it sends anything.
 */
#include "DexcomRegion.h"

#include <QMutex>
#include <QMutexLocker>
#include <QtGlobal>

namespace dorvelle {

// Looks the text up through rawValue, so both directions stay in step; the comparison is
// case-sensitive, so "US" gives nothing.
std::optional<DexcomRegion> dexcomRegionFromRawValue(QStringView raw) {
    for (const DexcomRegion region : allDexcomRegions) {
        if (raw == rawValue(region)) {
            return region;
        }
    }
    return std::nullopt;
}

QString rawValue(DexcomRegion region) {
    switch (region) {
    case DexcomRegion::us:
        return QStringLiteral("us");
    case DexcomRegion::ous:
        return QStringLiteral("ous");
    case DexcomRegion::jp:
        return QStringLiteral("jp");
    }
    // Reached only by a value outside the enumerators; it falls back to the us answer, as do the
    // other two switches.
    return QStringLiteral("us");
}

QString applicationId(DexcomRegion region) {
    switch (region) {
    case DexcomRegion::us:
    case DexcomRegion::ous:
        // us and ous share this identifier; only jp has its own.
        return QStringLiteral("a3f19d60-7e25-4b1c-8d4a-62e05f9c7b18");
    case DexcomRegion::jp:
        return QStringLiteral("5b0e7c2a-41d3-4f8e-9a62-0c7d18e3b954");
    }
    return QStringLiteral("a3f19d60-7e25-4b1c-8d4a-62e05f9c7b18");
}

QUrl defaultBaseUrl(DexcomRegion region) {
    switch (region) {
    case DexcomRegion::us:
        return QUrl(QStringLiteral("https://share2.dexcom.com/ShareWebServices/Services/"));
    case DexcomRegion::ous:
        return QUrl(QStringLiteral("https://shareous1.dexcom.com/ShareWebServices/Services/"));
    case DexcomRegion::jp:
        return QUrl(QStringLiteral("https://share.dexcom.jp/ShareWebServices/Services/"));
    }
    return QUrl(QStringLiteral("https://share2.dexcom.com/ShareWebServices/Services/"));
}

namespace {

bool isLoopbackIPv4(QStringView host) {
    const auto parts = host.split(u'.');
    if (parts.size() != 4) {
        return false;
    }
    int octets[4] = {};
    for (qsizetype i = 0; i < 4; ++i) {
        const QStringView part = parts.at(i);
        // The three-digit cap also bounds value at 999, so the arithmetic below cannot overflow.
        if (part.isEmpty() || part.size() > 3) {
            return false;
        }
        int value = 0;
        for (const QChar c : part) {
            if (c < u'0' || c > u'9') {
                return false;
            }
            value = value * 10 + (c.unicode() - u'0');
        }
        if (value > 255) {
            return false;
        }
        octets[i] = value;
    }
    return octets[0] == 127;
}

} // namespace

bool isLoopbackHost(QStringView host) {
    // "::1" is compared as written, so other spellings of the IPv6 loopback are not recognised.
    return host.compare(u"localhost", Qt::CaseInsensitive) == 0 || host == u"::1" ||
           isLoopbackIPv4(host);
}

ShareUrlOverride validateShareUrlOverride(QStringView text) {
    const auto reject = [](const char* why) {
        return ShareUrlOverride{std::nullopt, QString::fromUtf8(why)};
    };
    // Surrounding whitespace is dropped; StrictMode makes malformed input invalid instead of
    // letting QUrl repair it.
    const QUrl url(text.trimmed().toString(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) {
        return reject("not an absolute URL with a host");
    }
    if (url.hasQuery() || url.hasFragment()) {
        return reject("a base URL takes no query or fragment");
    }
    // The trailing slash is required: a path ending in "/ShareWebServices/Services" is rejected.
    if (!url.path().endsWith(u"/ShareWebServices/Services/")) {
        return reject("the path must end in /ShareWebServices/Services/");
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https") {
        return ShareUrlOverride{url, {}};
    }
    if (scheme == u"http") {
        if (isLoopbackHost(url.host())) {
            return ShareUrlOverride{url, {}};
        }
        return reject("plain http is only allowed for a loopback host");
    }
    return reject("the scheme must be https (or http for a loopback host)");
}

// Unset and empty are treated alike, matching baseUrl, which then uses the built-in service.
std::optional<QString> shareUrlOverrideProblem() {
    const QString text = qEnvironmentVariable("DORVELLE_SHARE_URL");
    if (text.isEmpty()) {
        return std::nullopt;
    }
    const ShareUrlOverride checked = validateShareUrlOverride(text);
    if (checked.url) {
        return std::nullopt;
    }
    return QStringLiteral("DORVELLE_SHARE_URL \"%1\" cannot be used: %2")
        .arg(text, checked.problem);
}

QUrl baseUrl(DexcomRegion region) {
    // Read on every call: a test harness may point the variable at a new simulator port.
    const QString text = qEnvironmentVariable("DORVELLE_SHARE_URL");
    if (text.isEmpty()) {
        return defaultBaseUrl(region);
    }
    const ShareUrlOverride checked = validateShareUrlOverride(text);
    if (checked.url) {
        return *checked.url;
    }
    // The statics are shared by every thread that calls this, hence the lock. The warning repeats
    // only when the value changes, so switching between two bad values warns on each switch.
    static QMutex mutex;
    static QString lastWarned;
    const QMutexLocker lock(&mutex);
    if (lastWarned != text) {
        lastWarned = text;
        qWarning("DORVELLE_SHARE_URL \"%s\" cannot be used, so nothing is sent: %s",
                 qUtf8Printable(text), qUtf8Printable(checked.problem));
    }
    // The empty URL is what keeps requests, and the password with them, from going anywhere.
    return QUrl();
}

} // namespace dorvelle
