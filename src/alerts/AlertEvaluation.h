#pragma once

// How to call the alert pass (controller wiring):
//
//   const AlertEvaluation result = evaluateAlerts(reading, _alertConfig, _alertState,
//       _lastReading, _awakeSince, _history, _unit, _alertsDeliverable, clock->now(),
//       QTimeZone::systemTimeZone());
//   bool delivered = true;
//   for (const AlertNotificationCopy& copy : result.notifications)   // level and sound from config
//       delivered = co_await scheduler.deliver(copy, result.config) && delivered;
//   if (delivered && result.state != _alertState) { _alertState = result.state; save it; }
//
// - Keep the new memory only when every post arrived: otherwise the next refresh decides the
//   same alerts again and retries them (a repeated copy replaces its earlier notification).
// - reading: the newest reading of this refresh, or nullopt when the refresh failed, returned
//   nothing, or for the re-evaluation after a settings change without a loaded reading (then
//   only signal lost, rate and predicted low are checked).
// - After a settings change, clear _alertState.lastEvaluatedReadingTimestamp first so that the
//   current reading is judged again under the new settings.
// - history is newest first, as the controller keeps it.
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

struct AlertEvaluation {
    AlertState state;
    // The threshold alerts of this pass (at most one).
    QList<AlertEvent> events;
    // Everything to post, in posting order: threshold, signal lost, rate, predicted low.
    QList<AlertNotificationCopy> notifications;
    // The normalised configuration the pass used; deliver with its interruption level and sound.
    AlertConfig config;

    bool operator==(const AlertEvaluation&) const = default;
};

AlertEvaluation evaluateAlerts(const std::optional<GlucoseReading>& reading,
                               const AlertConfig& config, const AlertState& state,
                               const std::optional<GlucoseReading>& lastReading, Instant awakeSince,
                               const QList<GlucoseReading>& history, GlucoseUnit unit,
                               bool deliverable, Instant now, const QTimeZone& timeZone);

// Least-squares slope in mg/dL per minute over the readings of the last 16 minutes before the
// newest one; absent with fewer than 3 readings there or when they span under 4 minutes. The
// list may be in any order.
std::optional<double> rateOfChange(const QList<GlucoseReading>& readings);

// A reading older than this (strictly) is stale.
inline constexpr double alertFreshnessLimitSeconds = 900;

} // namespace dorvelle
