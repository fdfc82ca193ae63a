#pragma once

// How to call the alert pass (controller wiring):
//
//   const AlertEvaluation result = evaluateAlerts(reading, _alertConfig, _alertState,
//       _lastReading, _awakeSince, _history, _unit, _alertsDeliverable, clock->now(), zone);
//   _alertState = result.state;                       // at once, before any post is answered
//   for each i: post result.notifications[i] with result.config's level and sound;
//       when that post fails: _alertState = withoutFiredAlert(_alertState, result.fired[i]);
//
// - The memory records every alert as fired as soon as it is decided, so a pass that runs while
//   a post is still under way does not decide that alert again. A post that fails is taken back
//   out (withoutFiredAlert), so the next pass decides that alert again; the others stay fired.
// - Store only what has arrived: the held memory without the alerts still in flight.
// - reading: the newest reading of this refresh, or nullopt when the refresh failed, returned
//   nothing, or for the re-evaluation after a settings change without a loaded reading (then
//   only signal lost, rate and predicted low are checked).
// - After a settings change, clear _alertState.lastEvaluatedReadingTimestamp first so that the
//   current reading is judged again under the new settings.
// - history is newest first, as the controller keeps it.
// - zone: the time zone quiet hours are judged in, read for each pass (it may have changed).
// - Nothing changes and nothing is posted unless alerts are enabled and deliverable.
// The function is pure: it reads no clock, no zone and no store of its own.
//
// The test notifications of the alerts settings use sampleAlertCopy() (AlertNotificationCopy.h)
// and leave the alert state alone.

#include "AlertConfig.h"
#include "AlertEvent.h"
#include "AlertNotificationCopy.h"
#include "AlertState.h"
#include "GlucoseReading.h"
#include "GlucoseUnit.h"
#include "Instant.h"

#include <QList>
#include <QTimeZone>

#include <optional>

namespace dorvelle {

// One alert a pass decided to post: the mark deciding it left in the memory and what that mark
// replaced, so that a post that never arrives can be taken back out of the memory.
struct FiredAlert {
    enum class Family { threshold, signalLost, rateOfChange, predictedLow };
    Family family = Family::threshold;
    // The pass's now: what the alert wrote as its last firing (lastFiredAt of its zone,
    // lastSignalLostAt, lastRateFiredAt or lastPredictiveLowAt).
    Instant at{};
    std::optional<Instant> previousAt = {};
    // Threshold alerts: the zone and the reading judged, and what was remembered before.
    std::optional<AlertKind> zone = {};
    std::optional<Instant> readingTimestamp = {};
    std::optional<AlertKind> previousZone = {};
    std::optional<Instant> previousEvaluatedReadingTimestamp = {};
    // Rate alerts: the direction, and the one remembered before.
    std::optional<RateAlertKind> direction = {};
    std::optional<RateAlertKind> previousRateZone = {};

    bool operator==(const FiredAlert&) const = default;
};

struct AlertEvaluation {
    AlertState state;
    // The threshold alerts of this pass (at most one).
    QList<AlertEvent> events;
    // Everything to post, in posting order: threshold, signal lost, rate, predicted low.
    QList<AlertNotificationCopy> notifications;
    // fired[i] is what posting notifications[i] recorded in state.
    QList<FiredAlert> fired;
    // The normalised configuration the pass used; deliver with its interruption level and sound.
    AlertConfig config;

    bool operator==(const AlertEvaluation&) const = default;
};

AlertEvaluation evaluateAlerts(const std::optional<GlucoseReading>& reading,
                               const AlertConfig& config, const AlertState& state,
                               const std::optional<GlucoseReading>& lastReading, Instant awakeSince,
                               const QList<GlucoseReading>& history, GlucoseUnit unit,
                               bool deliverable, Instant now, const QTimeZone& timeZone);

// The memory as if the alert had not fired, so the next pass decides it again. Marks that a
// later pass has already replaced stay as they are. For a threshold alert the zone goes back to
// what it was and the reading is judged again (also a newer one, judged while the alert counted
// as fired).
AlertState withoutFiredAlert(AlertState state, const FiredAlert& alert);

// Least-squares slope in mg/dL per minute over the readings of the last 16 minutes before the
// newest one; absent with fewer than 3 readings there or when they span under 4 minutes. The
// list may be in any order.
std::optional<double> rateOfChange(const QList<GlucoseReading>& readings);

// A reading older than this (strictly) is stale.
inline constexpr double alertFreshnessLimitSeconds = 900;

} // namespace dorvelle
