#include "DexcomShareParsing.h"

#include "JsonAnswerReader.h"
#include "JsonTokens.h"

#include <QJsonValue>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <span>
#include <string_view>

namespace dorvelle::DexcomShareParsing {

namespace {

const QString allZeroIdentifier = QStringLiteral("00000000-0000-0000-0000-000000000000");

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

// Units of the numeric code point (any script) at `at`, or 0 when there is none there. Byte
// texts are ASCII, where the digits are the only numeric characters.
qsizetype numericLength(std::u16string_view text, std::size_t at) {
    const QChar c(text[at]);
    if (c.isHighSurrogate() && at + 1 < text.size() && QChar(text[at + 1]).isLowSurrogate()) {
        return QChar::isNumber(QChar::surrogateToUcs4(c, QChar(text[at + 1]))) ? 2 : 0;
    }
    return c.isNumber() ? 1 : 0;
}

qsizetype numericLength(std::string_view text, std::size_t at) {
    return text[at] >= '0' && text[at] <= '9' ? 1 : 0;
}

// parseShareDate over UTF-16 or ASCII text.
template <typename Char>
std::optional<Instant> shareDate(std::basic_string_view<Char> text) {
    const std::size_t open = text.find(Char('('));
    if (open == text.npos) {
        return std::nullopt;
    }
    const std::size_t close = text.find(Char(')'));
    if (close == text.npos || close < open) {
        return std::nullopt;
    }
    const std::basic_string_view<Char> inner = text.substr(open + 1, close - open - 1);
    if (inner.empty()) {
        return std::nullopt;
    }

    // A sign or digit, then digits; the first other character ends the number (a zone suffix
    // such as "-0500", or a fraction). Numeric characters of other scripts belong to the number
    // and make it unreadable.
    constexpr qsizetype maxDigits = 20;
    std::array<char, maxDigits + 2> ascii{};
    qsizetype length = 0;
    std::size_t at = 0;
    const bool negative = inner.front() == Char('-');
    if (negative || inner.front() == Char('+')) {
        ascii[length++] = negative ? '-' : '+';
        at = 1;
    } else if (numericLength(inner, 0) == 0) {
        return std::nullopt;
    }
    bool anyDigit = false;
    qsizetype digits = 0; // significant ones
    qint64 value = 0;
    while (at < inner.size()) {
        const qsizetype units = numericLength(inner, at);
        if (units == 0) {
            break;
        }
        const Char c = inner[at];
        if (units != 1 || c < Char('0') || c > Char('9')) {
            return std::nullopt;
        }
        anyDigit = true;
        // Leading zeros carry no value; dropping them keeps the length check below honest.
        if (c != Char('0') || digits > 0) {
            // More than 20 significant digits is beyond any representable instant; refusing
            // them early keeps the conversion cheap on hostile input.
            if (++digits > maxDigits) {
                return std::nullopt;
            }
            ascii[length++] = static_cast<char>(c);
            if (digits <= 18) {
                value = value * 10 + (c - Char('0'));
            }
        }
        at += static_cast<std::size_t>(units);
    }
    if (!anyDigit) {
        return std::nullopt; // a sign alone
    }
    // Up to 15 digits the double is the integer itself; longer numbers take the rounding of the
    // full conversion.
    if (digits <= 15) {
        const double milliseconds = static_cast<double>(value);
        return instantFromUnixMilliseconds(negative ? -milliseconds : milliseconds);
    }
    bool ok = false;
    const double milliseconds = QByteArray::fromRawData(ascii.data(), length).toDouble(&ok);
    if (!ok) {
        return std::nullopt;
    }
    return instantFromUnixMilliseconds(milliseconds);
}

bool isExactInteger(const QJsonValue& value) {
    return value.isDouble() && value.toInteger(0) == value.toInteger(1);
}

using JsonAnswerReader::Members;
using JsonAnswerReader::Token;
using JsonTokens::Source;

constexpr std::string_view readingKeyList[] = {"Value", "Trend", "WT"};
constexpr std::span<const std::string_view> readingKeys{readingKeyList};
constexpr std::string_view envelopeKeyList[] = {"Code", "Message"};
constexpr std::span<const std::string_view> envelopeKeys{envelopeKeyList};

bool isStringToken(Token token) {
    return token.front() == '"';
}

bool isNumberToken(Token token) {
    return !isStringToken(token) && token.front() != '[' && token.front() != '{' &&
           token != "null" && token != "true" && token != "false";
}

// ASCII without escapes: the string's text is its bytes.
bool isPlainAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != '\\'; });
}

// Calls `use` with the string's text. Plain ASCII strings without escapes, which is what the
// service sends, are widened on the stack instead of becoming a QString.
template <typename Use>
auto withStringText(Token token, Source source, Use&& use) {
    const std::string_view content = JsonAnswerReader::stringContent(token);
    constexpr std::size_t stackLength = 64;
    if (content.size() <= stackLength && isPlainAscii(content)) {
        std::array<char16_t, stackLength> wide{};
        std::copy(content.begin(), content.end(), wide.begin());
        return use(QStringView(wide.data(), static_cast<qsizetype>(content.size())));
    }
    const QString text = JsonTokens::decodeString(content, source);
    return use(QStringView(text));
}

// The reading of one object's "Value", "Trend" and "WT", by the rules of parseReading.
std::optional<GlucoseReading> readingFrom(const Members& members) {
    const std::optional<Token>& valueToken = members.values[0];
    if (!valueToken || !isNumberToken(*valueToken)) {
        return std::nullopt;
    }
    const std::optional<qint64> value = wholeNumber(*JsonTokens::readScalar(*valueToken));
    if (!value) {
        return std::nullopt;
    }

    GlucoseTrend trend = GlucoseTrend::none;
    if (const std::optional<Token>& trendToken = members.values[1]; trendToken) {
        if (isNumberToken(*trendToken)) {
            const QJsonValue trendValue = *JsonTokens::readScalar(*trendToken);
            if (isExactInteger(trendValue)) {
                trend =
                    glucoseTrendFromRawValue(trendValue.toInteger()).value_or(GlucoseTrend::none);
            }
        } else if (isStringToken(*trendToken)) {
            trend = withStringText(*trendToken, members.source, glucoseTrendFromShareName);
        }
    }

    const std::optional<Token>& timeToken = members.values[2];
    if (!timeToken || !isStringToken(*timeToken)) {
        return std::nullopt;
    }
    const std::string_view time = JsonAnswerReader::stringContent(*timeToken);
    const std::optional<Instant> timestamp =
        isPlainAscii(time) ? shareDate(time)
                           : parseShareDate(JsonTokens::decodeString(time, members.source));
    if (!timestamp) {
        return std::nullopt;
    }
    return GlucoseReading{*value, trend, *timestamp};
}

// An envelope field: a string, null or missing; false for any other type.
bool envelopeText(const std::optional<Token>& token, Source source, std::optional<QString>& text) {
    if (!token || *token == "null") {
        return true;
    }
    if (!isStringToken(*token)) {
        return false;
    }
    text = JsonTokens::decodeString(JsonAnswerReader::stringContent(*token), source);
    return true;
}

} // namespace

std::optional<QString> parseIdentifier(const QByteArray& body) {
    std::optional<QString> identifier = JsonAnswerReader::readLoneString(body);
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
    QList<GlucoseReading> readings;
    // The service writes about 120 bytes a reading; guessing low only costs a reallocation.
    readings.reserve(body.size() / 128);
    const bool read =
        JsonAnswerReader::forEachObjectInArray(body, readingKeys, [&](const Members& members) {
            if (const auto reading = readingFrom(members)) {
                readings.append(*reading);
            }
        });
    if (!read) {
        throw DexcomError::decoding(QStringLiteral("readings response was not a JSON array"));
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
    return shareDate(std::u16string_view(text.utf16(), static_cast<std::size_t>(text.size())));
}

Envelope parseEnvelope(const QByteArray& body) {
    Envelope envelope;
    JsonAnswerReader::withObject(body, envelopeKeys, [&](const Members& members) {
        std::optional<QString> code;
        std::optional<QString> message;
        // A field of the wrong type makes the whole body unreadable as an envelope.
        if (envelopeText(members.values[0], members.source, code) &&
            envelopeText(members.values[1], members.source, message)) {
            envelope = Envelope{code.value_or(QString()), message.value_or(QString())};
        }
    });
    return envelope;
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

} // namespace dorvelle::DexcomShareParsing
