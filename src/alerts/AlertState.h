#pragma once

#include "AlertKind.h"
#include "Instant.h"
#include "PreferencesStore.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>

namespace dorvelle {

// The alert engine's memory between evaluations: it lets an alert fire on entering a zone,
// repeat at the re-alert interval, never fire twice for one reading, and survive restarts.
struct AlertState {
    // Zone of the last evaluated fresh reading; absent when it was in range.
    std::optional<AlertKind> lastZone;
    // When each threshold kind last fired; never cleared.
    QMap<AlertKind, Instant> lastFiredAt;
    std::optional<Instant> lastEvaluatedReadingTimestamp;
    // Every alert is silent while now is before this.
    std::optional<Instant> snoozedUntil;
    // Set while a signal-lost episode lasts.
    std::optional<Instant> lastSignalLostAt;
    std::optional<RateAlertKind> lastRateZone;
    std::optional<Instant> lastRateFiredAt;
    // Set while a predicted-low episode lasts.
    std::optional<Instant> lastPredictiveLowAt;

    // One JSON object: absent fields are left out, "lastFiredAt" is always written, instants
    // are seconds since 2001-01-01 UTC.
    QByteArray toJson() const;
    // Absent when the bytes are not such an object or a field has the wrong type (a null counts
    // as absent). Unknown kinds inside "lastFiredAt" are skipped.
    static std::optional<AlertState> fromJson(const QByteArray& json);

    // The state under "alerts.state", or the empty state when it is missing or does not decode.
    static AlertState load(const PreferencesStore& store);
    void save(PreferencesStore& store) const;
    // Sign-in and sign-out start with no memory.
    static void removeFrom(PreferencesStore& store);

    bool operator==(const AlertState&) const = default;
};

inline const QString alertStateKey = QStringLiteral("alerts.state");

} // namespace dorvelle
