#pragma once

#include "AlertKind.h"
#include "Instant.h"

#include <QTimeZone>
#include <QtGlobal>

#include <set>

namespace dorvelle {

// A nightly window in which only the override kinds (always urgent low and urgent high once
// loaded) still alert. The end minute is exclusive; a window whose end is not after its start
// runs across midnight.
struct QuietHours {
    qint64 startMinute = 1320; // 22:00
    qint64 endMinute = 420;    // 07:00
    std::set<AlertKind> overrideKinds = {AlertKind::urgentLow, AlertKind::urgentHigh};

    // m is the minute of the day, 0…1439. Equal start and end is never quiet.
    bool containsMinute(qint64 m) const;
    // The wall-clock time of t in zone decides; the app passes the machine's zone.
    bool contains(Instant t, const QTimeZone& zone) const;
    bool overrides(AlertKind kind) const { return overrideKinds.contains(kind); }

    bool operator==(const QuietHours&) const = default;
};

} // namespace dorvelle
