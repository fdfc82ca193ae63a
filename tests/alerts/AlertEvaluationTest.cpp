/*
 * Table-driven Qt tests of evaluateAlerts, which turns one refresh pass (new reading, last
 * reading, history, config, remembered state, clock and time zone) into a new AlertState,
 * AlertEvents and the notifications to post. Each Scenario row starts from an enabled config at
 * noon UTC and derives its expected state by copying the input state and applying a change. pass
 * runs a row and compares state, events, notifications and the normalised config. urgentLowEpisode
 * and takingBackAFiredAlert chain passes, each fed the state the previous one returned, and the
 * last pair checks rateOfChange on its own.
 */
#include "AlertEvaluation.h"
#include "AlertTestPrinting.h"

#include <QTest>

using namespace dorvelle;
using namespace Qt::StringLiterals;

namespace {

using C = AlertNotificationCopy;
using Reason = AlertEvent::Reason;

// Every instant falls on one fixed UTC day, so scenarios differ only in clock time; quiet-hour
// rows depend on that.
Instant at(int hour, int minute, int second = 0) {
    return instantFromQDateTime(
        QDateTime(QDate(2026, 3, 10), QTime(hour, minute, second), QTimeZone::utc()));
}

// Minutes may be fractional: before(noon, 15.5) lies 930 s before noon. A positive value always
// moves into the past.
Instant before(Instant t, double minutes) {
    return addSeconds(t, -minutes * 60);
}

// Default clock of every Scenario, outside the 22:00–07:00 quiet hours used below.
const Instant noon = at(12, 0);
// Inside the default quiet-hours window that quietAt switches on.
const Instant lateEvening = at(23, 30);

// Readings every stepMinutes, the last one 30 s before `newestAt`; given oldest first, returned
// newest first as the controller keeps its history.
QList<GlucoseReading> series(Instant newestAt, double stepMinutes, QList<qint64> oldestFirst) {
    QList<GlucoseReading> readings;
    // The newest reading is 30 s old at newestAt, well under the freshness limit, so a history
    // built for `now` counts as current.
    const Instant newest = addSeconds(newestAt, -30);
    for (qsizetype i = 0; i < oldestFirst.size(); ++i) {
        // Index i counts from the oldest, so with step 5 and four values the readings sit 15, 10,
        // 5 and 0 minutes before `newest`.
        const double minutesBack = stepMinutes * double(oldestFirst.size() - 1 - i);
        // prepend reverses the order given, so the last value passed in ends up first.
        readings.prepend({oldestFirst[i], GlucoseTrend::flat, before(newest, minutesBack)});
    }
    return readings;
}

// Only `enabled` is set; other fields keep AlertConfig's defaults, which rows such as "equal to
// urgent low with low off" and "rate alert off" rely on.
AlertConfig enabledConfig() {
    AlertConfig c;
    c.enabled = true;
    return c;
}

// One pass: its inputs and what must come out.
struct Scenario {
    // Rows start from these defaults and change single fields.
    AlertConfig config = enabledConfig();
    // Remembered state fed into the pass; `expected` is derived from it.
    AlertState state;
    // Reading brought by this refresh, if any; signal-lost, rate and prediction rows leave it
    // empty.
    std::optional<GlucoseReading> reading;
    // Newest reading ever seen; the signal-lost check measures the gap from it.
    std::optional<GlucoseReading> lastReading;
    // Two hours awake by default, so a wake does not shorten the signal-lost gap unless a row
    // moves it.
    Instant awakeSince = before(noon, 120);
    QList<GlucoseReading> history;
    // When false, the rows expect the pass to change nothing at all.
    bool deliverable = true;
    Instant now = noon;
    // Zone in which quiet hours are judged; only the time-zone row changes it.
    QTimeZone zone = QTimeZone::utc();

    // Filled by expecting or unchanged, which copy `state` at the moment of the call, so set
    // `state` first.
    AlertState expected;
    // Only threshold alerts produce events; rate, predicted-low and signal-lost rows post
    // notifications without them.
    QList<AlertEvent> events;
    // Notifications in the exact order the pass must post them.
    QList<AlertNotificationCopy> posted;

    // The refresh brought `r`: it is also the last reading and the whole history.
    Scenario& withReading(qint64 value, double ageSeconds = 60) {
        // Age counts back from `now`, so call quietAt before this when moving the clock; the
        // default 60 s is fresh.
        reading = GlucoseReading{value, GlucoseTrend::flat, addSeconds(now, -ageSeconds)};
        lastReading = reading;
        history = {*reading};
        return *this;
    }
    // A history without a new reading in this pass (failed refresh, settings change).
    Scenario& withHistory(QList<GlucoseReading> readings) {
        history = std::move(readings);
        // History is newest first, so its first element is the last reading; an empty history
        // means no reading ever.
        lastReading = history.isEmpty() ? std::nullopt : std::optional(history.constFirst());
        return *this;
    }
    // Moves the clock, keeps the two-hour wake margin relative to it, and installs a default
    // QuietHours giving the 22:00–07:00 window these rows assume.
    Scenario& quietAt(Instant t) {
        now = t;
        awakeSince = before(t, 120);
        // Assigning a fresh QuietHours drops any overrideKinds, so add overrides after this call.
        config.quietHours = QuietHours{};
        return *this;
    }
    // `change` edits a copy of the current input state; later edits to `state` are not carried
    // into `expected`.
    Scenario& expecting(auto change) {
        expected = state;
        change(expected);
        return *this;
    }
    Scenario& unchanged() {
        expected = state;
        return *this;
    }
};

} // namespace

// Lets a whole Scenario travel through QTest's data table as one column.
Q_DECLARE_METATYPE(Scenario)

class AlertEvaluationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pass_data() {
        QTest::addColumn<Scenario>("s");
        const auto mgdl = GlucoseUnit::mgdl;

        // --- threshold alerts ---
        {
            // 54 is under urgent low 55 with low off by default: first entry fires as `entered`,
            // stamping lastFiredAt with now and recording the reading timestamp.
            Scenario s;
            s.withReading(54).expecting([&](AlertState& e) {
                e.lastZone = AlertKind::urgentLow;
                e.lastFiredAt[AlertKind::urgentLow] = noon;
                e.lastEvaluatedReadingTimestamp = s.reading->timestamp;
            });
            s.events = {{AlertKind::urgentLow, 54, Reason::entered}};
            s.posted = {C::threshold(AlertKind::urgentLow, *s.reading, mgdl)};
            QTest::newRow("urgent low entered") << s;
        }
        {
            // The timestamp equals lastEvaluatedReadingTimestamp, so the reading is skipped
            // entirely although it is still urgent low.
            Scenario s;
            s.withReading(54, 120);
            s.state.lastZone = AlertKind::urgentLow;
            s.state.lastFiredAt[AlertKind::urgentLow] = before(noon, 1);
            s.state.lastEvaluatedReadingTimestamp = s.reading->timestamp;
            s.unchanged();
            QTest::newRow("same reading again") << s;
        }
        {
            // The last alert was 5 minutes ago, inside the default re-alert interval; only the new
            // timestamp is recorded.
            Scenario s;
            s.withReading(53);
            s.state.lastZone = AlertKind::urgentLow;
            s.state.lastFiredAt[AlertKind::urgentLow] = before(noon, 5);
            s.state.lastEvaluatedReadingTimestamp = before(noon, 6);
            s.expecting(
                [&](AlertState& e) { e.lastEvaluatedReadingTimestamp = s.reading->timestamp; });
            QTest::newRow("new reading inside the re-alert interval") << s;
        }
        {
            // 30 minutes since the last alert lets it fire again, as reAlert because the zone did
            // not change.
            Scenario s;
            s.withReading(53);
            s.state.lastZone = AlertKind::urgentLow;
            s.state.lastFiredAt[AlertKind::urgentLow] = before(noon, 30);
            s.expecting([&](AlertState& e) {
                e.lastFiredAt[AlertKind::urgentLow] = noon;
                e.lastEvaluatedReadingTimestamp = s.reading->timestamp;
            });
            s.events = {{AlertKind::urgentLow, 53, Reason::reAlert}};
            s.posted = {C::threshold(AlertKind::urgentLow, *s.reading, mgdl)};
            QTest::newRow("re-alert once the interval has passed") << s;
        }
        {
            Scenario s;
            s.withReading(53);
            s.config.reAlertMinutes = 0; // normalised to one minute
            s.state.lastZone = AlertKind::urgentLow;
            // 59 s is under the one-minute floor, so no re-alert even with the interval set to
            // zero.
            s.state.lastFiredAt[AlertKind::urgentLow] = addSeconds(noon, -59);
            s.expecting(
                [&](AlertState& e) { e.lastEvaluatedReadingTimestamp = s.reading->timestamp; });
            QTest::newRow("re-alert interval is at least a minute") << s;
        }
        {
            Scenario s;
            s.withReading(53);
            s.state.lastZone = AlertKind::urgentLow;
            // A lastFiredAt an hour ahead of now must not suppress the alert; the pass re-alerts
            // and overwrites it with now.
            s.state.lastFiredAt[AlertKind::urgentLow] = addSeconds(noon, 3600);
            s.expecting([&](AlertState& e) {
                e.lastFiredAt[AlertKind::urgentLow] = noon;
                e.lastEvaluatedReadingTimestamp = s.reading->timestamp;
            });
            s.events = {{AlertKind::urgentLow, 53, Reason::reAlert}};
            s.posted = {C::threshold(AlertKind::urgentLow, *s.reading, mgdl)};
            QTest::newRow("last alert in the future (clock set back) does not hold it") << s;
        }
        {
            // 55 is equal to urgent low, not below it; with low off it counts as in range, so the
            // remembered zone is cleared without an event.
            Scenario s;
            s.withReading(55);
            s.state.lastZone = AlertKind::urgentLow;
            s.expecting([&](AlertState& e) {
                e.lastZone.reset();
                e.lastEvaluatedReadingTimestamp = s.reading->timestamp;
            });
            QTest::newRow("equal to urgent low with low off is in range") << s;
        }
        {
            Scenario s;
            // With low switched on the same 55 is classified as low and fires as a new entry.
            s.config.kindEnabled[AlertKind::low] = true;
            s.withReading(55).expecting([&](AlertState& e) {
                e.lastZone = AlertKind::low;
                e.lastFiredAt[AlertKind::low] = noon;
                e.lastEvaluatedReadingTimestamp = s.reading->timestamp;
            });
            s.events = {{AlertKind::low, 55, Reason::entered}};
            s.posted = {C::threshold(AlertKind::low, *s.reading, mgdl)};
            QTest::newRow("equal to urgent low with low on is low") << s;
        }
        {
            Scenario s;
            s.config.kindEnabled[AlertKind::low] = true;
            // 50 falls below both bounds; the more severe zone is the one chosen.
            s.withReading(50).expecting([&](AlertState& e) {
                e.lastZone = AlertKind::urgentLow;
                e.lastFiredAt[AlertKind::urgentLow] = noon;
                e.lastEvaluatedReadingTimestamp = s.reading->timestamp;
            });
            s.events = {{AlertKind::urgentLow, 50, Reason::entered}};
            s.posted = {C::threshold(AlertKind::urgentLow, *s.reading, mgdl)};
            QTest::newRow("urgent low wins over low") << s;
        }
        {
            Scenario s;
            s.config.kindEnabled[AlertKind::high] = true;
            // 250 exceeds both high and urgent high; urgent high is chosen.
            s.withReading(250).expecting([&](AlertState& e) {
                e.lastZone = AlertKind::urgentHigh;
                e.lastFiredAt[AlertKind::urgentHigh] = noon;
                e.lastEvaluatedReadingTimestamp = s.reading->timestamp;
            });
            s.events = {{AlertKind::urgentHigh, 250, Reason::entered}};
            s.posted = {C::threshold(AlertKind::urgentHigh, *s.reading, mgdl)};
            QTest::newRow("urgent high wins over high") << s;
        }
        {
            Scenario s;
            s.config.kindEnabled[AlertKind::high] = true;
            // 180 equals the high threshold and does not trigger it.
            s.withReading(180).expecting(
                [&](AlertState& e) { e.lastEvaluatedReadingTimestamp = s.reading->timestamp; });
            QTest::newRow("equal to high is in range") << s;
        }
        {
            Scenario s;
            // With urgent low off, 40 raises nothing and no zone is remembered.
            s.config.kindEnabled[AlertKind::urgentLow] = false;
            s.withReading(40).expecting(
                [&](AlertState& e) { e.lastEvaluatedReadingTimestamp = s.reading->timestamp; });
            QTest::newRow("zone switched off") << s;
        }
        {
            Scenario s;
            s.config.kindEnabled[AlertKind::low] = true;
            s.withReading(65);
            s.state.lastZone = AlertKind::urgentLow;
            // Coming from urgent low into low: low fired only 5 minutes ago, yet the change of
            // zone fires at once as `entered`.
            s.state.lastFiredAt = {{AlertKind::urgentLow, before(noon, 1)},
                                   {AlertKind::low, before(noon, 5)}};
            s.expecting([&](AlertState& e) {
                e.lastZone = AlertKind::low;
                e.lastFiredAt[AlertKind::low] = noon;
                e.lastEvaluatedReadingTimestamp = s.reading->timestamp;
            });
            s.events = {{AlertKind::low, 65, Reason::entered}};
            s.posted = {C::threshold(AlertKind::low, *s.reading, mgdl)};
            QTest::newRow("a different zone alerts at once") << s;
        }
        {
            Scenario s;
            // 901 s is past the 900 s freshness limit: no zone is judged or remembered, only the
            // timestamp is recorded so the reading is not revisited.
            s.withReading(50, 901).expecting(
                [&](AlertState& e) { e.lastEvaluatedReadingTimestamp = s.reading->timestamp; });
            QTest::newRow("stale reading only records its timestamp") << s;
        }
        {
            Scenario s;
            // Boundary of the row above: exactly 900 s is still fresh.
            s.withReading(50, 900).expecting([&](AlertState& e) {
                e.lastZone = AlertKind::urgentLow;
                e.lastFiredAt[AlertKind::urgentLow] = noon;
                e.lastEvaluatedReadingTimestamp = s.reading->timestamp;
            });
            s.events = {{AlertKind::urgentLow, 50, Reason::entered}};
            s.posted = {C::threshold(AlertKind::urgentLow, *s.reading, mgdl)};
            QTest::newRow("900 s old is still fresh") << s;
        }

        // --- quiet hours (22:00–07:00 unless said otherwise) ---
        {
            Scenario s;
            s.config.kindEnabled[AlertKind::low] = true;
            // Low in quiet hours: the zone is remembered but lastFiredAt is not stamped and
            // nothing is posted, so it can alert once quiet hours end.
            s.quietAt(lateEvening).withReading(65).expecting([&](AlertState& e) {
                e.lastZone = AlertKind::low;
                e.lastEvaluatedReadingTimestamp = s.reading->timestamp;
            });
            QTest::newRow("quiet hours remember low without alerting") << s;
        }
        {
            Scenario s;
            s.config.kindEnabled[AlertKind::low] = true;
            // At exactly 07:00 quiet hours are over; a remembered low with no lastFiredAt
            // re-alerts on the next new reading.
            s.quietAt(at(7, 0)).withReading(66);
            s.state.lastZone = AlertKind::low;
            s.expecting([&](AlertState& e) {
                e.lastFiredAt[AlertKind::low] = s.now;
                e.lastEvaluatedReadingTimestamp = s.reading->timestamp;
            });
            s.events = {{AlertKind::low, 66, Reason::reAlert}};
            s.posted = {C::threshold(AlertKind::low, *s.reading, mgdl)};
            QTest::newRow("held-back low alerts when quiet hours end") << s;
        }
        {
            // The reading held back at 06:59 is not judged twice: the next reading alerts.
            Scenario s;
            s.config.kindEnabled[AlertKind::low] = true;
            s.quietAt(at(7, 0)).withReading(66);
            s.state.lastZone = AlertKind::low;
            // Already evaluated, so the reading is skipped although it would now alert.
            s.state.lastEvaluatedReadingTimestamp = s.reading->timestamp;
            s.unchanged();
            QTest::newRow("held-back reading is not judged again") << s;
        }
        {
            Scenario s;
            // Urgent low is not muted by quiet hours even without being listed as an override.
            s.quietAt(lateEvening).withReading(50).expecting([&](AlertState& e) {
                e.lastZone = AlertKind::urgentLow;
                e.lastFiredAt[AlertKind::urgentLow] = s.now;
                e.lastEvaluatedReadingTimestamp = s.reading->timestamp;
            });
            s.events = {{AlertKind::urgentLow, 50, Reason::entered}};
            s.posted = {C::threshold(AlertKind::urgentLow, *s.reading, mgdl)};
            QTest::newRow("urgent low breaks through quiet hours") << s;
        }
        {
            Scenario s;
            s.config.kindEnabled[AlertKind::low] = true;
            s.quietAt(lateEvening).withReading(65);
            // Added after quietAt because quietAt replaces the QuietHours value.
            s.config.quietHours->overrideKinds.insert(AlertKind::low);
            s.expecting([&](AlertState& e) {
                e.lastZone = AlertKind::low;
                e.lastFiredAt[AlertKind::low] = s.now;
                e.lastEvaluatedReadingTimestamp = s.reading->timestamp;
            });
            s.events = {{AlertKind::low, 65, Reason::entered}};
            s.posted = {C::threshold(AlertKind::low, *s.reading, mgdl)};
            QTest::newRow("override kind alerts in quiet hours") << s;
        }
        {
            // 21:30 UTC is 22:30 an hour east: quiet there.
            Scenario s;
            s.config.kindEnabled[AlertKind::low] = true;
            s.quietAt(at(21, 30)).withReading(65);
            // Fixed offset of 3600 s east; quiet hours use wall time in this zone, not UTC.
            s.zone = QTimeZone(3600);
            s.expecting([&](AlertState& e) {
                e.lastZone = AlertKind::low;
                e.lastEvaluatedReadingTimestamp = s.reading->timestamp;
            });
            QTest::newRow("quiet hours follow the given time zone") << s;
        }

        // --- guards ---
        {
            Scenario s;
            s.withReading(50).unchanged();
            // An undeliverable pass must not even record the reading timestamp, leaving the
            // reading to be judged again.
            s.deliverable = false;
            QTest::newRow("not deliverable changes nothing") << s;
        }
        {
            Scenario s;
            s.withReading(50).unchanged();
            // With alerts off nothing changes, yet pass still checks the returned config against
            // the normalised input.
            s.config.enabled = false;
            QTest::newRow("alerts off change nothing") << s;
        }

        // --- signal lost (30 min) ---
        const GlucoseReading last31{112, GlucoseTrend::flat, before(noon, 31)};
        {
            // No new reading and a 31-minute gap, past the 30-minute limit: signal lost is posted
            // and stamped with now, without an AlertEvent.
            Scenario s;
            s.lastReading = last31;
            s.expecting([&](AlertState& e) { e.lastSignalLostAt = noon; });
            s.posted = {C::signalLost(31, last31, mgdl, noon)};
            QTest::newRow("signal lost") << s;
        }
        {
            Scenario s;
            s.lastReading = last31;
            // The gap is now 31 min 59 s, yet the copy still says 31 because minutes are
            // truncated.
            s.now = addSeconds(noon, 59);
            s.expecting([&](AlertState& e) { e.lastSignalLostAt = s.now; });
            s.posted = {C::signalLost(31, last31, mgdl, s.now)};
            QTest::newRow("signal lost minutes round toward zero") << s;
        }
        {
            Scenario s;
            s.lastReading = last31;
            // Signal lost was posted 10 minutes ago, inside the repeat interval, so nothing is
            // posted.
            s.state.lastSignalLostAt = before(noon, 10);
            s.unchanged();
            QTest::newRow("signal lost inside the re-alert interval") << s;
        }
        {
            Scenario s;
            // The copy carries the full 61-minute gap, not the time since the previous post 30
            // minutes ago.
            s.lastReading = GlucoseReading{112, GlucoseTrend::flat, before(noon, 61)};
            s.state.lastSignalLostAt = before(noon, 30);
            s.expecting([&](AlertState& e) { e.lastSignalLostAt = noon; });
            s.posted = {C::signalLost(61, *s.lastReading, mgdl, noon)};
            QTest::newRow("signal lost repeats after the interval") << s;
        }
        {
            Scenario s;
            // The last reading is 300 minutes old but the device has been awake only 5, so the gap
            // counts from the wake, falls under 30 minutes and clears the episode.
            s.lastReading = GlucoseReading{112, GlucoseTrend::flat, before(noon, 300)};
            s.awakeSince = before(noon, 5);
            s.state.lastSignalLostAt = before(noon, 200);
            s.expecting([](AlertState& e) { e.lastSignalLostAt.reset(); });
            QTest::newRow("a recent wake restarts the count") << s;
        }
        {
            Scenario s;
            // Any fresh reading ends the signal-lost episode by clearing lastSignalLostAt.
            s.withReading(112, 120);
            s.state.lastSignalLostAt = before(noon, 10);
            s.expecting([&](AlertState& e) {
                e.lastSignalLostAt.reset();
                e.lastEvaluatedReadingTimestamp = s.reading->timestamp;
            });
            QTest::newRow("a fresh reading ends the episode") << s;
        }
        {
            Scenario s;
            s.quietAt(lateEvening);
            // A 31-minute gap inside quiet hours: nothing is posted and nothing stamped.
            s.lastReading = GlucoseReading{112, GlucoseTrend::flat, before(lateEvening, 31)};
            s.unchanged();
            QTest::newRow("signal lost is silent in quiet hours") << s;
        }
        {
            Scenario s;
            // Zero turns the check off and also clears any remembered episode.
            s.config.signalLostMinutes = 0;
            s.lastReading = last31;
            s.state.lastSignalLostAt = before(noon, 10);
            s.expecting([](AlertState& e) { e.lastSignalLostAt.reset(); });
            QTest::newRow("signal lost off") << s;
        }
        {
            Scenario s;
            // Without any lastReading no gap can be measured, and the remembered episode is
            // cleared.
            s.state.lastSignalLostAt = before(noon, 10);
            s.expecting([](AlertState& e) { e.lastSignalLostAt.reset(); });
            QTest::newRow("no reading ever") << s;
        }

        // --- rate of change (2 mg/dL per minute) ---
        const auto rising = [](Instant now) { return series(now, 5, {100, 110, 120, 130}); };
        // rising goes up 10 every 5 minutes, 2 mg/dL per minute; this mirror falls at 2. Meeting
        // the threshold exactly counts as fast in the rows below.
        const auto falling = [](Instant now) { return series(now, 5, {130, 120, 110, 100}); };
        const auto rateConfig = [] {
            AlertConfig c = enabledConfig();
            // A non-zero rate threshold switches the rate alert on; the default leaves it off, as
            // "rate alert off" shows.
            c.rateAlertMgdlPerMin = 2;
            return c;
        };
        {
            Scenario s;
            s.config = rateConfig();
            // Rate alerts raise no event: only direction, time and a notification built from the
            // newest reading.
            s.withHistory(rising(noon)).expecting([](AlertState& e) {
                e.lastRateZone = RateAlertKind::risingFast;
                e.lastRateFiredAt = noon;
            });
            s.posted = {C::rateOfChange(RateAlertKind::risingFast, s.history.first(), mgdl, noon)};
            QTest::newRow("rising fast") << s;
        }
        {
            Scenario s;
            s.config = rateConfig();
            s.withHistory(falling(noon)).expecting([](AlertState& e) {
                e.lastRateZone = RateAlertKind::fallingFast;
                e.lastRateFiredAt = noon;
            });
            s.posted = {C::rateOfChange(RateAlertKind::fallingFast, s.history.first(), mgdl, noon)};
            QTest::newRow("falling fast") << s;
        }
        {
            Scenario s;
            s.config = rateConfig();
            // A threshold of 3 exceeds the slope of 2, so the remembered direction is cleared.
            s.config.rateAlertMgdlPerMin = 3;
            s.withHistory(rising(noon));
            s.state.lastRateZone = RateAlertKind::risingFast;
            s.expecting([](AlertState& e) { e.lastRateZone.reset(); });
            QTest::newRow("slower than the threshold ends the episode") << s;
        }
        {
            Scenario s;
            s.config = rateConfig();
            s.withHistory(rising(noon));
            s.state.lastRateZone = RateAlertKind::risingFast;
            // 5 minutes is inside the repeat interval; the 30 minutes of the next row is outside
            // it.
            s.state.lastRateFiredAt = before(noon, 5);
            s.unchanged();
            QTest::newRow("same direction inside the interval") << s;
        }
        {
            Scenario s;
            s.config = rateConfig();
            s.withHistory(rising(noon));
            s.state.lastRateZone = RateAlertKind::risingFast;
            s.state.lastRateFiredAt = before(noon, 30);
            s.expecting([](AlertState& e) { e.lastRateFiredAt = noon; });
            s.posted = {C::rateOfChange(RateAlertKind::risingFast, s.history.first(), mgdl, noon)};
            QTest::newRow("same direction after the interval") << s;
        }
        {
            Scenario s;
            s.config = rateConfig();
            s.withHistory(falling(noon));
            // A change of direction alerts regardless of lastRateFiredAt.
            s.state.lastRateZone = RateAlertKind::risingFast;
            s.state.lastRateFiredAt = before(noon, 5);
            s.expecting([](AlertState& e) {
                e.lastRateZone = RateAlertKind::fallingFast;
                e.lastRateFiredAt = noon;
            });
            s.posted = {C::rateOfChange(RateAlertKind::fallingFast, s.history.first(), mgdl, noon)};
            QTest::newRow("turning round alerts at once") << s;
        }
        {
            Scenario s;
            s.config = rateConfig();
            // In quiet hours the direction is remembered but lastRateFiredAt is not stamped, so
            // nothing is posted.
            s.quietAt(lateEvening).withHistory(rising(lateEvening)).expecting([](AlertState& e) {
                e.lastRateZone = RateAlertKind::risingFast;
            });
            QTest::newRow("rate is silent in quiet hours") << s;
        }
        {
            Scenario s;
            s.config = rateConfig();
            // The newest reading is 16 minutes old (15.5 plus 30 s): too old for a rate, so the
            // state is left alone rather than cleared.
            s.withHistory(rising(before(noon, 15.5)));
            s.state.lastRateZone = RateAlertKind::risingFast;
            s.unchanged();
            QTest::newRow("stale history changes nothing") << s;
        }
        {
            Scenario s;
            s.config = rateConfig();
            // Two readings give no rate, and a missing rate clears the remembered direction,
            // unlike stale history above.
            s.withHistory(series(noon, 5, {100, 130}));
            s.state.lastRateZone = RateAlertKind::risingFast;
            s.expecting([](AlertState& e) { e.lastRateZone.reset(); });
            QTest::newRow("no rate from two readings") << s;
        }
        {
            Scenario s;
            // Default config has rate alerts off, which clears any remembered direction.
            s.withHistory(rising(noon));
            s.state.lastRateZone = RateAlertKind::risingFast;
            s.expecting([](AlertState& e) { e.lastRateZone.reset(); });
            QTest::newRow("rate alert off") << s;
        }

        // --- predicted urgent low (30 min; urgent low 55, high 180) ---
        const auto predictiveConfig = [] {
            AlertConfig c = enabledConfig();
            // How far ahead the trend is projected.
            c.predictiveLowMinutes = 30;
            return c;
        };
        // 1.5 mg/dL per minute down to 90: projects 45.
        const auto towardLow = [](Instant now) { return series(now, 2, {102, 99, 96, 93, 90}); };
        {
            Scenario s;
            s.config = predictiveConfig();
            // 90 lies between urgent low 55 and high 180, and projecting it 30 minutes at -1.5 per
            // minute gives 45, under 55, so the alert fires without an event.
            s.withHistory(towardLow(noon)).expecting([](AlertState& e) {
                e.lastPredictiveLowAt = noon;
            });
            s.posted = {C::predictedLow(s.history.first(), mgdl, noon)};
            QTest::newRow("predicted low") << s;
        }
        {
            Scenario s;
            s.config = predictiveConfig();
            // Unlike low and rate alerts, predicted low is posted during quiet hours.
            s.quietAt(lateEvening).withHistory(towardLow(lateEvening)).expecting([](AlertState& e) {
                e.lastPredictiveLowAt = lateEvening;
            });
            s.posted = {C::predictedLow(s.history.first(), mgdl, lateEvening)};
            QTest::newRow("predicted low also in quiet hours") << s;
        }
        {
            Scenario s;
            s.config = predictiveConfig();
            s.withHistory(towardLow(noon));
            // 10 minutes since the last prediction is within the repeat interval; 30 in the next
            // row is outside it.
            s.state.lastPredictiveLowAt = before(noon, 10);
            s.unchanged();
            QTest::newRow("predicted low inside the interval") << s;
        }
        {
            Scenario s;
            s.config = predictiveConfig();
            s.withHistory(towardLow(noon));
            s.state.lastPredictiveLowAt = before(noon, 30);
            s.expecting([](AlertState& e) { e.lastPredictiveLowAt = noon; });
            s.posted = {C::predictedLow(s.history.first(), mgdl, noon)};
            QTest::newRow("predicted low after the interval") << s;
        }
        {
            // With high set below urgent low there is no upper bound on candidates.
            Scenario s;
            s.config = predictiveConfig();
            s.config.thresholdsMgdl[AlertKind::high] = 50;
            s.withHistory(towardLow(noon)).expecting([](AlertState& e) {
                e.lastPredictiveLowAt = noon;
            });
            s.posted = {C::predictedLow(s.history.first(), mgdl, noon)};
            QTest::newRow("predicted low with high below urgent low") << s;
        }
        // Each row fails one candidate condition: newest 50 is already under 55, newest 190 is
        // above 180, the trend rises, or -0.5 per minute projects 90 to 75, above 55.
        const std::initializer_list<std::pair<const char*, QList<qint64>>> noCandidate = {
            {"already urgent low is no candidate", {62, 59, 56, 53, 50}},
            {"above high is no candidate", {250, 235, 220, 205, 190}},
            {"rising is no candidate", {40, 45, 50, 55, 60}},
            {"projection above urgent low", {94, 93, 92, 91, 90}},
        };
        for (const auto& [tag, values] : noCandidate) {
            Scenario s;
            s.config = predictiveConfig();
            s.config.kindEnabled[AlertKind::urgentLow] = false; // the threshold applies anyway
            s.withHistory(series(noon, 2, values));
            s.state.lastPredictiveLowAt = before(noon, 10);
            // With no candidate a remembered prediction is cleared.
            s.expecting([](AlertState& e) { e.lastPredictiveLowAt.reset(); });
            QTest::newRow(tag) << s;
        }

        // --- everything at once, in posting order ---
        const auto everything = [&] {
            // Newest 65 is low; 89 down to 65 over 8 minutes is -3 per minute, past the threshold
            // of 2; projecting 30 minutes gives 65 - 90 = -25, under urgent low. All three fire.
            Scenario s;
            s.config.kindEnabled[AlertKind::low] = true;
            s.config.rateAlertMgdlPerMin = 2;
            s.config.predictiveLowMinutes = 30;
            s.withHistory(series(noon, 2, {89, 83, 77, 71, 65}));
            // The newest history entry doubles as this pass's reading, so the threshold check runs
            // too.
            s.reading = s.history.first();
            return s;
        };
        {
            Scenario s = everything();
            s.expecting([&](AlertState& e) {
                e.lastZone = AlertKind::low;
                e.lastFiredAt[AlertKind::low] = noon;
                e.lastEvaluatedReadingTimestamp = s.reading->timestamp;
                e.lastRateZone = RateAlertKind::fallingFast;
                e.lastRateFiredAt = noon;
                e.lastPredictiveLowAt = noon;
            });
            s.events = {{AlertKind::low, 65, Reason::entered}};
            // Posting order is threshold, then rate, then predicted low.
            s.posted = {C::threshold(AlertKind::low, *s.reading, mgdl),
                        C::rateOfChange(RateAlertKind::fallingFast, *s.reading, mgdl, noon),
                        C::predictedLow(*s.reading, mgdl, noon)};
            QTest::newRow("threshold, rate and predicted low together") << s;
        }
        {
            Scenario s = everything();
            // Snoozed until one second after now: nothing is posted and the reading timestamp is
            // not recorded, so the reading is judged after the snooze.
            s.state.snoozedUntil = addSeconds(noon, 1);
            s.unchanged();
            QTest::newRow("snoozed: nothing, reading left for later") << s;
        }
        {
            Scenario s = everything();
            // A snooze ending exactly at now no longer holds.
            s.state.snoozedUntil = noon;
            s.expecting([&](AlertState& e) {
                e.lastZone = AlertKind::low;
                e.lastFiredAt[AlertKind::low] = noon;
                e.lastEvaluatedReadingTimestamp = s.reading->timestamp;
                e.lastRateZone = RateAlertKind::fallingFast;
                e.lastRateFiredAt = noon;
                e.lastPredictiveLowAt = noon;
            });
            s.events = {{AlertKind::low, 65, Reason::entered}};
            s.posted = {C::threshold(AlertKind::low, *s.reading, mgdl),
                        C::rateOfChange(RateAlertKind::fallingFast, *s.reading, mgdl, noon),
                        C::predictedLow(*s.reading, mgdl, noon)};
            QTest::newRow("snooze over at its instant") << s;
        }
        {
            Scenario s = everything();
            // Undeliverable overrides all three alerts and leaves every field untouched.
            s.deliverable = false;
            s.unchanged();
            QTest::newRow("not deliverable: nothing at all") << s;
        }
    }
    // Units are fixed to mg/dL here, matching the mgdl used to build every expected notification
    // copy.
    void pass() {
        QFETCH(Scenario, s);
        const AlertEvaluation result =
            evaluateAlerts(s.reading, s.config, s.state, s.lastReading, s.awakeSince, s.history,
                           GlucoseUnit::mgdl, s.deliverable, s.now, s.zone);
        QCOMPARE(result.state, s.expected);
        QCOMPARE(result.events, s.events);
        QCOMPARE(result.notifications, s.posted);
        // The evaluation returns the config it used, which must equal the normalised input, e.g.
        // reAlertMinutes 0 raised to one minute.
        QCOMPARE(result.config, s.config.normalized());
    }

    // The re-alert walk of one low episode, each pass fed the state of the one before.
    void urgentLowEpisode() {
        AlertConfig config = enabledConfig();
        // Signal lost off so only threshold events appear in the walk.
        config.signalLostMinutes = 0;
        AlertState state;
        // Each run passes the reading as new reading, last reading and whole history, awake for an
        // hour, and carries the returned state into the next run.
        const auto run = [&](qint64 value, Instant readingAt, Instant now) {
            const GlucoseReading r{value, GlucoseTrend::flat, readingAt};
            const AlertEvaluation result =
                evaluateAlerts(r, config, state, r, before(now, 60), {r}, GlucoseUnit::mgdl, true,
                               now, QTimeZone::utc());
            state = result.state;
            return result.events;
        };
        using Events = QList<AlertEvent>;
        QCOMPARE(run(54, noon, noon), (Events{{AlertKind::urgentLow, 54, Reason::entered}}));
        // Same reading 30 s later: its timestamp was evaluated, so nothing.
        QCOMPARE(run(54, noon, addSeconds(noon, 30)), Events{});
        // New reading 5 minutes after the alert: still inside the interval.
        QCOMPARE(run(53, addSeconds(noon, 300), addSeconds(noon, 300)), Events{});
        // 30 minutes after the first alert the interval has passed: reAlert.
        QCOMPARE(run(52, addSeconds(noon, 1800), addSeconds(noon, 1800)),
                 (Events{{AlertKind::urgentLow, 52, Reason::reAlert}}));
        // 80 is in range: the zone is forgotten without an event.
        QCOMPARE(run(80, addSeconds(noon, 2100), addSeconds(noon, 2100)), Events{});
        QVERIFY(!state.lastZone);
        // Re-entering after a reading in range alerts at once.
        QCOMPARE(run(54, addSeconds(noon, 2400), addSeconds(noon, 2400)),
                 (Events{{AlertKind::urgentLow, 54, Reason::entered}}));
    }

    // A post that never arrives is taken back out of the memory: the next pass decides exactly
    // that alert again while the others of its pass stay fired, taking back all of them gives
    // the memory the pass started from, and a later firing is never undone.
    void takingBackAFiredAlert() {
        AlertConfig config = enabledConfig();
        config.kindEnabled[AlertKind::low] = true;
        config.rateAlertMgdlPerMin = 2;
        config.predictiveLowMinutes = 30;
        const QList<GlucoseReading> history = series(noon, 2, {89, 83, 77, 71, 65});
        // Last reading 31 minutes old makes signal lost fire too, giving four notifications in one
        // pass.
        const GlucoseReading lastReading{120, GlucoseTrend::flat, before(noon, 31)};
        // An earlier episode of each, long enough ago to alert again.
        AlertState earlier;
        // Each kind fired long enough ago to alert again: low two hours, signal lost 45 minutes,
        // rate an hour.
        earlier.lastZone = AlertKind::low;
        earlier.lastFiredAt[AlertKind::low] = before(noon, 120);
        // Older than the newest history reading, so that reading is evaluated.
        earlier.lastEvaluatedReadingTimestamp = before(noon, 40);
        earlier.lastSignalLostAt = before(noon, 45);
        earlier.lastRateZone = RateAlertKind::fallingFast;
        earlier.lastRateFiredAt = before(noon, 60);
        const auto evaluate = [&](const AlertState& state) {
            return evaluateAlerts(history.constFirst(), config, state, lastReading,
                                  before(noon, 120), history, GlucoseUnit::mgdl, true, noon,
                                  QTimeZone::utc());
        };

        const AlertEvaluation first = evaluate(earlier);
        QCOMPARE(first.notifications.size(), 4);
        // One fired record per notification in the same order, which the index loop below relies
        // on.
        QCOMPARE(first.fired.size(), 4);
        AlertState none = first.state;
        // Taking every alert back, newest firing first, must restore exactly the starting state.
        for (auto it = first.fired.crbegin(); it != first.fired.crend(); ++it) {
            none = withoutFiredAlert(none, *it);
        }
        QCOMPARE(none, earlier);

        AlertState later = first.state;
        // A state where every kind fired again 30 minutes after this pass.
        later.lastFiredAt[AlertKind::low] = addSeconds(noon, 1800);
        later.lastSignalLostAt = addSeconds(noon, 1800);
        later.lastRateFiredAt = addSeconds(noon, 1800);
        later.lastPredictiveLowAt = addSeconds(noon, 1800);
        for (qsizetype i = 0; i < first.fired.size(); ++i) {
            // Taking back one alert lets the next pass decide only that alert again, since the
            // other stamps stay.
            const AlertEvaluation again = evaluate(withoutFiredAlert(first.state, first.fired[i]));
            QCOMPARE(again.notifications, QList{first.notifications[i]});
            // Taking back this pass's firing from a state with newer stamps leaves it untouched.
            QCOMPARE(withoutFiredAlert(later, first.fired[i]), later);
        }
    }

    void rateOfChange_data() {
        QTest::addColumn<QList<GlucoseReading>>("readings");
        QTest::addColumn<std::optional<double>>("rate");
        // Offsets are minutes relative to noon.
        const auto r = [](double minutes, qint64 value) {
            return GlucoseReading{value, GlucoseTrend::flat, addSeconds(noon, minutes * 60)};
        };
        const std::optional<double> none;
        // 10 per 5 minutes is 2 mg/dL per minute.
        QTest::newRow("steady rise")
            << QList{r(0, 100), r(5, 110), r(10, 120), r(15, 130)} << std::optional(2.0);
        // Only the time/value pairs matter, not their order in the list.
        QTest::newRow("any order")
            << QList{r(10, 120), r(0, 100), r(15, 130), r(5, 110)} << std::optional(2.0);
        // The newest is at 15, so -1.05 is 16.05 minutes back and dropped; the outlier 400 would
        // otherwise distort the slope.
        QTest::newRow("older than 16 minutes ignored")
            << QList{r(-1.05, 400), r(0, 100), r(5, 110), r(10, 120), r(15, 130)}
            << std::optional(2.0);
        // -1 is exactly 16 minutes before the newest and is kept; 98 lies on the same line, so the
        // slope stays 2.
        QTest::newRow("exactly 16 minutes back counts")
            << QList{r(-1, 98), r(5, 110), r(10, 120), r(15, 130)} << std::optional(2.0);
        // Times 0, 5, 10 average 5, values average 103.33; slope = ((-5)(-3.33) + 0 + 5(6.67)) /
        // (25 + 0 + 25) = 50/50 = 1.
        QTest::newRow("least squares")
            << QList{r(0, 100), r(5, 100), r(10, 110)} << std::optional(1.0);
        QTest::newRow("empty") << QList<GlucoseReading>{} << none;
        // Two readings are too few even 15 minutes apart.
        QTest::newRow("two readings") << QList{r(0, 100), r(15, 130)} << none;
        // Three readings spanning only 3 minutes: under four minutes gives no rate.
        QTest::newRow("under four minutes") << QList{r(0, 100), r(1.5, 103), r(3, 106)} << none;
        // A span of exactly four minutes is enough.
        QTest::newRow("exactly four minutes")
            << QList{r(0, 100), r(2, 104), r(4, 108)} << std::optional(2.0);
        // All at one instant: no spread in time, so no slope.
        QTest::newRow("one instant") << QList{r(0, 100), r(0, 110), r(0, 120)} << none;
    }
    void rateOfChange() {
        QFETCH(QList<GlucoseReading>, readings);
        QFETCH(std::optional<double>, rate);
        // Qualified so it calls the library function, not this slot of the same name.
        const std::optional<double> actual = dorvelle::rateOfChange(readings);
        QCOMPARE(actual.has_value(), rate.has_value());
        if (rate) {
            // Floating comparison with a tolerance; the actual value is printed on failure.
            QVERIFY2(std::abs(*actual - *rate) < 1e-9, qPrintable(QString::number(*actual)));
        }
    }
};

// Runs the tests with a core application object and no GUI.
QTEST_GUILESS_MAIN(AlertEvaluationTest)
#include "AlertEvaluationTest.moc"
