/*
 * Maps the alert settings to and from preference keys and keeps them in range. load() reads every
 * key through the PreferencesStore and falls back to defaults. It builds quiet hours only when
 * their switch is on, and it ends with normalized(). preferenceValues() produces the key-value map
 * that save() writes one entry at a time. zone() classifies a reading against the enabled
 * thresholds, checking the urgent kinds before the plain ones. The per-kind keys are built from
 * each kind's raw value, so those strings are part of the stored format.
 */
#include "AlertConfig.h"

#include <algorithm>

namespace dorvelle {

namespace {

// Keys for the scalar settings. load() and preferenceValues() must use the same strings, or a
// saved setting would read back as its default.
const QString enabledKey = QStringLiteral("alerts.enabled");
const QString reAlertMinutesKey = QStringLiteral("alerts.reAlertMinutes");
const QString interruptionLevelKey = QStringLiteral("alerts.interruptionLevel");
const QString soundEnabledKey = QStringLiteral("alerts.soundEnabled");
const QString signalLostMinutesKey = QStringLiteral("alerts.signalLostMinutes");
const QString rateAlertKey = QStringLiteral("alerts.rateAlertMgdlPerMin");
const QString predictiveLowKey = QStringLiteral("alerts.predictiveLow.minutes");
const QString quietHoursOnKey = QStringLiteral("alerts.quietHours.on");
const QString quietStartKey = QStringLiteral("alerts.quietHours.startMinute");
const QString quietEndKey = QStringLiteral("alerts.quietHours.endMinute");

// Per-kind keys embed the kind's raw value, for example alerts.zone.urgentLow.on.
QString zoneOnKey(AlertKind kind) {
    return QStringLiteral("alerts.zone.%1.on").arg(rawValue(kind));
}

QString zoneMgdlKey(AlertKind kind) {
    return QStringLiteral("alerts.zone.%1.mgdl").arg(rawValue(kind));
}

QString overrideKey(AlertKind kind) {
    return QStringLiteral("alerts.quietHours.override.%1").arg(rawValue(kind));
}

// 0 keeps an optional alert off; anything else, negatives included, is clamped into range.
qint64 clampUnlessOff(qint64 value, qint64 lowest, qint64 highest) {
    // Signal lost has bounds 20 and 720. With those bounds, 0 stays 0, 5 becomes 20, -5 becomes 20
    // and 1000 becomes 720.
    return value == 0 ? 0 : std::clamp(value, lowest, highest);
}

} // namespace

QMap<AlertKind, bool> AlertConfig::defaultKindEnabled() {
    return {
        {AlertKind::urgentLow, true},
        {AlertKind::low, false},
        {AlertKind::high, false},
        {AlertKind::urgentHigh, true},
    };
}

// Every kind has an entry here, so the fallback of 0 in defaultThreshold is never reached for the
// four kinds.
QMap<AlertKind, qint64> AlertConfig::defaultThresholdsMgdl() {
    return {
        {AlertKind::urgentLow, 55},
        {AlertKind::low, 70},
        {AlertKind::high, 180},
        {AlertKind::urgentHigh, 240},
    };
}

qint64 AlertConfig::defaultThreshold(AlertKind kind) {
    return defaultThresholdsMgdl().value(kind, 0);
}

qint64 AlertConfig::threshold(AlertKind kind) const {
    const auto it = thresholdsMgdl.constFind(kind);
    // Falls back per kind, so a map that lost an entry still yields the default threshold rather
    // than 0.
    return it == thresholdsMgdl.cend() ? defaultThreshold(kind) : *it;
}

// With the defaults (urgent low 55 and urgent high 240 on, low and high off), 54 gives urgentLow,
// 55 gives nothing, 120 gives nothing and 241 gives urgentHigh. With low switched on at 70, 60
// returns low, while 50 still returns urgentLow because the urgent check runs first.
std::optional<AlertKind> AlertConfig::zone(qint64 valueMgdl) const {
    if (isEnabled(AlertKind::urgentLow) && valueMgdl < threshold(AlertKind::urgentLow)) {
        return AlertKind::urgentLow;
    }
    if (isEnabled(AlertKind::urgentHigh) && valueMgdl > threshold(AlertKind::urgentHigh)) {
        return AlertKind::urgentHigh;
    }
    if (isEnabled(AlertKind::low) && valueMgdl < threshold(AlertKind::low)) {
        return AlertKind::low;
    }
    if (isEnabled(AlertKind::high) && valueMgdl > threshold(AlertKind::high)) {
        return AlertKind::high;
    }
    return std::nullopt;
}

AlertConfig AlertConfig::normalized() const {
    AlertConfig c = *this;
    // Applies only when both kinds are in the map. For example, urgent low 80 with low 70 becomes
    // urgent low 70, so the urgent zone never reaches above the plain one.
    if (c.thresholdsMgdl.contains(AlertKind::urgentLow) &&
        c.thresholdsMgdl.contains(AlertKind::low)) {
        c.thresholdsMgdl[AlertKind::urgentLow] =
            std::min(c.thresholdsMgdl[AlertKind::urgentLow], c.thresholdsMgdl[AlertKind::low]);
    }
    if (c.thresholdsMgdl.contains(AlertKind::high) &&
        c.thresholdsMgdl.contains(AlertKind::urgentHigh)) {
        c.thresholdsMgdl[AlertKind::urgentHigh] =
            std::max(c.thresholdsMgdl[AlertKind::urgentHigh], c.thresholdsMgdl[AlertKind::high]);
    }
    // A re-alert of 0 or less becomes 1 minute. There is no upper bound, which is why the
    // evaluation compares intervals in doubles.
    c.reAlertMinutes = std::max<qint64>(c.reAlertMinutes, 1);
    c.signalLostMinutes = clampUnlessOff(c.signalLostMinutes, 20, 720);
    c.rateAlertMgdlPerMin = clampUnlessOff(c.rateAlertMgdlPerMin, 1, 20);
    c.predictiveLowMinutes = clampUnlessOff(c.predictiveLowMinutes, 10, 60);
    return c;
}

// A value of the wrong type counts as missing: reading it as false or 0 would silently switch
// off urgent low (threshold 0, or its zone flag false), the one alert that must never go quiet.
AlertConfig AlertConfig::load(const PreferencesStore& store) {
    AlertConfig c;
    const AlertConfig defaults;
    // Every kind gets an entry in both maps, so the loaded config never relies on the missing-key
    // fallbacks of isEnabled and threshold.
    for (const AlertKind kind : allAlertKinds) {
        c.kindEnabled[kind] =
            store.boolean(zoneOnKey(kind)).value_or(defaults.kindEnabled.value(kind, false));
        c.thresholdsMgdl[kind] = store.integer(zoneMgdlKey(kind)).value_or(defaultThreshold(kind));
    }

    // A missing key is read as an empty string, which matches no level. Missing and unknown values
    // therefore both become timeSensitive.
    c.interruptionLevel =
        interruptionLevelFromRawValue(store.string(interruptionLevelKey).value_or(QString()))
            .value_or(InterruptionLevel::timeSensitive);

    // Quiet hours stay absent unless the on-key is stored as true. While it is off, the stored
    // times and overrides are not read.
    if (store.boolean(quietHoursOnKey).value_or(false)) {
        const QuietHours defaultQuiet;
        QuietHours quiet;
        // Cleared so that the stored or default choice for each kind decides, not whatever a fresh
        // QuietHours starts with.
        quiet.overrideKinds.clear();
        for (const AlertKind kind : allAlertKinds) {
            if (store.boolean(overrideKey(kind)).value_or(defaultQuiet.overrides(kind))) {
                quiet.overrideKinds.insert(kind);
            }
        }
        // Urgent low and urgent high always break through, whatever was stored.
        quiet.overrideKinds.insert(AlertKind::urgentLow);
        quiet.overrideKinds.insert(AlertKind::urgentHigh);
        // These are minutes of the day: a stored 1500 becomes 1439 and a negative value becomes 0.
        quiet.startMinute = std::clamp<qint64>(
            store.integer(quietStartKey).value_or(defaultQuiet.startMinute), 0, 1439);
        quiet.endMinute = std::clamp<qint64>(
            store.integer(quietEndKey).value_or(defaultQuiet.endMinute), 0, 1439);
        c.quietHours = quiet;
    }

    // Each scalar falls back to the member's current value, which at this point is still the
    // struct default.
    c.enabled = store.boolean(enabledKey).value_or(c.enabled);
    c.reAlertMinutes = store.integer(reAlertMinutesKey).value_or(c.reAlertMinutes);
    c.soundEnabled = store.boolean(soundEnabledKey).value_or(c.soundEnabled);
    c.signalLostMinutes = store.integer(signalLostMinutesKey).value_or(c.signalLostMinutes);
    c.rateAlertMgdlPerMin = store.integer(rateAlertKey).value_or(c.rateAlertMgdlPerMin);
    c.predictiveLowMinutes = store.integer(predictiveLowKey).value_or(c.predictiveLowMinutes);
    // Normalised last, so thresholds and minutes read from the store obey the same ranges as
    // values set in code.
    return c.normalized();
}

QMap<QString, PreferenceValue> AlertConfig::preferenceValues() const {
    // With quiet hours off, a default QuietHours supplies the start, end and overrides that are
    // still written.
    const QuietHours quiet = quietHours.value_or(QuietHours{});
    QMap<QString, PreferenceValue> values;
    values.insert(enabledKey, enabled);
    values.insert(reAlertMinutesKey, reAlertMinutes);
    values.insert(interruptionLevelKey, rawValue(interruptionLevel));
    values.insert(soundEnabledKey, soundEnabled);
    values.insert(signalLostMinutesKey, signalLostMinutes);
    values.insert(rateAlertKey, rateAlertMgdlPerMin);
    values.insert(predictiveLowKey, predictiveLowMinutes);
    values.insert(quietHoursOnKey, quietHours.has_value());
    values.insert(quietStartKey, quiet.startMinute);
    values.insert(quietEndKey, quiet.endMinute);
    for (const AlertKind kind : allAlertKinds) {
        // Written through isEnabled and threshold, so a kind missing from the maps is saved as off
        // and at its default threshold.
        values.insert(zoneOnKey(kind), isEnabled(kind));
        values.insert(zoneMgdlKey(kind), threshold(kind));
        values.insert(overrideKey(kind), quiet.overrides(kind));
    }
    return values;
}

void AlertConfig::save(PreferencesStore& store) const {
    const QMap<QString, PreferenceValue> values = preferenceValues();
    // Each key is set on its own. Keys already in the store that this map lacks are left in place.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        store.set(it.key(), it.value());
    }
}

// These strings are what load() parses back through interruptionLevelFromRawValue.
QString rawValue(AlertConfig::InterruptionLevel level) {
    switch (level) {
    case AlertConfig::InterruptionLevel::active:
        return QStringLiteral("active");
    case AlertConfig::InterruptionLevel::timeSensitive:
        return QStringLiteral("timeSensitive");
    case AlertConfig::InterruptionLevel::critical:
        return QStringLiteral("critical");
    }
    // Reached only for a value outside the three cases.
    return {};
}

std::optional<AlertConfig::InterruptionLevel> interruptionLevelFromRawValue(QStringView raw) {
    using Level = AlertConfig::InterruptionLevel;
    // An exact match against each level's raw value is needed; an empty or unknown string gives
    // nullopt.
    for (const Level level : {Level::active, Level::timeSensitive, Level::critical}) {
        if (raw == rawValue(level)) {
            return level;
        }
    }
    return std::nullopt;
}

} // namespace dorvelle
