#include "GlucoseSnapshot.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace dorvelle {

namespace {

// A snapshot older than this is announced as stale, without its trend.
constexpr double staleAfterSeconds = 900;

// One JSON value written exactly as the document writer writes it.
QByteArray encodeValue(const QJsonValue& value) {
    QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// A JSON number that is a whole number fitting 64 bits. Fractions and huge doubles (1e300) are
// rejected rather than truncated or saturated.
std::optional<qint64> integerValue(const QJsonValue& value) {
    if (!value.isDouble()) {
        return std::nullopt;
    }
    // toInteger() falls back to its default for anything that is not an exact qint64; asking
    // with two different defaults tells a genuine value from the fallback.
    const qint64 a = value.toInteger(0);
    const qint64 b = value.toInteger(1);
    if (a != b) {
        return std::nullopt;
    }
    return a;
}

} // namespace

GlucoseSnapshot GlucoseSnapshot::from(const GlucoseReading& reading) {
    return {reading.valueMgdl, rawValue(reading.trend), reading.timestamp};
}

QByteArray GlucoseSnapshot::toJson() const {
    // Written by hand to keep the field order; QJsonObject would sort the keys.
    QByteArray json;
    json += "{\"valueMgdl\":";
    json += QByteArray::number(valueMgdl);
    json += ",\"trend\":";
    json += QByteArray::number(trend);
    json += ",\"timestamp\":";
    json += encodeValue(QJsonValue(referenceSeconds(timestamp)));
    json += '}';
    return json;
}

std::optional<GlucoseSnapshot> GlucoseSnapshot::fromJson(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    const std::optional<qint64> value = integerValue(object.value(QLatin1String("valueMgdl")));
    const std::optional<qint64> trend = integerValue(object.value(QLatin1String("trend")));
    const QJsonValue seconds = object.value(QLatin1String("timestamp"));
    if (!value || !trend || !seconds.isDouble()) {
        return std::nullopt;
    }
    const std::optional<Instant> timestamp = instantFromReferenceSeconds(seconds.toDouble());
    if (!timestamp) {
        return std::nullopt;
    }
    return GlucoseSnapshot{*value, *trend, *timestamp};
}

QString GlucoseSnapshot::spokenSummary(GlucoseUnit unit, Instant now) const {
    const QString valueText = format(unit, valueMgdl) + u' ' + label(unit);
    const double age = secondsBetween(timestamp, now);
    const QString ageText = spokenAge(age);
    if (age > staleAfterSeconds) {
        return QStringLiteral("Your last Dorvelle glucose reading was ") + valueText +
               QStringLiteral(", ") + ageText +
               QStringLiteral(".  Open Dorvelle for a current reading.");
    }
    QString text = QStringLiteral("Your glucose is ") + valueText;
    const std::optional<GlucoseTrend> known = glucoseTrendFromRawValue(trend);
    if (known && *known >= GlucoseTrend::doubleUp && *known <= GlucoseTrend::doubleDown) {
        text += QStringLiteral(" and ") + phrase(*known);
    }
    return text + QStringLiteral(", as of ") + ageText + u'.';
}

QString spokenAge(double ageSeconds) {
    const double minutes = std::trunc(ageSeconds / 60.0);
    // NaN fails this test too and reads as "just now" rather than as a number.
    if (!(minutes >= 1)) {
        return QStringLiteral("just now");
    }
    if (minutes == 1) {
        return QStringLiteral("1 minute ago");
    }
    return QString::number(minutes, 'f', 0) + QStringLiteral(" minutes ago");
}

} // namespace dorvelle
