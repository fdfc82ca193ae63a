/*
 * Converts the alert engine's memory to a compact JSON object and back, and keeps it under one
 * preferences key. toJson writes each optional field only when it is set, but always writes the
 * fired-at map, even when it is empty. fromJson parses the bytes, then reads each field through
 * small helpers that throw a local DecodeError on any wrong type; one catch turns that into an
 * absent result. load falls back to the empty state, so stored bytes that no longer decode reset
 * the memory instead of stopping alerts.
 */
#include "AlertState.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace dorvelle {

namespace {

// These keys are the stored format. A renamed key makes an earlier save's field read as missing,
// so that value is silently lost on the next load.
const QString lastZoneKey = QStringLiteral("lastZone");
const QString lastFiredAtKey = QStringLiteral("lastFiredAt");
const QString lastEvaluatedKey = QStringLiteral("lastEvaluatedReadingTimestamp");
const QString snoozedUntilKey = QStringLiteral("snoozedUntil");
const QString lastSignalLostKey = QStringLiteral("lastSignalLostAt");
const QString lastRateZoneKey = QStringLiteral("lastRateZone");
const QString lastRateFiredKey = QStringLiteral("lastRateFiredAt");
const QString lastPredictiveLowKey = QStringLiteral("lastPredictiveLowAt");

// Thrown only by the decoding helpers and always caught in fromJson, so it never leaves this file.
struct DecodeError {};

// An absent instant leaves the key out entirely, and present() reads that back as absent.
void putInstant(QJsonObject& object, const QString& key, const std::optional<Instant>& t) {
    if (t) {
        object.insert(key, referenceSeconds(*t));
    }
}

// Anything but a JSON number throws. So does a number that instantFromReferenceSeconds rejects.
Instant instantFrom(const QJsonValue& value) {
    if (!value.isDouble()) {
        throw DecodeError{};
    }
    const std::optional<Instant> t = instantFromReferenceSeconds(value.toDouble());
    if (!t) {
        throw DecodeError{};
    }
    return *t;
}

// Missing and null are both "absent".
bool present(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    return !value.isUndefined() && !value.isNull();
}

// A missing or null key gives nullopt. Any other value must be a valid instant, so a wrongly typed
// field fails the whole decode instead of being ignored.
std::optional<Instant> optionalInstant(const QJsonObject& object, const QString& key) {
    if (!present(object, key)) {
        return std::nullopt;
    }
    return instantFrom(object.value(key));
}

QString stringFrom(const QJsonValue& value) {
    if (!value.isString()) {
        throw DecodeError{};
    }
    return value.toString();
}

} // namespace

// Kinds are written as their raw-value strings and instants as reference seconds, so the fired map
// becomes an object of kind name to number. An empty map is still written as {}.
QByteArray AlertState::toJson() const {
    QJsonObject object;
    if (lastZone) {
        object.insert(lastZoneKey, rawValue(*lastZone));
    }
    QJsonObject fired;
    for (auto it = lastFiredAt.cbegin(); it != lastFiredAt.cend(); ++it) {
        fired.insert(rawValue(it.key()), referenceSeconds(it.value()));
    }
    object.insert(lastFiredAtKey, fired);
    putInstant(object, lastEvaluatedKey, lastEvaluatedReadingTimestamp);
    putInstant(object, snoozedUntilKey, snoozedUntil);
    putInstant(object, lastSignalLostKey, lastSignalLostAt);
    if (lastRateZone) {
        object.insert(lastRateZoneKey, rawValue(*lastRateZone));
    }
    putInstant(object, lastRateFiredKey, lastRateFiredAt);
    putInstant(object, lastPredictiveLowKey, lastPredictiveLowAt);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<AlertState> AlertState::fromJson(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // A parse error and a top level that is an array or a scalar are rejected alike.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    try {
        AlertState state;
        if (present(object, lastZoneKey)) {
            // An unknown zone name is a decoding failure like any other wrong value.
            state.lastZone = alertKindFromRawValue(stringFrom(object.value(lastZoneKey)));
            if (!state.lastZone) {
                throw DecodeError{};
            }
        }
        if (present(object, lastFiredAtKey)) {
            const QJsonValue firedValue = object.value(lastFiredAtKey);
            // A fired-at value that is present but not an object fails the whole state.
            if (!firedValue.isObject()) {
                throw DecodeError{};
            }
            const QJsonObject fired = firedValue.toObject();
            for (auto it = fired.constBegin(); it != fired.constEnd(); ++it) {
                // Entries for kinds this version does not know are dropped, not fatal.
                if (const auto kind = alertKindFromRawValue(it.key())) {
                    // The value of an unknown kind is never read, so it cannot fail the decode. A
                    // known kind with a non-number value still throws.
                    state.lastFiredAt.insert(*kind, instantFrom(it.value()));
                }
            }
        }
        state.lastEvaluatedReadingTimestamp = optionalInstant(object, lastEvaluatedKey);
        state.snoozedUntil = optionalInstant(object, snoozedUntilKey);
        state.lastSignalLostAt = optionalInstant(object, lastSignalLostKey);
        if (present(object, lastRateZoneKey)) {
            state.lastRateZone =
                rateAlertKindFromRawValue(stringFrom(object.value(lastRateZoneKey)));
            if (!state.lastRateZone) {
                throw DecodeError{};
            }
        }
        state.lastRateFiredAt = optionalInstant(object, lastRateFiredKey);
        state.lastPredictiveLowAt = optionalInstant(object, lastPredictiveLowKey);
        return state;
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

// A missing entry and undecodable bytes both give the default state, and callers cannot tell the
// two apart.
AlertState AlertState::load(const PreferencesStore& store) {
    const std::optional<QByteArray> data = store.data(alertStateKey);
    if (!data) {
        return {};
    }
    return fromJson(*data).value_or(AlertState{});
}

// Overwrites whatever is stored under the key.
void AlertState::save(PreferencesStore& store) const {
    store.set(alertStateKey, toJson());
}

void AlertState::removeFrom(PreferencesStore& store) {
    store.remove(alertStateKey);
}

} // namespace dorvelle
