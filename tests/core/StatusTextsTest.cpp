/*
 * Table-driven tests for the functions that turn a display state or a reading into user-facing
 * text: relative ages, signed deltas, the menu-bar title and symbol, the range status, the tool
 * tip, and the dropdown subtitle and stale banner. Every row works from one fixed instant, now,
 * and builds readings by subtracting an age from it, so ages are exact and no real clock is read.
 * Each _data slot fills QTest columns, and the slot of the same name fetches them and compares, so
 * every row runs and reports on its own. The metatype declarations let the custom enums, optionals
 * and readings travel through those columns.
 */
#include "StatusTexts.h"
#include "GlucoseDisplayState.h"

#include <QTest>

using namespace dorvelle;
using namespace Qt::StringLiterals;

// These declarations let the enums, optionals and readings be stored in QTest data columns and
// fetched with QFETCH.
Q_DECLARE_METATYPE(dorvelle::GlucoseUnit)
Q_DECLARE_METATYPE(dorvelle::GlucoseRangeStatus)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(dorvelle::GlucoseReading)
Q_DECLARE_METATYPE(std::optional<dorvelle::GlucoseRangeStatus>)

namespace {

// A fixed reference instant used as the current time in every row, so an age written in a row is
// exactly the age the function sees.
const Instant now = instantFromUnixSeconds(1745081013);

// Places the reading ageSeconds before now; a negative age puts it after now, which the future
// rows use.
GlucoseReading reading(qint64 value, GlucoseTrend trend, double ageSeconds) {
    return {value, trend, addSeconds(now, -ageSeconds)};
}

// Newest first, as the controller keeps its history.
QList<GlucoseReading> pair(qint64 newestValue, double newestAge, qint64 previousValue,
                           double previousAge) {
    // Both trends are fixed at flat, so the rows differ only in values and ages.
    return {reading(newestValue, GlucoseTrend::flat, newestAge),
            reading(previousValue, GlucoseTrend::flat, previousAge)};
}

// One network error shared by every error state here, so two states built from it compare equal
// only when their readings also match.
const DexcomError offline = DexcomError::network(u"The host is unreachable."_s);

// Wraps a UTF-16 literal as a present optional text, to set beside none in columns whose expected
// result may be absent.
std::optional<QString> text(const char16_t* s) {
    return QString::fromUtf16(s);
}
const std::optional<QString> none = std::nullopt;

} // namespace

class StatusTextsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The default state is loading. Loaded and error-with-reading both expose their reading
    // through shownReading, error keeps its failure, and signed out shows no reading.
    void displayStateCases() {
        const GlucoseReading r = reading(100, GlucoseTrend::flat, 0);
        QCOMPARE(GlucoseDisplayState(), GlucoseDisplayState::loading());
        QCOMPARE(GlucoseDisplayState::loaded(r).shownReading(), std::optional(r));
        QCOMPARE(GlucoseDisplayState::error(offline, r).shownReading(), std::optional(r));
        QCOMPARE(GlucoseDisplayState::error(offline).failure(), std::optional(offline));
        QCOMPARE(GlucoseDisplayState::signedOut().shownReading(), std::nullopt);
        // Same reading, different cases; same case, different payloads: all distinct.
        const QList<GlucoseDisplayState> distinct = {
            GlucoseDisplayState::signedOut(),
            GlucoseDisplayState::loading(),
            GlucoseDisplayState::loaded(r),
            GlucoseDisplayState::loaded(reading(101, GlucoseTrend::flat, 0)),
            GlucoseDisplayState::error(offline, r),
            GlucoseDisplayState::error(offline),
            GlucoseDisplayState::error(DexcomError::rateLimited()),
        };
        // Compares every pair in both orders, so equality must hold only on the diagonal. With
        // seven states that is 49 checks, and it catches a case that matches another case or
        // ignores its payload.
        for (qsizetype i = 0; i < distinct.size(); ++i) {
            for (qsizetype j = 0; j < distinct.size(); ++j) {
                QCOMPARE(distinct[i] == distinct[j], i == j);
            }
        }
    }

    // Ages are floored to whole minutes: 119 s is still 1 min, and 7500 s gives 125 min with no
    // switch to hours. Anything under 60 s, including a negative age from a reading stamped after
    // now, reads as just now.
    void relativeAge_data() {
        QTest::addColumn<double>("age");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0") << 0.0 << u"just now"_s;
        QTest::newRow("59") << 59.0 << u"just now"_s;
        QTest::newRow("60") << 60.0 << u"1 min ago"_s;
        QTest::newRow("119") << 119.0 << u"1 min ago"_s;
        QTest::newRow("120") << 120.0 << u"2 min ago"_s;
        QTest::newRow("125 min") << 7500.0 << u"125 min ago"_s;
        QTest::newRow("future") << -90.0 << u"just now"_s;
    }
    void relativeAge() {
        QFETCH(double, age);
        QFETCH(QString, expected);
        QCOMPARE(relativeAgeText(age), expected);
    }

    // mg/dL deltas print as integers, with a plus sign only when positive and no sign at zero.
    // mmol/L deltas print with one decimal, so -4 mg/dL shows -0.2 and 0 shows 0.0. The last row
    // uses the most negative qint64, whose magnitude cannot be negated in the same type, and
    // expects all of its digits.
    void formatDelta_data() {
        QTest::addColumn<qint64>("delta");
        QTest::addColumn<GlucoseUnit>("unit");
        QTest::addColumn<QString>("expected");
        QTest::newRow("+7") << qint64{7} << GlucoseUnit::mgdl << u"+7"_s;
        QTest::newRow("-12") << qint64{-12} << GlucoseUnit::mgdl << u"-12"_s;
        QTest::newRow("0 mg/dL") << qint64{0} << GlucoseUnit::mgdl << u"0"_s;
        QTest::newRow("0 mmol/L") << qint64{0} << GlucoseUnit::mmol << u"0.0"_s;
        QTest::newRow("-4 mmol/L") << qint64{-4} << GlucoseUnit::mmol << u"-0.2"_s;
        QTest::newRow("+1 mmol/L") << qint64{1} << GlucoseUnit::mmol << u"+0.1"_s;
        QTest::newRow("most negative")
            << std::numeric_limits<qint64>::min() << GlucoseUnit::mgdl << u"-9223372036854775808"_s;
    }
    void formatDelta() {
        QFETCH(qint64, delta);
        QFETCH(GlucoseUnit, unit);
        QFETCH(QString, expected);
        QCOMPARE(dorvelle::formatDelta(delta, unit), expected);
    }

    // The rows probe each condition deltaText needs before it shows a change: the setting on, at
    // least two readings, the newest at most 900 s old, the two strictly ordered newest first and
    // at most 600 s apart, and a difference that fits in qint64. pair(112, 60, 109, 360) gives 112
    // − 109 = +3 over a 300 s gap, and 112 − 118 = -6 mg/dL shows as -0.3 mmol/L.
    void deltaText_data() {
        QTest::addColumn<bool>("show");
        QTest::addColumn<QList<GlucoseReading>>("history");
        QTest::addColumn<GlucoseUnit>("unit");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("five minutes apart")
            << true << pair(112, 60, 109, 360) << GlucoseUnit::mgdl << text(u"+3");
        QTest::newRow("switched off")
            << false << pair(112, 60, 109, 360) << GlucoseUnit::mgdl << none;
        QTest::newRow("mmol falling")
            << true << pair(112, 60, 118, 360) << GlucoseUnit::mmol << text(u"-0.3");
        QTest::newRow("no change")
            << true << pair(112, 60, 112, 360) << GlucoseUnit::mgdl << text(u"0");
        QTest::newRow("one reading")
            << true << QList<GlucoseReading>{reading(112, GlucoseTrend::flat, 60)}
            << GlucoseUnit::mgdl << none;
        QTest::newRow("empty") << true << QList<GlucoseReading>{} << GlucoseUnit::mgdl << none;
        // At exactly 900 s the newest reading still counts, and at 901 s it does not. The previous
        // reading stays 300 s older in both rows, so only the newest reading's age changes.
        QTest::newRow("newest exactly 900 s old")
            << true << pair(112, 900, 109, 1200) << GlucoseUnit::mgdl << text(u"+3");
        QTest::newRow("newest 901 s old")
            << true << pair(112, 901, 109, 1201) << GlucoseUnit::mgdl << none;
        // Equal timestamps give no delta, so the readings must be strictly apart and not merely
        // not reversed.
        QTest::newRow("equal timestamps")
            << true << pair(112, 60, 109, 60) << GlucoseUnit::mgdl << none;
        // A gap of 660 − 60 = 600 s is the largest accepted; the next row's 601 s drops the delta.
        QTest::newRow("600 s apart")
            << true << pair(112, 60, 109, 660) << GlucoseUnit::mgdl << text(u"+3");
        QTest::newRow("601 s apart")
            << true << pair(112, 60, 109, 661) << GlucoseUnit::mgdl << none;
        // A history not sorted newest first must not show a change with the wrong sign.
        QTest::newRow("second is newer")
            << true << pair(112, 360, 109, 60) << GlucoseUnit::mgdl << none;
        // max minus -1 would overflow qint64, so the expected result is no text rather than a
        // wrapped value.
        QTest::newRow("change too large to represent")
            << true
            << QList<GlucoseReading>{reading(std::numeric_limits<qint64>::max(), GlucoseTrend::flat,
                                             60),
                                     reading(-1, GlucoseTrend::flat, 360)}
            << GlucoseUnit::mgdl << none;
    }
    // now is passed in rather than read from a clock, so the age limits are checked against the
    // fixed instant.
    void deltaText() {
        QFETCH(bool, show);
        QFETCH(QList<GlucoseReading>, history);
        QFETCH(GlucoseUnit, unit);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(dorvelle::deltaText(show, history, unit, now), expected);
    }

    // A loaded title joins the value in the chosen unit, the trend arrow when showArrow is set and
    // the trend has one, the given delta after a space, and an asterisk once the reading is older
    // than 900 s. Other states get fixed titles. statusSymbolName names an icon only for signed
    // out and for an error without a reading. In the mmol row, 112 mg/dL shows as 6.2.
    void menuBar_data() {
        QTest::addColumn<GlucoseDisplayState>("state");
        QTest::addColumn<GlucoseUnit>("unit");
        QTest::addColumn<std::optional<QString>>("delta");
        QTest::addColumn<bool>("showArrow");
        QTest::addColumn<QString>("title");
        QTest::addColumn<std::optional<QString>>("symbol");
        using S = GlucoseDisplayState;
        QTest::newRow("signed out")
            << S::signedOut() << GlucoseUnit::mgdl << none << true << u"DV"_s << text(u"drop");
        QTest::newRow("loading") << S::loading() << GlucoseUnit::mgdl << none << true << u"\u2026"_s
                                 << none;
        QTest::newRow("error without reading")
            << S::error(offline) << GlucoseUnit::mgdl << none << true << u"\u26A0"_s
            << text(u"exclamationmark.triangle");
        QTest::newRow("loaded with delta")
            << S::loaded(reading(112, GlucoseTrend::flat, 60)) << GlucoseUnit::mgdl << text(u"+3")
            << true << u"112\u2192 +3"_s << none;
        QTest::newRow("mmol") << S::loaded(reading(112, GlucoseTrend::fortyFiveDown, 60))
                              << GlucoseUnit::mmol << text(u"-0.3") << true << u"6.2\u2198 -0.3"_s
                              << none;
        QTest::newRow("double arrow, no delta")
            << S::loaded(reading(98, GlucoseTrend::doubleUp, 60)) << GlucoseUnit::mgdl << none
            << true << u"98\u2191\u2191"_s << none;
        QTest::newRow("arrow off")
            << S::loaded(reading(98, GlucoseTrend::doubleUp, 60)) << GlucoseUnit::mgdl
            << text(u"+3") << false << u"98 +3"_s << none;
        // A reading with no trend gets no arrow, so with no delta the title is the value alone.
        QTest::newRow("trend none shows the value alone")
            << S::loaded(reading(100, GlucoseTrend::none, 60)) << GlucoseUnit::mgdl << none << true
            << u"100"_s << none;
        QTest::newRow("exactly 900 s old is not marked")
            << S::loaded(reading(140, GlucoseTrend::flat, 900)) << GlucoseUnit::mgdl << none << true
            << u"140\u2192"_s << none;
        QTest::newRow("901 s old is marked")
            << S::loaded(reading(140, GlucoseTrend::flat, 901)) << GlucoseUnit::mgdl << none << true
            << u"140\u2192 *"_s << none;
        // An error that still holds a reading gives the same title as a loaded one and no symbol,
        // so a failed refresh does not change the menu bar.
        QTest::newRow("error with reading reads like loaded")
            << S::error(offline, reading(112, GlucoseTrend::flat, 60)) << GlucoseUnit::mgdl
            << text(u"+3") << true << u"112\u2192 +3"_s << none;
    }
    void menuBar() {
        QFETCH(GlucoseDisplayState, state);
        QFETCH(GlucoseUnit, unit);
        QFETCH(std::optional<QString>, delta);
        QFETCH(bool, showArrow);
        QFETCH(QString, title);
        QFETCH(std::optional<QString>, symbol);
        QCOMPARE(menuBarTitle(state, unit, now, delta, showArrow), title);
        QCOMPARE(statusSymbolName(state), symbol);
    }

    // With the range 70–180 given in currentStatus, 180 itself is in range, and only values above
    // it count as high. States with no reading give no status.
    void currentStatus_data() {
        QTest::addColumn<GlucoseDisplayState>("state");
        QTest::addColumn<std::optional<GlucoseRangeStatus>>("expected");
        using S = GlucoseDisplayState;
        QTest::newRow("loaded low") << S::loaded(reading(60, GlucoseTrend::flat, 0))
                                    << std::optional(GlucoseRangeStatus::belowLow);
        QTest::newRow("loaded at high edge") << S::loaded(reading(180, GlucoseTrend::flat, 0))
                                             << std::optional(GlucoseRangeStatus::inRange);
        QTest::newRow("error with reading")
            << S::error(offline, reading(200, GlucoseTrend::flat, 0))
            << std::optional(GlucoseRangeStatus::aboveHigh);
        QTest::newRow("error without reading")
            << S::error(offline) << std::optional<GlucoseRangeStatus>();
        QTest::newRow("loading") << S::loading() << std::optional<GlucoseRangeStatus>();
        QTest::newRow("signed out") << S::signedOut() << std::optional<GlucoseRangeStatus>();
    }
    void currentStatus() {
        QFETCH(GlucoseDisplayState, state);
        QFETCH(std::optional<GlucoseRangeStatus>, expected);
        QCOMPARE(dorvelle::currentStatus(state, GlucoseRange{70, 180}), expected);
    }

    // Tool tips spell out the unit and a trend phrase. Past 900 s they add that the feed may be
    // delayed, which still holds at exactly 1800 s, and past 1800 s that it may be down. An error
    // that keeps a reading gives the loaded text and appends a note about the failed update.
    void toolTip_data() {
        QTest::addColumn<GlucoseDisplayState>("state");
        QTest::addColumn<GlucoseUnit>("unit");
        QTest::addColumn<QString>("expected");
        using S = GlucoseDisplayState;
        QTest::newRow("signed out")
            << S::signedOut() << GlucoseUnit::mgdl
            << u"Dorvelle - not signed in.  Add your Dexcom account in Settings."_s;
        QTest::newRow("loading") << S::loading() << GlucoseUnit::mgdl
                                 << u"Dorvelle - loading your latest reading\u2026"_s;
        QTest::newRow("error without reading")
            << S::error(DexcomError::sessionExpired()) << GlucoseUnit::mgdl
            << u"Dorvelle - can't reach Dexcom: Session expired.  Please try again."_s;
        QTest::newRow("loaded") << S::loaded(reading(112, GlucoseTrend::flat, 180))
                                << GlucoseUnit::mgdl << u"112 mg/dL, steady - 3 min ago"_s;
        QTest::newRow("loaded mmol") << S::loaded(reading(112, GlucoseTrend::flat, 180))
                                     << GlucoseUnit::mmol << u"6.2 mmol/L, steady - 3 min ago"_s;
        QTest::newRow("trend none has no phrase") << S::loaded(reading(100, GlucoseTrend::none, 10))
                                                  << GlucoseUnit::mgdl << u"100 mg/dL - just now"_s;
        QTest::newRow("exactly 900 s") << S::loaded(reading(98, GlucoseTrend::singleDown, 900))
                                       << GlucoseUnit::mgdl << u"98 mg/dL, falling - 15 min ago"_s;
        QTest::newRow("delayed") << S::loaded(reading(98, GlucoseTrend::singleDown, 1320))
                                 << GlucoseUnit::mgdl
                                 << u"98 mg/dL, falling - 22 min ago (feed may be delayed)"_s;
        QTest::newRow("exactly 1800 s still delayed")
            << S::loaded(reading(98, GlucoseTrend::singleDown, 1800)) << GlucoseUnit::mgdl
            << u"98 mg/dL, falling - 30 min ago (feed may be delayed)"_s;
        // 1801 s floors to 30 min, the same minute text as 1800 s, so only the note tells these
        // two rows apart.
        QTest::newRow("1801 s down")
            << S::loaded(reading(98, GlucoseTrend::singleDown, 1801)) << GlucoseUnit::mgdl
            << u"98 mg/dL, falling - 30 min ago (feed may be down)"_s;
        QTest::newRow("error with reading")
            << S::error(offline, reading(112, GlucoseTrend::flat, 180)) << GlucoseUnit::mgdl
            << u"112 mg/dL, steady - 3 min ago.  Last update failed - showing the last good "
               u"reading."_s;
    }
    void toolTip() {
        QFETCH(GlucoseDisplayState, state);
        QFETCH(GlucoseUnit, unit);
        QFETCH(QString, expected);
        QCOMPARE(statusToolTip(state, unit, now), expected);
    }

    // The subtitle joins the trend phrase and the age with middle dots. It adds delayed only for
    // ages above 900 s up to and including 1800 s. Beyond that the word leaves the subtitle and
    // the stale banner appears instead, naming the age in minutes.
    void dropdownTexts_data() {
        QTest::addColumn<GlucoseReading>("reading");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<std::optional<QString>>("banner");
        QTest::newRow("fresh") << reading(120, GlucoseTrend::fortyFiveUp, 150)
                               << u"rising slightly \u00B7 2 min ago"_s << none;
        QTest::newRow("trend none")
            << reading(120, GlucoseTrend::none, 240) << u"4 min ago"_s << none;
        QTest::newRow("exactly 900 s")
            << reading(120, GlucoseTrend::flat, 900) << u"steady \u00B7 15 min ago"_s << none;
        QTest::newRow("delayed") << reading(120, GlucoseTrend::flat, 1080)
                                 << u"steady \u00B7 18 min ago \u00B7 delayed"_s << none;
        QTest::newRow("exactly 1800 s") << reading(120, GlucoseTrend::flat, 1800)
                                        << u"steady \u00B7 30 min ago \u00B7 delayed"_s << none;
        QTest::newRow("1801 s")
            << reading(120, GlucoseTrend::flat, 1801) << u"steady \u00B7 30 min ago"_s
            << text(u"Last reading was 30 min ago.  Your Dexcom feed may be down - check the "
                    u"Dexcom app.");
        QTest::newRow("42 min")
            << reading(120, GlucoseTrend::flat, 2520) << u"steady \u00B7 42 min ago"_s
            << text(u"Last reading was 42 min ago.  Your Dexcom feed may be down - check the "
                    u"Dexcom app.");
        // A reading stamped after now reads as just now in the subtitle and gets no banner.
        QTest::newRow("future") << reading(120, GlucoseTrend::flat, -120)
                                << u"steady \u00B7 just now"_s << none;
    }
    void dropdownTexts() {
        QFETCH(GlucoseReading, reading);
        QFETCH(QString, subtitle);
        QFETCH(std::optional<QString>, banner);
        QCOMPARE(readingSubtitle(reading, now), subtitle);
        QCOMPARE(staleBannerText(reading, now), banner);
    }
};

// Runs without a GUI application, since only strings and values are checked.
QTEST_GUILESS_MAIN(StatusTextsTest)
#include "StatusTextsTest.moc"
