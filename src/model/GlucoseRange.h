#pragma once

#include <QtGlobal>

namespace dorvelle {

enum class GlucoseRangeStatus { belowLow, inRange, aboveHigh };

// The user's target range; both edges are in range.
struct GlucoseRange {
    qint64 lowMgdl = 70;
    qint64 highMgdl = 180;

    // The low test comes first, so an inverted range (low above high) has no in-range value.
    constexpr GlucoseRangeStatus status(qint64 valueMgdl) const {
        if (valueMgdl < lowMgdl) {
            return GlucoseRangeStatus::belowLow;
        }
        if (valueMgdl > highMgdl) {
            return GlucoseRangeStatus::aboveHigh;
        }
        return GlucoseRangeStatus::inRange;
    }

    bool operator==(const GlucoseRange&) const = default;
};

} // namespace dorvelle
