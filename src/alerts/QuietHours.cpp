/*
 * Tests minutes and instants against the quiet window; contains converts to the zone's local time,
 * then defers to containsMinute.
 */
#include "QuietHours.h"

namespace dorvelle {

bool QuietHours::containsMinute(qint64 m) const {
    if (startMinute == endMinute) {
        return false;
    }
    if (endMinute > startMinute) {
        return startMinute <= m && m < endMinute;
    }
    // Wrapping window, e.g. 1320–420: minutes 30 and 1400 are quiet, 600 is not.
    return m >= startMinute || m < endMinute;
}

bool QuietHours::contains(Instant t, const QTimeZone& zone) const {
    const QTime time = toQDateTime(t).toTimeZone(zone).time();
    const qint64 minute = time.isValid() ? time.hour() * 60 + time.minute() : 0;
    return containsMinute(minute);
}

} // namespace dorvelle
