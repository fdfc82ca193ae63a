#include "QJsonShareParsing.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>
#include <cstdlib>

namespace dorvelle::QJsonShareParsing {

using DexcomShareParsing::Envelope;

namespace {

const QString allZeroIdentifier = QStringLiteral("00000000-0000-0000-0000-000000000000");

// A bare top-level string is valid JSON but older Qt parsers only take arrays and objects, so
// the body is read as the single element of an array.
std::optional<QString> decodeJsonString(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson('[' + body + ']', &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) {
        return std::nullopt;
    }
    const QJsonArray array = doc.array();
    if (array.size() != 1 || !array.at(0).isString()) {
        return std::nullopt;
    }
    return array.at(0).toString();
}

bool isTrimmed(QChar c) {
    return c == u'"' || c == u'\n' || c == u'\r' || c == u'\t' || c == u' ';
}

// The integer a JSON number stands for: exact integers as they are, fractions rounded half away
// from zero. Absent for non-numbers and for values outside qint64, which no reading can hold.
std::optional<qint64> wholeNumber(const QJsonValue& value) {
    if (!value.isDouble()) {
        return std::nullopt;
    }
    // Integers beyond 2^53 are kept exactly by the parser; toInteger hands them over unrounded.
    const qint64 asInteger = value.toInteger(0);
    if (asInteger == value.toInteger(1)) {
        return asInteger;
    }
    const double rounded = std::round(value.toDouble());
    // 2^63 is exactly representable; every double strictly inside ±2^63 fits qint64.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(rounded) || rounded >= limit || rounded < -limit) {
        return std::nullopt;
    }
    return static_cast<qint64>(rounded);
}

// UTF-16 units of the numeric code point (any script) at `at`, or 0 when there is none there.
qsizetype numericLength(QStringView text, qsizetype at) {
    const QChar c = text.at(at);
    if (c.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate()) {
        return QChar::isNumber(QChar::surrogateToUcs4(c, text.at(at + 1))) ? 2 : 0;
    }
    return c.isNumber() ? 1 : 0;
}

bool isExactInteger(const QJsonValue& value) {
    return value.isDouble() && value.toInteger(0) == value.toInteger(1);
}

} // namespace

std::optional<QString> parseIdentifier(const QByteArray& body) {
    std::optional<QString> identifier = decodeJsonString(body);
    if (!identifier) {
        const QString text = QString::fromUtf8(body.constData(), body.size());
        qsizetype begin = 0;
        qsizetype end = text.size();
        while (begin < end && isTrimmed(text.at(begin))) {
            ++begin;
        }
        while (end > begin && isTrimmed(text.at(end - 1))) {
            --end;
        }
        identifier = text.mid(begin, end - begin);
    }
    if (identifier->isEmpty() || *identifier == allZeroIdentifier) {
        return std::nullopt;
    }
    return identifier;
}

QList<GlucoseReading> parseReadings(const QByteArray& body) {
    const auto notAnArray = [] {
        return DexcomError::decoding(QStringLiteral("readings response was not a JSON array"));
    };
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) {
        throw notAnArray();
    }
    const QJsonArray array = doc.array();
    QList<GlucoseReading> readings;
    readings.reserve(array.size());
    for (const QJsonValue& element : array) {
        if (!element.isObject()) {
            throw notAnArray();
        }
        if (const auto reading = parseReading(element.toObject())) {
            readings.append(*reading);
        }
    }
    return readings;
}

std::optional<GlucoseReading> parseReading(const QJsonObject& object) {
    const std::optional<qint64> value = wholeNumber(object.value(QLatin1String("Value")));
    if (!value) {
        return std::nullopt;
    }

    GlucoseTrend trend = GlucoseTrend::none;
    const QJsonValue trendValue = object.value(QLatin1String("Trend"));
    if (isExactInteger(trendValue)) {
        trend = glucoseTrendFromRawValue(trendValue.toInteger()).value_or(GlucoseTrend::none);
    } else if (trendValue.isString()) {
        trend = glucoseTrendFromShareName(trendValue.toString());
    }

    const QJsonValue time = object.value(QLatin1String("WT"));
    if (!time.isString()) {
        return std::nullopt;
    }
    const std::optional<Instant> timestamp = parseShareDate(time.toString());
    if (!timestamp) {
        return std::nullopt;
    }
    return GlucoseReading{*value, trend, *timestamp};
}

std::optional<Instant> parseShareDate(QStringView text) {
    const qsizetype open = text.indexOf(u'(');
    if (open < 0) {
        return std::nullopt;
    }
    const qsizetype close = text.indexOf(u')');
    if (close < 0 || close < open) {
        return std::nullopt;
    }
    const QStringView inner = text.sliced(open + 1, close - open - 1);
    if (inner.isEmpty()) {
        return std::nullopt;
    }

    // A sign or digit, then digits; the first other character ends the number (a zone suffix
    // such as "-0500", or a fraction). Numeric characters of other scripts belong to the number
    // and make it unreadable.
    QByteArray ascii;
    qsizetype at = 0;
    if (inner.front() == u'-' || inner.front() == u'+') {
        ascii.append(inner.front() == u'-' ? '-' : '+');
        at = 1;
    } else if (numericLength(inner, 0) == 0) {
        return std::nullopt;
    }
    bool anyDigit = false;
    qsizetype digits = 0; // significant ones
    while (at < inner.size()) {
        const qsizetype length = numericLength(inner, at);
        if (length == 0) {
            break;
        }
        const char16_t c = inner.at(at).unicode();
        if (length != 1 || c < u'0' || c > u'9') {
            return std::nullopt;
        }
        anyDigit = true;
        // Leading zeros carry no value; dropping them keeps the length check below honest.
        if (c != u'0' || digits > 0) {
            ascii.append(static_cast<char>(c));
            ++digits;
        }
        at += length;
    }
    if (!anyDigit) {
        return std::nullopt; // a sign alone
    }
    if (digits == 0) {
        ascii.append('0');
    }
    // More than 20 significant digits is beyond any representable instant; refusing them early
    // keeps the conversion cheap on hostile input.
    if (digits > 20) {
        return std::nullopt;
    }
    bool ok = false;
    const double milliseconds = ascii.toDouble(&ok);
    if (!ok) {
        return std::nullopt;
    }
    return instantFromUnixMilliseconds(milliseconds);
}

Envelope parseEnvelope(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        return {};
    }
    const QJsonObject object = doc.object();
    const QJsonValue code = object.value(QLatin1String("Code"));
    const QJsonValue message = object.value(QLatin1String("Message"));
    // A field of the wrong type makes the whole body unreadable as an envelope.
    const auto usable = [](const QJsonValue& v) {
        return v.isString() || v.isNull() || v.isUndefined();
    };
    if (!usable(code) || !usable(message)) {
        return {};
    }
    return Envelope{code.toString(), message.toString()};
}

DexcomError classifyFailure(int status, const QByteArray& body) {
    const Envelope envelope = parseEnvelope(body);
    const QString& code = envelope.code;
    if (code == u"SessionIdNotFound" || code == u"SessionNotValid") {
        return DexcomError::sessionExpired();
    }
    if (code == u"SSO_AuthenticateAccountNotFound") {
        return DexcomError::accountNotFound();
    }
    if (code == u"AccountPasswordInvalid" || code == u"SSO_AuthenticatePasswordInvalid") {
        return DexcomError::invalidCredentials();
    }
    // The service has been seen to send the misspelt form as well.
    if (code == u"SSO_AuthenticateMaxAttemptsExceeded" ||
        code == u"SSO_AuthenticateMaxAttemptsExceeed") {
        return DexcomError::rateLimited();
    }
    if (code == u"SSO_InternalError") {
        if (envelope.message.contains(u"Cannot Authenticate", Qt::CaseSensitive)) {
            return DexcomError::invalidCredentials();
        }
        return DexcomError::server(envelope.code, envelope.message);
    }
    if (status == 429) {
        return DexcomError::rateLimited();
    }
    return DexcomError::server(envelope.code, envelope.message);
}

} // namespace dorvelle::QJsonShareParsing
