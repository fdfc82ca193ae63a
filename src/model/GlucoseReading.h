/*
 * A reading's value in mg/dL, its trend and its time, compared field by field.
 */
#pragma once

#include "GlucoseTrend.h"
#include "Instant.h"

namespace dorvelle {

// One sensor reading.
struct GlucoseReading {
    qint64 valueMgdl = 0;
    GlucoseTrend trend = GlucoseTrend::none;
    Instant timestamp;

    bool operator==(const GlucoseReading&) const = default;
};

} // namespace dorvelle
