/*
 * Decides which alerts one pass posts and records them in the alert memory. Unless alerts are off,
 * undeliverable or snoozed, evaluateAlerts runs four steps in a fixed order: threshold, signal
 * lost, rate of change and predicted low. It first copies the state and normalises the config. All
 * four steps share a Pass carrying the config, the state being written, the time, whether quiet
 * hours apply and the re-alert interval. Each step writes its marks into that state as it decides,
 * and each alert to post adds a FiredAlert holding what its mark replaced, which withoutFiredAlert
 * uses to undo a failed post. rateOfChange fits a least-squares line to recent readings for the
 * rate and predicted-low steps.
 */
#include "AlertEvaluation.h"

#include <algorithm>
#include <cmath>

namespace dorvelle {

namespace {

// The slope uses 16 minutes of readings before the newest, needs at least 3 points, and needs them
// to span at least 4 minutes.
constexpr double rateWindowSeconds = 960;
constexpr double minimumRateSpanSeconds = 240;
constexpr qsizetype minimumRatePoints = 3;

// The comparison is strictly greater, so a reading exactly 900 seconds old is still fresh.
bool isStale(Instant timestamp, Instant now) {
    return secondsBetween(timestamp, now) > alertFreshnessLimitSeconds;
}

bool historyIsStale(const QList<GlucoseReading>& history, Instant now) {
    // An empty history counts as stale, so the steps that pass this check can rely on the history
    // having a first entry.
    return history.isEmpty() || isStale(history.constFirst().timestamp, now);
}

// Interval checks in double seconds: a huge re-alert setting must not overflow. A mark in the
// future (the clock was set back) counts as expired: a repeated alert is better than an urgent
// one held back until the clock catches up.
bool withinInterval(std::optional<Instant> since, Instant now, double intervalSeconds) {
    if (!since) {
        return false;
    }
    const double elapsed = secondsBetween(*since, now);
    // Take a 30-minute re-alert (1800 s). A mark 1799 s ago is within the interval, one 1800 s ago
    // is not, and one 10 s in the future is not.
    return elapsed >= 0 && elapsed < intervalSeconds;
}

// Holds what the four steps of one pass share. state is the evaluation's copy, which each step
// writes, while the steps compare against the untouched input state, passed to them as old.
struct Pass {
    const AlertConfig& config;
    AlertState& state;
    Instant now;
    bool quiet;
    double reAlertSeconds;
};

// Threshold alerts for the reading of this refresh.
std::optional<AlertEvent> thresholdStep(const Pass& p, const AlertState& old,
                                        const GlucoseReading& reading) {
    // Each reading is judged once; a later pass with the same reading leaves the memory alone.
    if (old.lastEvaluatedReadingTimestamp == reading.timestamp) {
        return std::nullopt;
    }
    // Recorded before the staleness check, so a stale reading is also marked as judged and is not
    // looked at again.
    p.state.lastEvaluatedReadingTimestamp = reading.timestamp;
    if (isStale(reading.timestamp, p.now)) {
        return std::nullopt;
    }
    const std::optional<AlertKind> zone = p.config.zone(reading.valueMgdl);
    if (!zone) {
        // Leaving every zone forgets the zone. Coming back in then counts as entered and fires at
        // once, whatever lastFiredAt holds.
        p.state.lastZone.reset();
        return std::nullopt;
    }
    const auto firedIt = old.lastFiredAt.constFind(*zone);
    const std::optional<Instant> lastFired =
        firedIt == old.lastFiredAt.cend() ? std::nullopt : std::optional<Instant>{*firedIt};
    const bool sameZone = old.lastZone == zone;
    // Still in the same zone and fired less than the re-alert interval ago, so the zone is kept
    // and nothing is posted. A new zone, or an expired interval, falls through to firing.
    if (sameZone && withinInterval(lastFired, p.now, p.reAlertSeconds)) {
        p.state.lastZone = zone;
        return std::nullopt;
    }
    const AlertEvent::Reason reason =
        sameZone ? AlertEvent::Reason::reAlert : AlertEvent::Reason::entered;
    p.state.lastZone = zone;
    // Quiet hours still remember the zone, so the alert comes as soon as they end.
    if (p.quiet && !p.config.quietHours->overrides(*zone)) {
        // A silenced alert leaves no lastFiredAt mark, so there is nothing to take back.
        return std::nullopt;
    }
    // The mark is the pass's now, which FiredAlert.at repeats so that a failed post can be matched
    // to it.
    p.state.lastFiredAt.insert(*zone, p.now);
    return AlertEvent{*zone, reading.valueMgdl, reason};
}

bool signalLostStep(const Pass& p, const std::optional<GlucoseReading>& lastReading,
                    Instant awakeSince) {
    // Off below 1 minute, or when there has never been a reading. Clearing the mark lets the next
    // loss alert at once.
    if (p.config.signalLostMinutes < 1 || !lastReading) {
        p.state.lastSignalLostAt.reset();
        return false;
    }
    // Counting from the wake avoids an alert for readings that were missed while asleep.
    const Instant since = std::max(awakeSince, lastReading->timestamp);
    // With 30 minutes the limit is 1800 s. If the device woke 10 minutes ago and the last reading
    // is 2 hours old, since is the wake time, and no alert comes for another 20 minutes.
    if (secondsBetween(since, p.now) < static_cast<double>(p.config.signalLostMinutes) * 60.0) {
        p.state.lastSignalLostAt.reset();
        return false;
    }
    // Quiet hours silence signal lost for every setting and leave the previous mark as it was.
    if (p.quiet) {
        return false;
    }
    // While the signal stays lost, the alert repeats only once per re-alert interval.
    if (withinInterval(p.state.lastSignalLostAt, p.now, p.reAlertSeconds)) {
        return false;
    }
    p.state.lastSignalLostAt = p.now;
    return true;
}

std::optional<RateAlertKind> rateStep(const Pass& p, const AlertState& old,
                                      const QList<GlucoseReading>& history) {
    // Off at 0. Forgetting the direction means that switching the alert back on can alert at once.
    if (p.config.rateAlertMgdlPerMin <= 0) {
        p.state.lastRateZone.reset();
        return std::nullopt;
    }
    if (historyIsStale(history, p.now)) {
        return std::nullopt;
    }
    const std::optional<double> rate = rateOfChange(history);
    const double limit = static_cast<double>(p.config.rateAlertMgdlPerMin);
    std::optional<RateAlertKind> direction;
    // With a limit of 3, a slope of 3.0 or more is rising fast and -3.0 or less is falling fast.
    // Anything between, or no slope at all, clears the remembered direction.
    if (rate && *rate >= limit) {
        direction = RateAlertKind::risingFast;
    } else if (rate && *rate <= -limit) {
        direction = RateAlertKind::fallingFast;
    }
    if (!direction) {
        p.state.lastRateZone.reset();
        return std::nullopt;
    }
    const bool same = old.lastRateZone == direction;
    // Remembered before the quiet check, so a direction seen during quiet hours counts as the same
    // one afterwards. It then fires once quiet hours end, unless its last firing is still within
    // the interval.
    p.state.lastRateZone = direction;
    if (same && withinInterval(p.state.lastRateFiredAt, p.now, p.reAlertSeconds)) {
        return std::nullopt;
    }
    if (p.quiet) {
        return std::nullopt;
    }
    p.state.lastRateFiredAt = p.now;
    return direction;
}

// Not silenced by quiet hours: it warns of an urgent low, which always breaks through.
bool predictedLowStep(const Pass& p, const QList<GlucoseReading>& history) {
    if (p.config.predictiveLowMinutes <= 0) {
        p.state.lastPredictiveLowAt.reset();
        return false;
    }
    if (historyIsStale(history, p.now)) {
        return false;
    }
    const std::optional<double> rate = rateOfChange(history);
    if (!rate) {
        p.state.lastPredictiveLowAt.reset();
        return false;
    }
    // Picks the newest reading by timestamp, so this step does not depend on the history order.
    const GlucoseReading& newest = *std::max_element(
        history.cbegin(), history.cend(),
        [](const GlucoseReading& a, const GlucoseReading& b) { return a.timestamp < b.timestamp; });
    const double v = static_cast<double>(newest.valueMgdl);
    const double urgentLow = static_cast<double>(p.config.threshold(AlertKind::urgentLow));
    const double high = static_cast<double>(p.config.threshold(AlertKind::high));
    // A candidate is falling, at or above urgent low, and below high. The high bound is dropped
    // when urgent low is set at or above high.
    const bool candidate = *rate < 0 && v >= urgentLow && (urgentLow >= high || v < high);
    if (!candidate) {
        p.state.lastPredictiveLowAt.reset();
        return false;
    }
    // The projection is a straight line. 90 mg/dL falling 2 per minute over 20 minutes gives 50,
    // which is under an urgent low of 55, so it alerts. At 1 per minute it gives 70 and the mark
    // is cleared.
    const double projected = v + *rate * static_cast<double>(p.config.predictiveLowMinutes);
    if (projected >= urgentLow) {
        p.state.lastPredictiveLowAt.reset();
        return false;
    }
    if (withinInterval(p.state.lastPredictiveLowAt, p.now, p.reAlertSeconds)) {
        return false;
    }
    p.state.lastPredictiveLowAt = p.now;
    return true;
}

} // namespace

// Works on a copy of the state, and each family undoes only its own marks.
AlertState withoutFiredAlert(AlertState state, const FiredAlert& alert) {
    // Only a mark this alert left is taken back; a later firing stands.
    const auto takeBack = [&alert](std::optional<Instant>& mark) {
        if (mark != alert.at) {
            return false;
        }
        mark = alert.previousAt;
        return true;
    };
    switch (alert.family) {
    case FiredAlert::Family::threshold: {
        if (!alert.zone) {
            break;
        }
        const auto it = state.lastFiredAt.find(*alert.zone);
        // A different time means a later pass fired this zone again, and that firing stays.
        if (it == state.lastFiredAt.end() || *it != alert.at) {
            break;
        }
        if (alert.previousAt) {
            *it = *alert.previousAt;
        } else {
            state.lastFiredAt.erase(it);
        }
        if (state.lastZone == alert.zone) {
            state.lastZone = alert.previousZone;
        }
        // If the judged reading is still the remembered one, the mark goes back to what it was
        // before. If a newer reading was judged in the meantime, the mark is cleared so the newest
        // reading is judged again.
        state.lastEvaluatedReadingTimestamp =
            state.lastEvaluatedReadingTimestamp == alert.readingTimestamp
                ? alert.previousEvaluatedReadingTimestamp
                : std::nullopt;
        break;
    }
    case FiredAlert::Family::signalLost:
        takeBack(state.lastSignalLostAt);
        break;
    case FiredAlert::Family::rateOfChange:
        // The direction is restored only when the firing mark was this alert's and no other
        // direction has replaced it.
        if (takeBack(state.lastRateFiredAt) && state.lastRateZone == alert.direction) {
            state.lastRateZone = alert.previousRateZone;
        }
        break;
    case FiredAlert::Family::predictedLow:
        takeBack(state.lastPredictiveLowAt);
        break;
    }
    return state;
}

// Fits mg/dL against minutes counted from the first point in the window.
std::optional<double> rateOfChange(const QList<GlucoseReading>& readings) {
    if (readings.isEmpty()) {
        return std::nullopt;
    }
    Instant latest = readings.constFirst().timestamp;
    for (const GlucoseReading& r : readings) {
        latest = std::max(latest, r.timestamp);
    }
    QList<GlucoseReading> window;
    for (const GlucoseReading& r : readings) {
        // The window is measured back from the newest timestamp, not from now. A reading exactly
        // 960 s older than the newest is kept.
        if (secondsBetween(r.timestamp, latest) <= rateWindowSeconds) {
            window.append(r);
        }
    }
    // The stable sort keeps equal timestamps in input order. Afterwards the first and last entries
    // give the span.
    std::stable_sort(
        window.begin(), window.end(),
        [](const GlucoseReading& a, const GlucoseReading& b) { return a.timestamp < b.timestamp; });
    if (window.size() < minimumRatePoints) {
        return std::nullopt;
    }
    const Instant first = window.constFirst().timestamp;
    if (secondsBetween(first, window.constLast().timestamp) < minimumRateSpanSeconds) {
        return std::nullopt;
    }
    // Readings at 0, 5 and 10 minutes with values 100, 90 and 80 give means of 5 and 90, a
    // numerator of -100 and a denominator of 50. The slope is -2 mg/dL per minute.
    const auto n = static_cast<double>(window.size());
    double meanX = 0;
    double meanY = 0;
    for (const GlucoseReading& r : window) {
        meanX += secondsBetween(first, r.timestamp) / 60.0;
        meanY += static_cast<double>(r.valueMgdl);
    }
    meanX /= n;
    meanY /= n;
    double numerator = 0;
    double denominator = 0;
    for (const GlucoseReading& r : window) {
        const double dx = secondsBetween(first, r.timestamp) / 60.0 - meanX;
        numerator += dx * (static_cast<double>(r.valueMgdl) - meanY);
        denominator += dx * dx;
    }
    // Written as not-greater-than-zero so that a NaN denominator also gives nullopt.
    if (!(denominator > 0)) {
        return std::nullopt;
    }
    return numerator / denominator;
}

AlertEvaluation evaluateAlerts(const std::optional<GlucoseReading>& reading,
                               const AlertConfig& config, const AlertState& state,
                               const std::optional<GlucoseReading>& lastReading, Instant awakeSince,
                               const QList<GlucoseReading>& history, GlucoseUnit unit,
                               bool deliverable, Instant now, const QTimeZone& timeZone) {
    // Every early return still carries the normalised config and the unchanged state.
    AlertEvaluation result{state, {}, {}, {}, config.normalized()};
    if (!config.enabled || !deliverable) {
        return result;
    }
    const AlertConfig& c = result.config;
    // Snooze holds only strictly before snoozedUntil; at that instant alerts resume.
    const bool snoozed = state.snoozedUntil && now < *state.snoozedUntil;
    if (snoozed) {
        return result;
    }
    // Quiet hours are judged once per pass in the given zone, so every step sees the same answer.
    const Pass pass{
        c,
        result.state,
        now,
        c.quietHours && c.quietHours->contains(now, timeZone),
        static_cast<double>(c.reAlertMinutes) * 60.0,
    };

    using Family = FiredAlert::Family;
    if (reading) {
        if (const auto event = thresholdStep(pass, state, *reading)) {
            result.events.append(*event);
            result.notifications.append(
                AlertNotificationCopy::threshold(event->kind, *reading, unit));
            // Read from the input state, so previousAt is the mark from before this pass, not the
            // one thresholdStep just wrote.
            const auto before = state.lastFiredAt.constFind(event->kind);
            result.fired.append(FiredAlert{
                .family = Family::threshold,
                .at = now,
                .previousAt =
                    before == state.lastFiredAt.cend() ? std::nullopt : std::optional{*before},
                .zone = event->kind,
                .readingTimestamp = reading->timestamp,
                .previousZone = state.lastZone,
                .previousEvaluatedReadingTimestamp = state.lastEvaluatedReadingTimestamp,
            });
        }
    }
    if (signalLostStep(pass, lastReading, awakeSince)) {
        // signalLostStep returns true only with a lastReading. The minutes count from that reading
        // and are truncated, so 45.9 becomes 45, even when the loss itself was counted from a
        // later wake.
        const auto minutes =
            static_cast<qint64>(std::trunc(secondsBetween(lastReading->timestamp, now) / 60.0));
        result.notifications.append(
            AlertNotificationCopy::signalLost(minutes, *lastReading, unit, now));
        result.fired.append(FiredAlert{
            .family = Family::signalLost, .at = now, .previousAt = state.lastSignalLostAt});
    }
    // rateStep fires only with a fresh, and therefore non-empty, history, so constFirst has an
    // entry.
    if (const auto direction = rateStep(pass, state, history)) {
        result.notifications.append(
            AlertNotificationCopy::rateOfChange(*direction, history.constFirst(), unit, now));
        result.fired.append(FiredAlert{.family = Family::rateOfChange,
                                       .at = now,
                                       .previousAt = state.lastRateFiredAt,
                                       .direction = direction,
                                       .previousRateZone = state.lastRateZone});
    }
    if (predictedLowStep(pass, history)) {
        result.notifications.append(
            AlertNotificationCopy::predictedLow(history.constFirst(), unit, now));
        result.fired.append(FiredAlert{
            .family = Family::predictedLow, .at = now, .previousAt = state.lastPredictiveLowAt});
    }
    return result;
}

} // namespace dorvelle
