#pragma once

#include "AlertKind.h"

#include <QtGlobal>

namespace dorvelle {

// One threshold alert decided by an evaluation. The reason is kept for callers and tests; the
// notification reads the same either way.
struct AlertEvent {
    enum class Reason { entered, reAlert };

    AlertKind kind = AlertKind::urgentLow;
    qint64 valueMgdl = 0;
    Reason reason = Reason::entered;

    bool operator==(const AlertEvent&) const = default;
};

} // namespace dorvelle
