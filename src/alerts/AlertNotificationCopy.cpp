/*
 * Builds the text of each alert notification. Each one has a title, a body with the glucose value
 * in the user's unit, an identifier made of the alert's raw name and a time in whole epoch
 * seconds, and the raw name alone as a fourth string. Threshold identifiers use the reading's
 * time, so one reading yields one identifier per kind. Signal lost, rate and predicted low use the
 * pass's now instead. sampleAlertCopy feeds fixed readings through the same builders for test
 * notifications.
 */
#include "AlertNotificationCopy.h"

#include <algorithm>
#include <chrono>

namespace dorvelle {

namespace {

// Whole seconds since 1970, the fraction dropped.
QString epochSeconds(Instant t) {
    // duration_cast truncates, so 12.9 s gives 12.
    return QString::number(
        std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count());
}

} // namespace

QString alertValueText(qint64 valueMgdl, GlucoseUnit unit) {
    if (unit == GlucoseUnit::mmol) {
        // asprintf is locale-independent: always a full stop as the decimal mark.
        return QString::asprintf("%.1f mmol/L", static_cast<double>(valueMgdl) / 18.0182);
    }
    // mg/dL shows the whole stored number, for example 120 mg/dL.
    return QString::number(valueMgdl) + QStringLiteral(" mg/dL");
}

AlertNotificationCopy
AlertNotificationCopy::threshold(AlertKind kind, const GlucoseReading& reading, GlucoseUnit unit) {
    QString title;
    QString tail;
    switch (kind) {
    case AlertKind::urgentLow:
        title = QStringLiteral("Urgent Low Glucose");
        tail = QStringLiteral(", below your urgent-low alert level.");
        break;
    case AlertKind::low:
        title = QStringLiteral("Low Glucose");
        tail = QStringLiteral(", below your low alert level.");
        break;
    case AlertKind::high:
        title = QStringLiteral("High Glucose");
        tail = QStringLiteral(", above your high alert level.");
        break;
    case AlertKind::urgentHigh:
        title = QStringLiteral("Urgent High Glucose");
        tail = QStringLiteral(", above your urgent-high alert level.");
        break;
    }
    // With 50 mg/dL, the body reads "50 mg/dL, below your urgent-low alert level." and the
    // identifier is urgentLow, a dot, and the reading's epoch seconds.
    return {
        title,
        alertValueText(reading.valueMgdl, unit) + tail,
        rawValue(kind) + u'.' + epochSeconds(reading.timestamp),
        rawValue(kind),
    };
}

AlertNotificationCopy AlertNotificationCopy::signalLost(qint64 minutes,
                                                        const GlucoseReading& lastReading,
                                                        GlucoseUnit unit, Instant now) {
    // The minutes arrive from the caller already truncated. The identifier uses now, so each
    // repeat of signal lost gets its own identifier.
    return {
        QStringLiteral("Glucose Signal Lost"),
        QStringLiteral("No new readings for ") + QString::number(minutes) +
            QStringLiteral(" minutes.  Last reading was ") +
            alertValueText(lastReading.valueMgdl, unit) + u'.',
        QStringLiteral("signalLost.") + epochSeconds(now),
        QStringLiteral("signalLost"),
    };
}

AlertNotificationCopy AlertNotificationCopy::rateOfChange(RateAlertKind direction,
                                                          const GlucoseReading& newest,
                                                          GlucoseUnit unit, Instant now) {
    const bool rising = direction == RateAlertKind::risingFast;
    // The direction is part of the identifier, so a rising alert and a falling alert in the same
    // second still differ.
    return {
        rising ? QStringLiteral("Glucose Rising Fast") : QStringLiteral("Glucose Falling Fast"),
        (rising ? QStringLiteral("Rising quickly - now ")
                : QStringLiteral("Falling quickly - now ")) +
            alertValueText(newest.valueMgdl, unit) + u'.',
        QStringLiteral("rateOfChange.") + rawValue(direction) + u'.' + epochSeconds(now),
        QStringLiteral("rateOfChange"),
    };
}

AlertNotificationCopy AlertNotificationCopy::predictedLow(const GlucoseReading& newest,
                                                          GlucoseUnit unit, Instant now) {
    return {
        QStringLiteral("Urgent Low Predicted"),
        QStringLiteral("Trending toward your urgent-low level - now ") +
            alertValueText(newest.valueMgdl, unit) + u'.',
        QStringLiteral("predictiveLow.") + epochSeconds(now),
        QStringLiteral("predictiveLow"),
    };
}

// Uses fixed readings stamped now: 250 mg/dL for urgent high, 120 for signal lost, 96 for falling
// fast and 88 for predicted low.
AlertNotificationCopy sampleAlertCopy(AlertSample sample, const AlertConfig& config,
                                      GlucoseUnit unit, Instant now) {
    switch (sample) {
    case AlertSample::threshold:
        return AlertNotificationCopy::threshold(AlertKind::urgentHigh,
                                                {250, GlucoseTrend::flat, now}, unit);
    // A stored 0 (off) normalises to 0 and shows as 20, while a stored 1000 normalises to 720.
    case AlertSample::signalLost:
        // Normalised here too, so that a stray setting never shows as "1000 minutes".
        return AlertNotificationCopy::signalLost(
            std::max<qint64>(config.normalized().signalLostMinutes, 20),
            {120, GlucoseTrend::flat, now}, unit, now);
    case AlertSample::rateOfChange:
        return AlertNotificationCopy::rateOfChange(RateAlertKind::fallingFast,
                                                   {96, GlucoseTrend::singleDown, now}, unit, now);
    case AlertSample::predictedLow:
        return AlertNotificationCopy::predictedLow({88, GlucoseTrend::singleDown, now}, unit, now);
    }
    // Reached only for a value outside the four samples.
    return {};
}

} // namespace dorvelle
