/*
 * Gives QTest readable QCOMPARE failure output for alert records. Each toString overload sits in
 * namespace dorvelle, where QTest finds it by argument lookup, and formats its record as one line.
 */
#pragma once

// Readable QCOMPARE failures for the alert records.

#include "AlertEvent.h"
#include "AlertNotificationCopy.h"
#include "AlertState.h"

#include <QStringList>
#include <QTest>

namespace dorvelle {

// An absent time prints as -, a present one as its referenceSeconds with three decimals.
inline QString describeInstant(const std::optional<Instant>& t) {
    return t ? QString::number(referenceSeconds(*t), 'f', 3) : QStringLiteral("-");
}

// Each lastFiredAt entry prints as kind=time, in the container's own iteration order; unset
// optionals print as -.
inline char* toString(const AlertState& s) {
    QStringList fired;
    for (auto it = s.lastFiredAt.cbegin(); it != s.lastFiredAt.cend(); ++it) {
        fired << rawValue(it.key()) + u'=' + describeInstant(it.value());
    }
    const QString text =
        QStringLiteral("zone=%1 fired={%2} evaluated=%3 snoozed=%4 signalLost=%5 rateZone=%6 "
                       "rateFired=%7 predictive=%8")
            .arg(s.lastZone ? rawValue(*s.lastZone) : QStringLiteral("-"), fired.join(u", "),
                 describeInstant(s.lastEvaluatedReadingTimestamp), describeInstant(s.snoozedUntil),
                 describeInstant(s.lastSignalLostAt),
                 s.lastRateZone ? rawValue(*s.lastRateZone) : QStringLiteral("-"),
                 describeInstant(s.lastRateFiredAt), describeInstant(s.lastPredictiveLowAt));
    // QTest takes ownership of the returned buffer and frees it with delete[], which is why the
    // text is copied with qstrdup.
    return qstrdup(text.toUtf8().constData());
}

// Prints the kind, the value in mg/dL and whether the event was an entry or a re-alert.
inline char* toString(const AlertEvent& e) {
    const QString text =
        QStringLiteral("%1 %2 %3")
            .arg(rawValue(e.kind))
            .arg(e.valueMgdl)
            .arg(e.reason == AlertEvent::Reason::entered ? QStringLiteral("entered")
                                                         : QStringLiteral("reAlert"));
    return qstrdup(text.toUtf8().constData());
}

// Fields are joined with | in declaration order, the same order the tests' copy() helpers take.
inline char* toString(const AlertNotificationCopy& c) {
    const QString text =
        QStringList{c.title, c.body, c.identifier, c.threadIdentifier}.join(QStringLiteral(" | "));
    return qstrdup(text.toUtf8().constData());
}

} // namespace dorvelle
