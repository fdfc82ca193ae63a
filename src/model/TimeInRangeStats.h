#pragma once

#include "GlucoseRange.h"
#include "GlucoseReading.h"
#include "GlucoseUnit.h"
#include "Instant.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace dorvelle {

// How the last 24 hours of readings split against the target range.
struct TimeInRangeStats {
    qint64 below = 0;
    qint64 inRange = 0;
    qint64 above = 0;
    double averageMgdl = 0;
    // Earliest to latest counted reading.
    double coveredSeconds = 0;

    // Counts readings with now − 24 h < timestamp ≤ now, in any order. Absent with fewer than 12,
    // too few for the shares to mean anything.
    static std::optional<TimeInRangeStats> compute(const QList<GlucoseReading>& history,
                                                   GlucoseRange range, Instant now);

    // Whole-number shares (below, in range, above) that always add up to 100 when there is any
    // reading: largest remainder wins the spare points, ties in that order.
    std::array<qint64, 3> percentages() const;
    // The average in the unit, without its label.
    QString averageText(GlucoseUnit unit) const;
    // "45m", "3h": the span the readings cover.
    QString coveredText() const;

    bool operator==(const TimeInRangeStats&) const = default;
};

} // namespace dorvelle
