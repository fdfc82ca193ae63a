/*
 * Checks the notification text that the alert builders produce. Each row compares a built
 * AlertNotificationCopy with a hand-written title, body, identifier and thread identifier. The
 * builders test calls the threshold, signal-lost, rate-of-change and predicted-low builders
 * directly. The samples test goes through sampleAlertCopy with an AlertConfig and a unit.
 * Identifiers join a kind name to whole Unix seconds: threshold copy takes them from the reading,
 * the other builders from the time passed in. Repeat readings therefore get distinct identifiers
 * but share a thread, and failures print through the toString overloads in AlertTestPrinting.h.
 */
#include "AlertNotificationCopy.h"
#include "AlertTestPrinting.h"

#include <QTest>

using namespace dorvelle;
using namespace Qt::StringLiterals;

// Registers the type with Qt's metatype system, so QTest::addColumn and QFETCH can carry it in
// data rows.
Q_DECLARE_METATYPE(dorvelle::AlertNotificationCopy)

namespace {

// 2024-12-05 09:13:20 UTC.
const Instant readingTime = instantFromUnixSeconds(1733390000);
// Is 300 seconds after readingTime; builders that take a time argument stamp their identifier with
// it, as the 1733390300 suffixes in the rows show.
const Instant now = instantFromUnixSeconds(1733390300);

// Every test reading has a flat trend; only the value and, when given, the timestamp vary.
GlucoseReading reading(qint64 value, Instant at = readingTime) {
    return {value, GlucoseTrend::flat, at};
}

// Takes UTF-16 literals in the field order title, body, identifier, thread, so each expected row
// stays one call.
AlertNotificationCopy copy(const char16_t* title, const char16_t* body, const char16_t* identifier,
                           const char16_t* thread) {
    return {QString::fromUtf16(title), QString::fromUtf16(body), QString::fromUtf16(identifier),
            QString::fromUtf16(thread)};
}

} // namespace

class AlertNotificationCopyTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void builders_data() {
        QTest::addColumn<AlertNotificationCopy>("built");
        QTest::addColumn<AlertNotificationCopy>("expected");
        using C = AlertNotificationCopy;
        const auto mgdl = GlucoseUnit::mgdl;
        const auto mmol = GlucoseUnit::mmol;

        // The same reading of 54 shows as 54 mg/dL or 3.0 mmol/L. The mmol/L rows match dividing
        // by about 18 and keeping one decimal: for example 250 gives 13.89, which reads 13.9, and
        // 65 gives 3.61, which reads 3.6.
        QTest::newRow("urgent low, mg/dL")
            << C::threshold(AlertKind::urgentLow, reading(54), mgdl)
            << copy(u"Urgent Low Glucose", u"54 mg/dL, below your urgent-low alert level.",
                    u"urgentLow.1733390000", u"urgentLow");
        QTest::newRow("urgent low, mmol/L")
            << C::threshold(AlertKind::urgentLow, reading(54), mmol)
            << copy(u"Urgent Low Glucose", u"3.0 mmol/L, below your urgent-low alert level.",
                    u"urgentLow.1733390000", u"urgentLow");
        QTest::newRow("low") << C::threshold(AlertKind::low, reading(65), mmol)
                             << copy(u"Low Glucose", u"3.6 mmol/L, below your low alert level.",
                                     u"low.1733390000", u"low");
        QTest::newRow("high") << C::threshold(AlertKind::high, reading(200), mgdl)
                              << copy(u"High Glucose", u"200 mg/dL, above your high alert level.",
                                      u"high.1733390000", u"high");
        QTest::newRow("urgent high, mmol/L")
            << C::threshold(AlertKind::urgentHigh, reading(250), mmol)
            << copy(u"Urgent High Glucose", u"13.9 mmol/L, above your urgent-high alert level.",
                    u"urgentHigh.1733390000", u"urgentHigh");
        // The identifier drops the fraction of a second.
        QTest::newRow("fractional timestamp")
            << C::threshold(AlertKind::high, reading(200, addSeconds(readingTime, 0.999)), mgdl)
            << copy(u"High Glucose", u"200 mg/dL, above your high alert level.", u"high.1733390000",
                    u"high");
        // Signal-lost copy quotes the minutes it is given and the last value. Its identifier uses
        // now, not the reading time: the reading is at 1733390000 but the suffix is 1733390300.
        // The body puts two spaces after the first sentence.
        QTest::newRow("signal lost, mg/dL")
            << C::signalLost(47, reading(112), mgdl, now)
            << copy(u"Glucose Signal Lost",
                    u"No new readings for 47 minutes.  Last reading was 112 mg/dL.",
                    u"signalLost.1733390300", u"signalLost");
        QTest::newRow("signal lost, mmol/L")
            << C::signalLost(31, reading(100), mmol, now)
            << copy(u"Glucose Signal Lost",
                    u"No new readings for 31 minutes.  Last reading was 5.5 mmol/L.",
                    u"signalLost.1733390300", u"signalLost");
        // Both directions share the rateOfChange thread; the direction appears only in the
        // identifier, as rateOfChange.risingFast.<seconds>.
        QTest::newRow("rising fast")
            << C::rateOfChange(RateAlertKind::risingFast, reading(130), mgdl, now)
            << copy(u"Glucose Rising Fast", u"Rising quickly - now 130 mg/dL.",
                    u"rateOfChange.risingFast.1733390300", u"rateOfChange");
        QTest::newRow("falling fast, mmol/L")
            << C::rateOfChange(RateAlertKind::fallingFast, reading(96), mmol, now)
            << copy(u"Glucose Falling Fast", u"Falling quickly - now 5.3 mmol/L.",
                    u"rateOfChange.fallingFast.1733390300", u"rateOfChange");
        // The builder is called predictedLow, but its identifier and thread use predictiveLow.
        QTest::newRow("predicted low")
            << C::predictedLow(reading(90), mgdl, now)
            << copy(u"Urgent Low Predicted",
                    u"Trending toward your urgent-low level - now 90 mg/dL.",
                    u"predictiveLow.1733390300", u"predictiveLow");
    }
    void builders() {
        QFETCH(AlertNotificationCopy, built);
        QFETCH(AlertNotificationCopy, expected);
        // QCOMPARE uses AlertNotificationCopy's equality and, on a mismatch, prints both sides
        // through toString.
        QCOMPARE(built, expected);
    }

    // The rows show what sampleAlertCopy builds, each stamped with now. The threshold sample is
    // urgent-high at 250 mg/dL and the rate sample falls at 96. The predicted-low sample is 88,
    // and signal-lost reports a last reading of 120, shown as 6.7 mmol/L.
    void samples_data() {
        QTest::addColumn<int>("sample");
        QTest::addColumn<qint64>("signalLostMinutes");
        QTest::addColumn<GlucoseUnit>("unit");
        QTest::addColumn<AlertNotificationCopy>("expected");
        const auto row = [](const char* tag, AlertSample s, qint64 minutes, GlucoseUnit u,
                            AlertNotificationCopy expected) {
            // The sample enum travels as an int column, and samples() casts it back.
            QTest::newRow(tag) << int(s) << minutes << u << expected;
        };
        row("threshold, mg/dL", AlertSample::threshold, 30, GlucoseUnit::mgdl,
            copy(u"Urgent High Glucose", u"250 mg/dL, above your urgent-high alert level.",
                 u"urgentHigh.1733390300", u"urgentHigh"));
        row("threshold, mmol/L", AlertSample::threshold, 30, GlucoseUnit::mmol,
            copy(u"Urgent High Glucose", u"13.9 mmol/L, above your urgent-high alert level.",
                 u"urgentHigh.1733390300", u"urgentHigh"));
        row("signal lost uses the setting", AlertSample::signalLost, 45, GlucoseUnit::mgdl,
            copy(u"Glucose Signal Lost",
                 u"No new readings for 45 minutes.  Last reading was 120 mg/dL.",
                 u"signalLost.1733390300", u"signalLost"));
        // A setting of 0 comes out as 20 minutes and the next row's 1000 as 720, so the text
        // reports the normalised value, not the raw setting.
        row("signal lost off says 20", AlertSample::signalLost, 0, GlucoseUnit::mmol,
            copy(u"Glucose Signal Lost",
                 u"No new readings for 20 minutes.  Last reading was 6.7 mmol/L.",
                 u"signalLost.1733390300", u"signalLost"));
        row("signal lost setting is normalised", AlertSample::signalLost, 1000, GlucoseUnit::mgdl,
            copy(u"Glucose Signal Lost",
                 u"No new readings for 720 minutes.  Last reading was 120 mg/dL.",
                 u"signalLost.1733390300", u"signalLost"));
        row("rate, mg/dL", AlertSample::rateOfChange, 30, GlucoseUnit::mgdl,
            copy(u"Glucose Falling Fast", u"Falling quickly - now 96 mg/dL.",
                 u"rateOfChange.fallingFast.1733390300", u"rateOfChange"));
        row("rate, mmol/L", AlertSample::rateOfChange, 30, GlucoseUnit::mmol,
            copy(u"Glucose Falling Fast", u"Falling quickly - now 5.3 mmol/L.",
                 u"rateOfChange.fallingFast.1733390300", u"rateOfChange"));
        row("predicted low, mg/dL", AlertSample::predictedLow, 30, GlucoseUnit::mgdl,
            copy(u"Urgent Low Predicted", u"Trending toward your urgent-low level - now 88 mg/dL.",
                 u"predictiveLow.1733390300", u"predictiveLow"));
        row("predicted low, mmol/L", AlertSample::predictedLow, 30, GlucoseUnit::mmol,
            copy(u"Urgent Low Predicted",
                 u"Trending toward your urgent-low level - now 4.9 mmol/L.",
                 u"predictiveLow.1733390300", u"predictiveLow"));
    }
    void samples() {
        QFETCH(int, sample);
        QFETCH(qint64, signalLostMinutes);
        QFETCH(GlucoseUnit, unit);
        QFETCH(AlertNotificationCopy, expected);
        // Only signalLostMinutes is changed; every other field keeps AlertConfig's defaults.
        AlertConfig config;
        config.signalLostMinutes = signalLostMinutes;
        QCOMPARE(sampleAlertCopy(static_cast<AlertSample>(sample), config, unit, now), expected);
    }

    // Two low readings 300 seconds apart get low.1733390000 and low.1733390300, so neither
    // replaces the other, while the shared thread low keeps them grouped.
    void differentReadingsDifferentIdentifiersSameThread() {
        const auto first =
            AlertNotificationCopy::threshold(AlertKind::low, reading(65), GlucoseUnit::mgdl);
        const auto second = AlertNotificationCopy::threshold(
            AlertKind::low, reading(65, addSeconds(readingTime, 300)), GlucoseUnit::mgdl);
        QVERIFY(first.identifier != second.identifier);
        QCOMPARE(first.threadIdentifier, second.threadIdentifier);
    }

    // The decimal mark is a full stop whatever the user's locale says.
    void mmolTextIgnoresLocale() {
        // A default-constructed QLocale captures the current default, so it can be put back.
        const QLocale previous;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QString text = alertValueText(100, GlucoseUnit::mmol);
        // The locale must be restored before QCOMPARE, because a failing QCOMPARE returns from the
        // slot. A German default left behind, with its comma decimal mark, would change number
        // text in later tests.
        QLocale::setDefault(previous);
        QCOMPARE(text, u"5.5 mmol/L"_s);
    }
};

// Runs every private slot under a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(AlertNotificationCopyTest)
#include "AlertNotificationCopyTest.moc"
