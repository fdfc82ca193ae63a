#pragma once

#include "AlertKind.h"
#include "PreferencesStore.h"
#include "QuietHours.h"

#include <QMap>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace dorvelle {

// The user's alert settings. The evaluation and the notifications only ever see the normalised
// form; any value is accepted when set and clamped by normalized().
struct AlertConfig {
    // How a notification interrupts; the delivery maps the cases to 1, 2, 3 in this order.
    enum class InterruptionLevel { active, timeSensitive, critical };

    bool enabled = false;
    // A kind missing from the map is off.
    QMap<AlertKind, bool> kindEnabled = defaultKindEnabled();
    // A kind missing from the map uses its default threshold.
    QMap<AlertKind, qint64> thresholdsMgdl = defaultThresholdsMgdl();
    qint64 reAlertMinutes = 30;
    InterruptionLevel interruptionLevel = InterruptionLevel::timeSensitive;
    bool soundEnabled = true;
    // The three optional alerts are off at 0.
    qint64 signalLostMinutes = 30;
    qint64 rateAlertMgdlPerMin = 0;
    qint64 predictiveLowMinutes = 0;
    std::optional<QuietHours> quietHours;

    static QMap<AlertKind, bool> defaultKindEnabled();
    static QMap<AlertKind, qint64> defaultThresholdsMgdl();
    static qint64 defaultThreshold(AlertKind kind);

    qint64 threshold(AlertKind kind) const;
    bool isEnabled(AlertKind kind) const { return kindEnabled.value(kind, false); }

    // The enabled zone a value falls in; urgent zones win over the plain ones, and a value equal
    // to a threshold is not in that zone. Absent means in range (or the zone is switched off).
    std::optional<AlertKind> zone(qint64 valueMgdl) const;

    // Urgent low at or below low, urgent high at or above high, re-alert at least a minute, the
    // optional alerts clamped into their ranges unless off (0).
    AlertConfig normalized() const;

    // Reads every alerts key, falling back to the default for a key that is missing or holds a
    // value of the wrong type; the result is normalised.
    static AlertConfig load(const PreferencesStore& store);
    // Writes all keys (also the quiet-hours ones while quiet hours are off); removes nothing.
    void save(PreferencesStore& store) const;
    // The key → value pairs that save() writes.
    QMap<QString, PreferenceValue> preferenceValues() const;

    bool operator==(const AlertConfig&) const = default;
};

QString rawValue(AlertConfig::InterruptionLevel level);
std::optional<AlertConfig::InterruptionLevel> interruptionLevelFromRawValue(QStringView raw);

// Set once the Focus tip has been shown; not part of the configuration.
inline const QString alertsFocusTipShownKey = QStringLiteral("alerts.focusTipShown");

} // namespace dorvelle
