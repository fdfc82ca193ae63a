/*
 * Pins the glucose model's value rules with Qt Test data-driven slots: each `_data` slot builds a
 * table of named rows and its partner slot fetches one row at a time and checks one behaviour. It
 * covers the trend enumeration and its text forms, unit formatting and names, range
 * classification, the spoken age and summary, and the snapshot's JSON encoding and decoding. The
 * suite runs without a GUI, and no test depends on another, so slots can be run alone by name.
 */
#include "GlucoseRange.h"
#include "GlucoseReading.h"
#include "GlucoseSnapshot.h"
#include "GlucoseTrend.h"
#include "GlucoseUnit.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace dorvelle;
using namespace Qt::StringLiterals;

// These declarations let the model's own types serve as `QTest::addColumn` column types and as
// `QFETCH` targets; without them the data tables below would not compile.
Q_DECLARE_METATYPE(dorvelle::GlucoseTrend)
Q_DECLARE_METATYPE(dorvelle::GlucoseUnit)
Q_DECLARE_METATYPE(dorvelle::GlucoseRangeStatus)
Q_DECLARE_METATYPE(dorvelle::Instant)

namespace {

// 2025-04-19 16:43:33 UTC, a typical reading time.
const Instant readingTime = instantFromUnixSeconds(1745081013);

} // namespace

// Every check is a pure function of its inputs; the only time used is the fixed `readingTime` or
// the reference date, so results do not depend on the clock or time zone.
class GlucoseTypesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One row per trend, in raw-value order 0 to 9, listing every text form the model gives that
    // trend.
    void trendTable_data() {
        QTest::addColumn<GlucoseTrend>("trend");
        QTest::addColumn<int>("raw");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("arrowText");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("phraseText");
        // The strings are taken as UTF-16 literals so the arrow characters reach `QString` without
        // depending on the source encoding.
        const auto row = [](const char* tag, GlucoseTrend t, int raw, const char16_t* name,
                            const char16_t* arrowText, const char16_t* symbol,
                            const char16_t* phraseText) {
            QTest::newRow(tag) << t << raw << QString::fromUtf16(name)
                               << QString::fromUtf16(arrowText) << QString::fromUtf16(symbol)
                               << QString::fromUtf16(phraseText);
        };
        // `none` is the only trend whose arrow, symbol and phrase are all empty; its empty symbol
        // is checked as "no symbol" below.
        row("none", GlucoseTrend::none, 0, u"None", u"", u"", u"");
        row("doubleUp", GlucoseTrend::doubleUp, 1, u"DoubleUp", u"\u2191\u2191", u"arrow.up",
            u"rising quickly");
        row("singleUp", GlucoseTrend::singleUp, 2, u"SingleUp", u"\u2191", u"arrow.up", u"rising");
        row("fortyFiveUp", GlucoseTrend::fortyFiveUp, 3, u"FortyFiveUp", u"\u2197",
            u"arrow.up.right", u"rising slightly");
        row("flat", GlucoseTrend::flat, 4, u"Flat", u"\u2192", u"arrow.right", u"steady");
        row("fortyFiveDown", GlucoseTrend::fortyFiveDown, 5, u"FortyFiveDown", u"\u2198",
            u"arrow.down.right", u"falling slightly");
        row("singleDown", GlucoseTrend::singleDown, 6, u"SingleDown", u"\u2193", u"arrow.down",
            u"falling");
        row("doubleDown", GlucoseTrend::doubleDown, 7, u"DoubleDown", u"\u2193\u2193",
            u"arrow.down", u"falling quickly");
        row("notComputable", GlucoseTrend::notComputable, 8, u"NotComputable", u"?",
            u"questionmark", u"not computable");
        row("rateOutOfRange", GlucoseTrend::rateOutOfRange, 9, u"RateOutOfRange", u"\u2014",
            u"minus", u"rate out of range");
    }
    // Each row is checked in both directions: raw value and share name must convert to the trend
    // and back.
    void trendTable() {
        QFETCH(GlucoseTrend, trend);
        QFETCH(int, raw);
        QFETCH(QString, name);
        QFETCH(QString, arrowText);
        QFETCH(QString, symbol);
        QFETCH(QString, phraseText);
        QCOMPARE(rawValue(trend), raw);
        // `allGlucoseTrends` must list the trends in raw-value order, so indexing it by the raw
        // value gives the trend back.
        QCOMPARE(allGlucoseTrends[static_cast<std::size_t>(raw)], trend);
        QCOMPARE(glucoseTrendFromRawValue(raw), std::optional(trend));
        QCOMPARE(shareName(trend), name);
        QCOMPARE(glucoseTrendFromShareName(name), trend);
        QCOMPARE(arrow(trend), arrowText);
        // An empty symbol in the table means `symbolName` returns `std::nullopt`, not an empty
        // string.
        QCOMPARE(symbolName(trend), symbol.isEmpty() ? std::nullopt : std::optional(symbol));
        QCOMPARE(phrase(trend), phraseText);
    }

    // The two parsers fail differently: an unknown raw value gives `std::nullopt`, while an
    // unknown share name falls back to `GlucoseTrend::none`.
    void trendFromUnknownInput() {
        // Values just past either end (-1, 10), a gap value (12) and both `qint64` extremes must
        // all be rejected, with no wrap-around or clamping.
        for (const qint64 raw :
             {qint64{-1}, qint64{10}, qint64{12}, std::numeric_limits<qint64>::min(),
              std::numeric_limits<qint64>::max()}) {
            QCOMPARE(glucoseTrendFromRawValue(raw), std::nullopt);
        }
        // Share names are matched exactly: case, surrounding spaces and the digit form of the raw
        // value are all refused.
        for (const char16_t* name : {u"flat", u"FLAT", u"", u" Flat", u"Flat ", u"4"}) {
            QCOMPARE(glucoseTrendFromShareName(QStringView(name)), GlucoseTrend::none);
        }
    }

    // mg/dL prints the integer as it is, sign included and without a group separator; mmol/L
    // always prints one decimal, "0.0" for zero included.
    void unitFormat_data() {
        QTest::addColumn<GlucoseUnit>("unit");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("mgdl 100") << GlucoseUnit::mgdl << qint64{100} << u"100"_s;
        QTest::newRow("mgdl 0") << GlucoseUnit::mgdl << qint64{0} << u"0"_s;
        QTest::newRow("mgdl negative") << GlucoseUnit::mgdl << qint64{-5} << u"-5"_s;
        QTest::newRow("mgdl no grouping") << GlucoseUnit::mgdl << qint64{12345} << u"12345"_s;
        QTest::newRow("mmol 100") << GlucoseUnit::mmol << qint64{100} << u"5.5"_s;
        QTest::newRow("mmol 180") << GlucoseUnit::mmol << qint64{180} << u"10.0"_s;
        QTest::newRow("mmol 39") << GlucoseUnit::mmol << qint64{39} << u"2.2"_s;
        QTest::newRow("mmol 0") << GlucoseUnit::mmol << qint64{0} << u"0.0"_s;
        // 400 mg/dL gives "22.2" and 39 gives "2.2", so both ends of a sensor's usual range
        // convert with the same one-decimal rounding.
        QTest::newRow("mmol 400") << GlucoseUnit::mmol << qint64{400} << u"22.2"_s;
        // 18 or 18.016 would give 5.6 for 100 and 6.1 for 109.
        QTest::newRow("mmol factor 109") << GlucoseUnit::mmol << qint64{109} << u"6.0"_s;
        // The sign survives conversion: -36 mg/dL becomes "-2.0".
        QTest::newRow("mmol negative") << GlucoseUnit::mmol << qint64{-36} << u"-2.0"_s;
    }
    void unitFormat() {
        QFETCH(GlucoseUnit, unit);
        QFETCH(qint64, value);
        QFETCH(QString, expected);
        QCOMPARE(format(unit, value), expected);
    }

    // Raw values are the lowercase persisted keys and are parsed exactly; the display labels
    // differ from them and are not accepted as raw values.
    void unitNames() {
        QCOMPARE(glucoseUnitFromRawValue(u"mgdl"), GlucoseUnit::mgdl);
        QCOMPARE(glucoseUnitFromRawValue(u"mmol"), GlucoseUnit::mmol);
        QCOMPARE(glucoseUnitFromRawValue(u"MMOL"), std::nullopt);
        QCOMPARE(glucoseUnitFromRawValue(u""), std::nullopt);
        QCOMPARE(glucoseUnitFromRawValue(u"mg/dL"), std::nullopt);
        QCOMPARE(rawValue(GlucoseUnit::mgdl), u"mgdl"_s);
        QCOMPARE(rawValue(GlucoseUnit::mmol), u"mmol"_s);
        QCOMPARE(label(GlucoseUnit::mgdl), u"mg/dL"_s);
        QCOMPARE(label(GlucoseUnit::mmol), u"mmol/L"_s);
    }

    // Both bounds are inclusive: 70 and 180 are in range, 69 is below and 181 is above.
    void rangeStatus_data() {
        QTest::addColumn<qint64>("low");
        QTest::addColumn<qint64>("high");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<GlucoseRangeStatus>("expected");
        QTest::newRow("69") << qint64{70} << qint64{180} << qint64{69}
                            << GlucoseRangeStatus::belowLow;
        QTest::newRow("70 edge") << qint64{70} << qint64{180} << qint64{70}
                                 << GlucoseRangeStatus::inRange;
        QTest::newRow("180 edge") << qint64{70} << qint64{180} << qint64{180}
                                  << GlucoseRangeStatus::inRange;
        QTest::newRow("181") << qint64{70} << qint64{180} << qint64{181}
                             << GlucoseRangeStatus::aboveHigh;
        // With the bounds inverted, `status` tests against the low bound first: 100 is below 180,
        // so belowLow; 180 is not below 180 but is above 70, so aboveHigh. No row can come out
        // inRange.
        QTest::newRow("inverted 100")
            << qint64{180} << qint64{70} << qint64{100} << GlucoseRangeStatus::belowLow;
        QTest::newRow("inverted 180")
            << qint64{180} << qint64{70} << qint64{180} << GlucoseRangeStatus::aboveHigh;
    }
    void rangeStatus() {
        QFETCH(qint64, low);
        QFETCH(qint64, high);
        QFETCH(qint64, value);
        QFETCH(GlucoseRangeStatus, expected);
        QCOMPARE((GlucoseRange{low, high}.status(value)), expected);
    }

    // Ages are in seconds and round down to whole minutes: 119.9 s is still "1 minute", 4500 s is
    // "75 minutes", and only exactly 1 takes the singular.
    void spokenAges_data() {
        QTest::addColumn<double>("age");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0") << 0.0 << u"just now"_s;
        QTest::newRow("59.9") << 59.9 << u"just now"_s;
        QTest::newRow("60") << 60.0 << u"1 minute ago"_s;
        QTest::newRow("119.9") << 119.9 << u"1 minute ago"_s;
        QTest::newRow("120") << 120.0 << u"2 minutes ago"_s;
        QTest::newRow("75 min") << 4500.0 << u"75 minutes ago"_s;
        // Negative ages, from a reading stamped after "now", and NaN both give "just now" instead
        // of a negative or undefined count.
        QTest::newRow("future") << -30.0 << u"just now"_s;
        QTest::newRow("far future") << -7200.0 << u"just now"_s;
        QTest::newRow("nan") << std::nan("") << u"just now"_s;
    }
    void spokenAges() {
        QFETCH(double, age);
        QFETCH(QString, expected);
        QCOMPARE(spokenAge(age), expected);
    }

    // The trend column holds raw integers, not `GlucoseTrend`, because a snapshot stores the raw
    // value and must cope with values outside the enumeration.
    void spokenSummary_data() {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<qint64>("trend");
        QTest::addColumn<double>("age");
        QTest::addColumn<GlucoseUnit>("unit");
        QTest::addColumn<QString>("expected");
        // A reading 360 s old is fresh, so the summary names the value, the trend phrase and the
        // age in minutes.
        QTest::newRow("fresh with trend")
            << qint64{123} << qint64{3} << 360.0 << GlucoseUnit::mgdl
            << u"Your glucose is 123 mg/dL and rising slightly, as of 6 minutes ago."_s;
        // At 2400 s (40 minutes) the reading is stale: the summary drops the trend, points to the
        // app, and converts 123 mg/dL to "6.8" mmol/L.
        QTest::newRow("stale mmol")
            << qint64{123} << qint64{3} << 2400.0 << GlucoseUnit::mmol
            << u"Your last Dorvelle glucose reading was 6.8 mmol/L, 40 minutes ago.  Open "
               u"Dorvelle for a current reading."_s;
        // Freshness ends at 900 s inclusive; half a second more switches to the stale wording,
        // though both ages still read "15 minutes ago".
        QTest::newRow("exactly 900 s is fresh")
            << qint64{100} << qint64{4} << 900.0 << GlucoseUnit::mgdl
            << u"Your glucose is 100 mg/dL and steady, as of 15 minutes ago."_s;
        QTest::newRow("900.5 s is stale")
            << qint64{100} << qint64{4} << 900.5 << GlucoseUnit::mgdl
            << u"Your last Dorvelle glucose reading was 100 mg/dL, 15 minutes ago.  Open "
               u"Dorvelle for a current reading."_s;
        QTest::newRow("double down")
            << qint64{55} << qint64{7} << 10.0 << GlucoseUnit::mgdl
            << u"Your glucose is 55 mg/dL and falling quickly, as of just now."_s;
        // Trends 0, 8 and 9, and raw values outside the enumeration (12, -1), add no trend clause,
        // leaving only the value and the age.
        QTest::newRow("trend none") << qint64{100} << qint64{0} << 60.0 << GlucoseUnit::mgdl
                                    << u"Your glucose is 100 mg/dL, as of 1 minute ago."_s;
        QTest::newRow("not computable") << qint64{100} << qint64{8} << 60.0 << GlucoseUnit::mgdl
                                        << u"Your glucose is 100 mg/dL, as of 1 minute ago."_s;
        QTest::newRow("rate out of range") << qint64{100} << qint64{9} << 60.0 << GlucoseUnit::mgdl
                                           << u"Your glucose is 100 mg/dL, as of 1 minute ago."_s;
        QTest::newRow("unknown trend 12") << qint64{100} << qint64{12} << 60.0 << GlucoseUnit::mgdl
                                          << u"Your glucose is 100 mg/dL, as of 1 minute ago."_s;
        QTest::newRow("negative trend") << qint64{100} << qint64{-1} << 60.0 << GlucoseUnit::mgdl
                                        << u"Your glucose is 100 mg/dL, as of 1 minute ago."_s;
        QTest::newRow("future timestamp")
            << qint64{100} << qint64{2} << -30.0 << GlucoseUnit::mgdl
            << u"Your glucose is 100 mg/dL and rising, as of just now."_s;
    }
    // The summary's "now" is `readingTime` plus the row's age, so the age passed in is exactly the
    // age the snapshot sees.
    void spokenSummary() {
        QFETCH(qint64, value);
        QFETCH(qint64, trend);
        QFETCH(double, age);
        QFETCH(GlucoseUnit, unit);
        QFETCH(QString, expected);
        const GlucoseSnapshot snapshot{value, trend, readingTime};
        QCOMPARE(snapshot.spokenSummary(unit, addSeconds(readingTime, age)), expected);
    }

    // A snapshot keeps the trend as its raw value: singleDown becomes 6.
    void snapshotFromReading() {
        const GlucoseReading reading{150, GlucoseTrend::singleDown, readingTime};
        QCOMPARE(GlucoseSnapshot::from(reading), (GlucoseSnapshot{150, 6, readingTime}));
    }

    // The encoding is compact, has exactly these three keys in this order, and gives the timestamp
    // as fractional seconds from the reference date.
    void snapshotJsonShape() {
        // 2001-01-01 00:01:40.25 UTC: 100.25 s after the reference date.
        const GlucoseSnapshot snapshot{123, 3, addSeconds(referenceDate, 100.25)};
        QCOMPARE(snapshot.toJson(),
                 QByteArray(R"({"valueMgdl":123,"trend":3,"timestamp":100.25})"));
        const QJsonObject object = QJsonDocument::fromJson(snapshot.toJson()).object();
        QCOMPARE(object.keys().size(), 3);
        QCOMPARE(object.value(u"timestamp"_s).toDouble(), 100.25);
        // Before the reference date the count is negative.
        const GlucoseSnapshot early{40, 0, instantFromUnixSeconds(0)};
        QCOMPARE(QJsonDocument::fromJson(early.toJson()).object().value(u"timestamp"_s).toDouble(),
                 -978307200.0);
    }

    // A round trip must give back an equal snapshot, so millisecond and microsecond timestamps
    // keep their sub-second part and integers keep every bit.
    void snapshotRoundTrip_data() {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<qint64>("trend");
        QTest::addColumn<Instant>("timestamp");
        QTest::newRow("typical") << qint64{224} << qint64{4} << readingTime;
        QTest::newRow("milliseconds")
            << qint64{39} << qint64{7} << Instant{std::chrono::milliseconds{1745081013817}};
        QTest::newRow("microseconds")
            << qint64{400} << qint64{1} << Instant{std::chrono::microseconds{1745081013817123}};
        // An out-of-enumeration trend such as 12 is carried through unchanged, not replaced by
        // `none`.
        QTest::newRow("unknown trend kept") << qint64{100} << qint64{12} << readingTime;
        // Both `qint64` extremes must survive the encoding exactly, which a conversion through a
        // double could not give for the maximum.
        QTest::newRow("extreme integers") << std::numeric_limits<qint64>::min()
                                          << std::numeric_limits<qint64>::max() << referenceDate;
    }
    void snapshotRoundTrip() {
        QFETCH(qint64, value);
        QFETCH(qint64, trend);
        QFETCH(Instant, timestamp);
        const GlucoseSnapshot snapshot{value, trend, timestamp};
        QCOMPARE(GlucoseSnapshot::fromJson(snapshot.toJson()), std::optional(snapshot));
    }

    // Decoding reads values by key, so key order, white space and extra keys make no difference.
    void snapshotDecodeAccepts_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<qint64>("trend");
        QTest::addColumn<double>("seconds");
        QTest::newRow("other key order")
            << QByteArray(R"({"timestamp":766774213.5,"trend":4,"valueMgdl":120})") << qint64{120}
            << qint64{4} << 766774213.5;
        // Whole-number doubles such as `120.0` and `4e0` are taken as integers; only a fractional
        // part is refused.
        QTest::newRow("whole-number doubles")
            << QByteArray(R"({"valueMgdl":120.0,"trend":4e0,"timestamp":1})") << qint64{120}
            << qint64{4} << 1.0;
        QTest::newRow("extra key ignored")
            << QByteArray(R"({"valueMgdl":1,"trend":2,"timestamp":3,"note":"x"})") << qint64{1}
            << qint64{2} << 3.0;
        QTest::newRow("white space")
            << QByteArray(" \n{ \"valueMgdl\" : 80 , \"trend\" : 5 , \"timestamp\" : -2.5 }\n")
            << qint64{80} << qint64{5} << -2.5;
    }
    void snapshotDecodeAccepts() {
        QFETCH(QByteArray, json);
        QFETCH(qint64, value);
        QFETCH(qint64, trend);
        QFETCH(double, seconds);
        const std::optional<GlucoseSnapshot> snapshot = GlucoseSnapshot::fromJson(json);
        QVERIFY(snapshot);
        QCOMPARE(snapshot->valueMgdl, value);
        QCOMPARE(snapshot->trend, trend);
        QCOMPARE(referenceSeconds(snapshot->timestamp), seconds);
    }

    // Each of these decodes to `std::nullopt`, never a partly filled snapshot: bad JSON, a
    // non-object, a missing key, or a value of the wrong type.
    void snapshotDecodeRejects_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not json") << QByteArray("valueMgdl=1");
        QTest::newRow("truncated") << QByteArray(R"({"valueMgdl":1,"trend":2,"timestamp":3)");
        QTest::newRow("array") << QByteArray(R"([1,2,3])");
        QTest::newRow("null") << QByteArray("null");
        QTest::newRow("missing trend") << QByteArray(R"({"valueMgdl":1,"timestamp":3})");
        QTest::newRow("missing value") << QByteArray(R"({"trend":1,"timestamp":3})");
        QTest::newRow("missing timestamp") << QByteArray(R"({"valueMgdl":1,"trend":2})");
        QTest::newRow("value as string")
            << QByteArray(R"({"valueMgdl":"1","trend":2,"timestamp":3})");
        QTest::newRow("trend null") << QByteArray(R"({"valueMgdl":1,"trend":null,"timestamp":3})");
        QTest::newRow("trend bool") << QByteArray(R"({"valueMgdl":1,"trend":true,"timestamp":3})");
        QTest::newRow("timestamp as date text")
            << QByteArray(R"({"valueMgdl":1,"trend":2,"timestamp":"2025-04-19T16:43:33Z"})");
        QTest::newRow("timestamp object")
            << QByteArray(R"({"valueMgdl":1,"trend":2,"timestamp":{}})");
        // Integer fields must be whole numbers inside the 64-bit range: 120.5, 1e300 and 2^63 (one
        // past the maximum) are all refused.
        QTest::newRow("fractional value")
            << QByteArray(R"({"valueMgdl":120.5,"trend":2,"timestamp":3})");
        QTest::newRow("fractional trend")
            << QByteArray(R"({"valueMgdl":120,"trend":2.5,"timestamp":3})");
        QTest::newRow("huge value") << QByteArray(R"({"valueMgdl":1e300,"trend":2,"timestamp":3})");
        QTest::newRow("value just past 64 bits")
            << QByteArray(R"({"valueMgdl":9223372036854775808,"trend":2,"timestamp":3})");
        // A numeric timestamp is also refused when its count of seconds lies beyond what an
        // `Instant` can represent, in either direction.
        QTest::newRow("huge timestamp")
            << QByteArray(R"({"valueMgdl":1,"trend":2,"timestamp":1e300})");
        QTest::newRow("timestamp past the instant range")
            << QByteArray(R"({"valueMgdl":1,"trend":2,"timestamp":-1e13})");
    }
    // Each rejected row is compared against `std::nullopt`, so the test fails both on a decoded
    // value and on any other result.
    void snapshotDecodeRejects() {
        QFETCH(QByteArray, json);
        QCOMPARE(GlucoseSnapshot::fromJson(json), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(GlucoseTypesTest)
#include "GlucoseTypesTest.moc"
