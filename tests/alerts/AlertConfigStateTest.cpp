/*
 * Tests the loading, normalising and saving of the alert configuration against an in-memory
 * preferences store, and the JSON encoding of the alert state. Data-driven rows give stored values
 * or configurations together with the expected results, and they pin down the defaults, the
 * clamping of out-of-range values and the fallback to defaults for values of the wrong type. The
 * quiet-hours rows check the minute test both directly and through an instant in a fixed-offset
 * zone. The state tests check that encoding and decoding round-trip exactly, which inputs decoding
 * refuses, and how the state is stored and removed under its preference key.
 */
#include "AlertConfig.h"
#include "AlertState.h"
#include "AlertTestPrinting.h"
#include "InMemoryPreferencesStore.h"
#include "PreferenceKeys.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace dorvelle;
using namespace Qt::StringLiterals;

using StoredValues = QMap<QString, PreferenceValue>;

// Registered so that QFETCH can carry these types in the test data columns.
Q_DECLARE_METATYPE(dorvelle::AlertConfig)
Q_DECLARE_METATYPE(dorvelle::AlertState)
Q_DECLARE_METATYPE(std::optional<dorvelle::AlertState>)
Q_DECLARE_METATYPE(StoredValues)

namespace {

// The helper dereferences the result, so it is only used with seconds that convert.
Instant ref(double seconds) {
    return *instantFromReferenceSeconds(seconds);
}

// Writes each stored value through set, just as saved preferences would arrive.
InMemoryPreferencesStore storeWith(const StoredValues& values) {
    InMemoryPreferencesStore store;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        store.set(it.key(), it.value());
    }
    return store;
}

// Builds a default configuration with quiet hours on. The override set has to list the urgent
// kinds explicitly when a row expects them.
AlertConfig withQuietHours(qint64 start, qint64 end, std::set<AlertKind> overrides) {
    AlertConfig c;
    c.quietHours = QuietHours{start, end, std::move(overrides)};
    return c;
}

} // namespace

class AlertConfigStateTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Loading from an empty store must give exactly the default configuration, and it must not
    // write anything back.
    void emptyStoreLoadsDefaults() {
        const InMemoryPreferencesStore store;
        const AlertConfig c = AlertConfig::load(store);
        QCOMPARE(c.enabled, false);
        QCOMPARE(c.kindEnabled, (QMap<AlertKind, bool>{{AlertKind::urgentLow, true},
                                                       {AlertKind::low, false},
                                                       {AlertKind::high, false},
                                                       {AlertKind::urgentHigh, true}}));
        QCOMPARE(c.thresholdsMgdl, (QMap<AlertKind, qint64>{{AlertKind::urgentLow, 55},
                                                            {AlertKind::low, 70},
                                                            {AlertKind::high, 180},
                                                            {AlertKind::urgentHigh, 240}}));
        QCOMPARE(c.reAlertMinutes, 30);
        QCOMPARE(c.interruptionLevel, AlertConfig::InterruptionLevel::timeSensitive);
        QCOMPARE(c.soundEnabled, true);
        QCOMPARE(c.signalLostMinutes, 30);
        QCOMPARE(c.rateAlertMgdlPerMin, 0);
        QCOMPARE(c.predictiveLowMinutes, 0);
        QVERIFY(!c.quietHours);
        QCOMPARE(c, AlertConfig{});
        // Checks that load only reads, so an empty store stays empty.
        QCOMPARE(store.writeCount(), 0);
    }

    // Each row stores some keys and names the configuration that must load.
    void load_data() {
        QTest::addColumn<StoredValues>("stored");
        QTest::addColumn<AlertConfig>("expected");
        using Level = AlertConfig::InterruptionLevel;
        const AlertConfig defaults;
        // Each row starts from the defaults and changes only the fields it names. Everything else
        // must then load as its default.
        const auto modified = [&](auto change) {
            AlertConfig c = defaults;
            change(c);
            return c;
        };

        // Each scalar key is stored in its own type: a bool, a qint64, or the interruption level
        // as a string name.
        QTest::newRow("scalars") << StoredValues{{u"alerts.enabled"_s, true},
                                                 {u"alerts.reAlertMinutes"_s, qint64(15)},
                                                 {u"alerts.soundEnabled"_s, false},
                                                 {u"alerts.signalLostMinutes"_s, qint64(45)},
                                                 {u"alerts.rateAlertMgdlPerMin"_s, qint64(3)},
                                                 {u"alerts.predictiveLow.minutes"_s, qint64(20)},
                                                 {u"alerts.interruptionLevel"_s, u"critical"_s}}
                                 << modified([](AlertConfig& c) {
                                        c.enabled = true;
                                        c.reAlertMinutes = 15;
                                        c.soundEnabled = false;
                                        c.signalLostMinutes = 45;
                                        c.rateAlertMgdlPerMin = 3;
                                        c.predictiveLowMinutes = 20;
                                        c.interruptionLevel = Level::critical;
                                    });
        // The low threshold is stored as the double 75.0 and still loads as 75. The "wrong types"
        // row shows that 16.5 is refused.
        QTest::newRow("zones") << StoredValues{{u"alerts.zone.low.on"_s, true},
                                               {u"alerts.zone.urgentHigh.on"_s, false},
                                               {u"alerts.zone.high.mgdl"_s, qint64(200)},
                                               {u"alerts.zone.low.mgdl"_s, 75.0}}
                               << modified([](AlertConfig& c) {
                                      c.kindEnabled[AlertKind::low] = true;
                                      c.kindEnabled[AlertKind::urgentHigh] = false;
                                      c.thresholdsMgdl[AlertKind::high] = 200;
                                      c.thresholdsMgdl[AlertKind::low] = 75;
                                  });
        // A level name the configuration does not know leaves the default level in place.
        QTest::newRow("unknown interruption level")
            << StoredValues{{u"alerts.interruptionLevel"_s, u"loud"_s}} << defaults;
        QTest::newRow("interruption level active")
            << StoredValues{{u"alerts.interruptionLevel"_s, u"active"_s}}
            << modified([&](AlertConfig& c) { c.interruptionLevel = Level::active; });
        // With only the switch stored, the window defaults to minutes 1320 to 420, which is 22:00
        // to 07:00. Both urgent kinds always break through.
        QTest::newRow("quiet hours on, nothing else stored")
            << StoredValues{{u"alerts.quietHours.on"_s, true}}
            << withQuietHours(1320, 420, {AlertKind::urgentLow, AlertKind::urgentHigh});
        // A stored window counts for nothing while the switch is off, so the configuration has no
        // quiet hours at all.
        QTest::newRow("quiet hours off keeps stored window unused")
            << StoredValues{{u"alerts.quietHours.on"_s, false},
                            {u"alerts.quietHours.startMinute"_s, qint64(60)}}
            << defaults;
        // A stored false cannot remove the urgent overrides, but a stored true adds a non-urgent
        // kind.
        QTest::newRow("urgent overrides cannot be switched off")
            << StoredValues{{u"alerts.quietHours.on"_s, true},
                            {u"alerts.quietHours.override.urgentLow"_s, false},
                            {u"alerts.quietHours.override.urgentHigh"_s, false},
                            {u"alerts.quietHours.override.low"_s, true}}
            << withQuietHours(1320, 420,
                              {AlertKind::urgentLow, AlertKind::low, AlertKind::urgentHigh});
        // A start of 2000 is clamped to 1439, the last minute of the day, while an in-range end
        // stays as it is.
        QTest::newRow("window clamped high")
            << StoredValues{{u"alerts.quietHours.on"_s, true},
                            {u"alerts.quietHours.startMinute"_s, qint64(2000)},
                            {u"alerts.quietHours.endMinute"_s, qint64(300)}}
            << withQuietHours(1439, 300, {AlertKind::urgentLow, AlertKind::urgentHigh});
        // A negative start is clamped to minute 0.
        QTest::newRow("window clamped low")
            << StoredValues{{u"alerts.quietHours.on"_s, true},
                            {u"alerts.quietHours.startMinute"_s, qint64(-5)},
                            {u"alerts.quietHours.endMinute"_s, qint64(360)}}
            << withQuietHours(0, 360, {AlertKind::urgentLow, AlertKind::urgentHigh});
        // Loading applies the same bounds as normalized(). Urgent low at 80 comes down to the low
        // threshold of 70, urgent high at 150 rises to the high threshold of 180, a re-alert of 0
        // becomes 1, signal lost 5 becomes 20, a rate of 50 becomes 20 and a predictive low of 5
        // becomes 10.
        QTest::newRow("loading normalises")
            << StoredValues{{u"alerts.zone.urgentLow.mgdl"_s, qint64(80)},
                            {u"alerts.zone.urgentHigh.mgdl"_s, qint64(150)},
                            {u"alerts.reAlertMinutes"_s, qint64(0)},
                            {u"alerts.signalLostMinutes"_s, qint64(5)},
                            {u"alerts.rateAlertMgdlPerMin"_s, qint64(50)},
                            {u"alerts.predictiveLow.minutes"_s, qint64(5)}}
            << modified([](AlertConfig& c) {
                   c.thresholdsMgdl[AlertKind::urgentLow] = 70;
                   c.thresholdsMgdl[AlertKind::urgentHigh] = 180;
                   c.reAlertMinutes = 1;
                   c.signalLostMinutes = 20;
                   c.rateAlertMgdlPerMin = 20;
                   c.predictiveLowMinutes = 10;
               });
        // A damaged value must not switch urgent low off (false / threshold 0): it keeps the
        // default, as does every other key of the wrong type.
        QTest::newRow("wrong types fall back to defaults")
            << StoredValues{{u"alerts.zone.urgentLow.on"_s, u"yes"_s},
                            {u"alerts.zone.urgentLow.mgdl"_s, 16.5},
                            {u"alerts.zone.urgentHigh.mgdl"_s, u"240"_s},
                            {u"alerts.enabled"_s, qint64(1)},
                            {u"alerts.reAlertMinutes"_s, true},
                            {u"alerts.signalLostMinutes"_s, QByteArray("30")},
                            {u"alerts.interruptionLevel"_s, qint64(3)}}
            << defaults;
    }
    // Any stored keys not named in a row stay absent, so every other field has to come out as its
    // default.
    void load() {
        QFETCH(StoredValues, stored);
        QFETCH(AlertConfig, expected);
        QCOMPARE(AlertConfig::load(storeWith(stored)), expected);
    }

    void normalise_data() {
        QTest::addColumn<AlertConfig>("input");
        QTest::addColumn<AlertConfig>("expected");
        // Unlike `modified` in load_data, each row builds both sides from a fresh default
        // configuration.
        const auto config = [](auto change) {
            AlertConfig c;
            change(c);
            return c;
        };
        QTest::newRow("defaults unchanged") << AlertConfig{} << AlertConfig{};
        // The expected bounds: signal lost from 20 to 720, the rate from 1 to 20 and re-alert at
        // least 1, while a predictive low of 0 means off and stays 0.
        QTest::newRow("optional alerts clamped, off stays off") << config([](AlertConfig& c) {
            c.signalLostMinutes = 1000;
            c.rateAlertMgdlPerMin = -4;
            c.predictiveLowMinutes = 0;
            c.reAlertMinutes = -10;
        }) << config([](AlertConfig& c) {
            c.signalLostMinutes = 720;
            c.rateAlertMgdlPerMin = 1;
            c.predictiveLowMinutes = 0;
            c.reAlertMinutes = 1;
        });
        QTest::newRow("negative signal lost clamps up, predictive in range kept")
            << config([](AlertConfig& c) {
                   c.signalLostMinutes = -1;
                   c.predictiveLowMinutes = 60;
                   c.signalLostMinutes = -1;
               })
            << config([](AlertConfig& c) {
                   c.signalLostMinutes = 20;
                   c.predictiveLowMinutes = 60;
               });
        // Urgent low at 90 stays, because there is no low entry to compare it with. Urgent high at
        // 190 is raised to the high threshold of 200.
        QTest::newRow("ordering only when both entries exist") << config([](AlertConfig& c) {
            c.thresholdsMgdl = {
                {AlertKind::urgentLow, 90}, {AlertKind::high, 200}, {AlertKind::urgentHigh, 190}};
        }) << config([](AlertConfig& c) {
            c.thresholdsMgdl = {
                {AlertKind::urgentLow, 90}, {AlertKind::high, 200}, {AlertKind::urgentHigh, 200}};
        });
        // normalized() leaves quiet hours alone, even with start equal to end and no urgent
        // override.
        QTest::newRow("quiet hours kept as they are")
            << withQuietHours(30, 30, {AlertKind::low}) << withQuietHours(30, 30, {AlertKind::low});
    }
    void normalise() {
        QFETCH(AlertConfig, input);
        QFETCH(AlertConfig, expected);
        QCOMPARE(input.normalized(), expected);
    }

    // Every configuration key is written even while quiet hours are off, including the default
    // window, and a key the configuration does not own must be left untouched.
    void saveWritesAllKeysAlsoWithQuietHoursOff() {
        InMemoryPreferencesStore store;
        store.set(alertsFocusTipShownKey, true);
        AlertConfig{}.save(store);
        const StoredValues expected{
            {u"alerts.enabled"_s, false},
            {u"alerts.reAlertMinutes"_s, qint64(30)},
            {u"alerts.interruptionLevel"_s, u"timeSensitive"_s},
            {u"alerts.soundEnabled"_s, true},
            {u"alerts.signalLostMinutes"_s, qint64(30)},
            {u"alerts.rateAlertMgdlPerMin"_s, qint64(0)},
            {u"alerts.predictiveLow.minutes"_s, qint64(0)},
            {u"alerts.quietHours.on"_s, false},
            {u"alerts.quietHours.startMinute"_s, qint64(1320)},
            {u"alerts.quietHours.endMinute"_s, qint64(420)},
            {u"alerts.zone.urgentLow.on"_s, true},
            {u"alerts.zone.low.on"_s, false},
            {u"alerts.zone.high.on"_s, false},
            {u"alerts.zone.urgentHigh.on"_s, true},
            {u"alerts.zone.urgentLow.mgdl"_s, qint64(55)},
            {u"alerts.zone.low.mgdl"_s, qint64(70)},
            {u"alerts.zone.high.mgdl"_s, qint64(180)},
            {u"alerts.zone.urgentHigh.mgdl"_s, qint64(240)},
            {u"alerts.quietHours.override.urgentLow"_s, true},
            {u"alerts.quietHours.override.low"_s, false},
            {u"alerts.quietHours.override.high"_s, false},
            {u"alerts.quietHours.override.urgentHigh"_s, true},
        };
        // Guards the table itself: 22 configuration keys, so the store must hold 23 keys together
        // with the focus tip key.
        QCOMPARE(expected.size(), 22);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            QVERIFY2(store.value(it.key()) == it.value(), qPrintable(it.key()));
        }
        // Nothing else is written and nothing is removed.
        QCOMPARE(store.keys().size(), 23);
        QCOMPARE(store.boolean(alertsFocusTipShownKey), std::optional<bool>(true));
    }

    // Saving a map with entries missing writes false for each missing switch, even urgent low
    // whose default is on, and writes the default value for each missing threshold.
    void saveWritesMissingEntriesAsOffAndDefault() {
        AlertConfig c;
        c.kindEnabled = {{AlertKind::low, true}};
        c.thresholdsMgdl = {{AlertKind::high, 210}};
        const StoredValues values = c.preferenceValues();
        QCOMPARE(values.value(u"alerts.zone.urgentLow.on"_s), PreferenceValue(false));
        QCOMPARE(values.value(u"alerts.zone.low.on"_s), PreferenceValue(true));
        QCOMPARE(values.value(u"alerts.zone.urgentLow.mgdl"_s), PreferenceValue(qint64(55)));
        QCOMPARE(values.value(u"alerts.zone.high.mgdl"_s), PreferenceValue(qint64(210)));
    }

    // The alert keys the command line knows are exactly those the configuration writes, of the
    // same types, with the values a default configuration saves as their defaults.
    void knownKeysAreTheSavedOnes() {
        InMemoryPreferencesStore store;
        AlertConfig{}.save(store);
        QStringList saved = store.keys();
        saved.sort();
        QStringList known;
        for (const KnownPreference& k : knownPreferences()) {
            // The state key and the focus tip key also start with "alerts." but are not part of
            // the configuration, so they are left out here.
            if (k.key.startsWith(QLatin1String("alerts.")) && k.key != alertStateKey &&
                k.key != alertsFocusTipShownKey) {
                known.append(k.key);
            }
        }
        // `saved` is sorted, so the known keys have to come out of knownPreferences() in sorted
        // order for this comparison to pass.
        QCOMPARE(saved, known);
        for (const QString& key : std::as_const(saved)) {
            // Compares both value and type against the known default, so a default saved as the
            // wrong type fails here.
            QVERIFY2(store.value(key) == knownPreference(key)->defaultValue, qPrintable(key));
        }
    }

    // Sets every field away from its default, including a signal lost of 0 (off), which must come
    // back unchanged rather than be clamped.
    void savedConfigurationLoadsBack() {
        AlertConfig c;
        c.enabled = true;
        c.kindEnabled[AlertKind::high] = true;
        c.thresholdsMgdl[AlertKind::high] = 220;
        c.reAlertMinutes = 10;
        c.interruptionLevel = AlertConfig::InterruptionLevel::active;
        c.soundEnabled = false;
        c.signalLostMinutes = 0;
        c.rateAlertMgdlPerMin = 2;
        c.predictiveLowMinutes = 30;
        c.quietHours =
            QuietHours{1380, 360, {AlertKind::urgentLow, AlertKind::high, AlertKind::urgentHigh}};
        InMemoryPreferencesStore store;
        c.save(store);
        QCOMPARE(AlertConfig::load(store), c);
    }

    // Minutes count from midnight: 1320 to 420 crosses midnight, and 780 to 840 is 13:00 to 14:00
    // on the same day.
    void quietHoursTest_data() {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<qint64>("minute");
        QTest::addColumn<bool>("quiet");
        QTest::newRow("overnight, at start") << qint64(1320) << qint64(420) << qint64(1320) << true;
        QTest::newRow("overnight, before start")
            << qint64(1320) << qint64(420) << qint64(1319) << false;
        QTest::newRow("overnight, midnight") << qint64(1320) << qint64(420) << qint64(0) << true;
        QTest::newRow("overnight, 06:59") << qint64(1320) << qint64(420) << qint64(419) << true;
        // The end minute itself is already outside the window, both across midnight and within a
        // day.
        QTest::newRow("overnight, end exclusive")
            << qint64(1320) << qint64(420) << qint64(420) << false;
        QTest::newRow("same day, inside") << qint64(780) << qint64(840) << qint64(800) << true;
        QTest::newRow("same day, end exclusive")
            << qint64(780) << qint64(840) << qint64(840) << false;
        QTest::newRow("same day, before") << qint64(780) << qint64(840) << qint64(779) << false;
        // A start equal to the end gives an empty window, not a full day.
        QTest::newRow("start equals end") << qint64(600) << qint64(600) << qint64(600) << false;
    }
    void quietHoursTest() {
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        QFETCH(qint64, minute);
        QFETCH(bool, quiet);
        const QuietHours q{start, end, {}};
        QCOMPARE(q.containsMinute(minute), quiet);
        // The same through a wall-clock instant, in a zone an hour east of UTC.
        const QTimeZone zone(3600);
        // The minute is turned back into an hour and a minute of local time in that zone.
        // contains() must convert the instant to the same wall clock and give the same answer.
        const QDateTime local(QDate(2026, 3, 10), QTime(int(minute / 60), int(minute % 60)), zone);
        QCOMPARE(q.contains(instantFromQDateTime(local), zone), quiet);
    }

    void stateEncoding_data() {
        QTest::addColumn<AlertState>("state");
        QTest::addColumn<QByteArray>("json");
        // lastFiredAt is written even when empty, and optional instants that are absent leave out
        // their keys.
        QTest::newRow("empty") << AlertState{} << QByteArray(R"({"lastFiredAt":{}})");
        AlertState snoozed;
        // Instants are written as seconds from the reference date, keeping fractions.
        snoozed.snoozedUntil = ref(100.5);
        QTest::newRow("only snooze")
            << snoozed << QByteArray(R"({"lastFiredAt":{},"snoozedUntil":100.5})");
        AlertState full;
        full.lastZone = AlertKind::urgentHigh;
        // Fired times are keyed by the kind's name.
        full.lastFiredAt = {{AlertKind::urgentLow, ref(1)}, {AlertKind::high, ref(2.25)}};
        full.lastEvaluatedReadingTimestamp = ref(3);
        full.snoozedUntil = ref(4);
        full.lastSignalLostAt = ref(5);
        full.lastRateZone = RateAlertKind::fallingFast;
        full.lastRateFiredAt = ref(6);
        full.lastPredictiveLowAt = ref(7);
        QTest::newRow("full") << full
                              << QByteArray(R"({"lastEvaluatedReadingTimestamp":3,)"
                                            R"("lastFiredAt":{"high":2.25,"urgentLow":1},)"
                                            R"("lastPredictiveLowAt":7,"lastRateFiredAt":6,)"
                                            R"("lastRateZone":"fallingFast",)"
                                            R"("lastSignalLostAt":5,"lastZone":"urgentHigh",)"
                                            R"("snoozedUntil":4})");
    }
    void stateEncoding() {
        QFETCH(AlertState, state);
        QFETCH(QByteArray, json);
        const QByteArray encoded = state.toJson();
        // Compared as documents: key order is not part of the format.
        QCOMPARE(QJsonDocument::fromJson(encoded), QJsonDocument::fromJson(json));
        // Decoding what was encoded must give back the identical state.
        QCOMPARE(AlertState::fromJson(encoded), std::optional<AlertState>(state));
    }

    void stateKeepsSubMillisecondInstants() {
        AlertState s;
        // A reading time in microseconds, eight hundred million seconds after the reference.
        s.lastEvaluatedReadingTimestamp =
            referenceDate + std::chrono::microseconds(800'000'000'123'457);
        // A fired time given from Unix seconds must round-trip in the same way.
        s.lastFiredAt.insert(AlertKind::low, instantFromUnixSeconds(1745081013));
        QCOMPARE(AlertState::fromJson(s.toJson()), std::optional<AlertState>(s));
    }

    void stateDecoding_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<std::optional<AlertState>>("expected");
        AlertState firedOnly;
        firedOnly.lastFiredAt = {{AlertKind::urgentLow, ref(100)}};
        AlertState rate;
        rate.lastRateZone = RateAlertKind::risingFast;
        QTest::newRow("empty object") << QByteArray("{}") << std::optional(AlertState{});
        // An unknown kind inside lastFiredAt only drops that entry, but an unknown lastZone
        // refuses the whole state.
        QTest::newRow("unknown kind skipped")
            << QByteArray(R"({"lastFiredAt":{"urgentLow":100,"sideways":5}})")
            << std::optional(firedOnly);
        // A null is taken as an absent value for both instants and maps.
        QTest::newRow("nulls are absent")
            << QByteArray(R"({"lastZone":null,"lastFiredAt":null,"snoozedUntil":null})")
            << std::optional(AlertState{});
        // Keys the state does not know are ignored, so unknown data does not make the state
        // unreadable.
        QTest::newRow("unknown keys ignored")
            << QByteArray(R"({"lastRateZone":"risingFast","future":true})") << std::optional(rate);
        const std::optional<AlertState> none;
        // Everything from here on is refused as a whole: input that is not JSON, empty data, a
        // top-level array, or a known key holding a value of the wrong kind.
        QTest::newRow("not JSON") << QByteArray("alerts") << none;
        QTest::newRow("empty data") << QByteArray() << none;
        QTest::newRow("array") << QByteArray("[]") << none;
        QTest::newRow("unknown zone") << QByteArray(R"({"lastZone":"sideways"})") << none;
        QTest::newRow("zone as number") << QByteArray(R"({"lastZone":1})") << none;
        QTest::newRow("unknown rate zone") << QByteArray(R"({"lastRateZone":"up"})") << none;
        QTest::newRow("fired as array") << QByteArray(R"({"lastFiredAt":[1]})") << none;
        QTest::newRow("fired value as text")
            << QByteArray(R"({"lastFiredAt":{"low":"100"}})") << none;
        QTest::newRow("instant as text") << QByteArray(R"({"snoozedUntil":"100"})") << none;
        // 1e300 seconds cannot become an instant, so the state is refused.
        QTest::newRow("instant out of range")
            << QByteArray(R"({"lastSignalLostAt":1e300})") << none;
    }
    void stateDecoding() {
        QFETCH(QByteArray, json);
        QFETCH(std::optional<AlertState>, expected);
        QCOMPARE(AlertState::fromJson(json), expected);
    }

    void stateInStore() {
        InMemoryPreferencesStore store;
        // A missing state loads as the empty state rather than failing.
        QCOMPARE(AlertState::load(store), AlertState{});

        // Broken JSON, or a string where data is expected, also loads as the empty state.
        store.set(alertStateKey, QByteArray("{broken"));
        QCOMPARE(AlertState::load(store), AlertState{});
        store.set(alertStateKey, u"{}"_s); // text instead of data
        QCOMPARE(AlertState::load(store), AlertState{});

        AlertState s;
        s.lastZone = AlertKind::low;
        s.snoozedUntil = ref(1000);
        s.save(store);
        // The state is stored as data under its key.
        QCOMPARE(store.data(alertStateKey).has_value(), true);
        QCOMPARE(AlertState::load(store), s);

        // Removing the state deletes the key itself rather than storing an empty state.
        AlertState::removeFrom(store);
        QVERIFY(!store.contains(alertStateKey));
    }
};

// The tests need no GUI application object, only a core one.
QTEST_GUILESS_MAIN(AlertConfigStateTest)
#include "AlertConfigStateTest.moc"
