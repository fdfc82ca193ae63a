/*
 * Summarises the readings of the 24 hours up to a given moment against a target range. compute
 * counts each reading as below, in or above the range, averages the values and measures the span
 * the readings cover. The other methods only read those fields, turning them into whole
 * percentages and display text.
 */
#include "TimeInRangeStats.h"

#include <algorithm>
#include <cmath>

namespace dorvelle {

namespace {

constexpr double windowSeconds = 86400;
constexpr qsizetype minimumReadings = 12;

// Whole number as text; adding 0.0 turns a rounded -0 into 0 so it never prints as "-0".
QString wholeNumber(double value) {
    return QString::number(std::round(value) + 0.0, 'f', 0);
}

} // namespace

std::optional<TimeInRangeStats> TimeInRangeStats::compute(const QList<GlucoseReading>& history,
                                                          GlucoseRange range, Instant now) {
    // The window excludes its start and includes now, so a reading exactly 24 h old is left out.
    const Instant start = addSeconds(now, -windowSeconds);
    TimeInRangeStats stats;
    qint64 count = 0;
    qint64 sum = 0;
    // Values come from the network; a sum that would overflow falls back to doubles instead of
    // wrapping into a nonsense average.
    bool sumOverflowed = false;
    double doubleSum = 0;
    // Starting at the extremes lets the first counted reading set both; they are only read once at
    // least twelve readings have been counted.
    Instant earliest = Instant::max();
    Instant latest = Instant::min();
    for (const GlucoseReading& reading : history) {
        if (!(reading.timestamp > start && reading.timestamp <= now)) {
            continue;
        }
        ++count;
        switch (range.status(reading.valueMgdl)) {
        case GlucoseRangeStatus::belowLow:
            ++stats.below;
            break;
        case GlucoseRangeStatus::aboveHigh:
            ++stats.above;
            break;
        case GlucoseRangeStatus::inRange:
            ++stats.inRange;
            break;
        }
        // Once the sum has overflowed it is no longer updated. doubleSum is kept all along so it
        // can take over.
        if (!sumOverflowed && __builtin_add_overflow(sum, reading.valueMgdl, &sum)) {
            sumOverflowed = true;
        }
        doubleSum += static_cast<double>(reading.valueMgdl);
        earliest = std::min(earliest, reading.timestamp);
        latest = std::max(latest, reading.timestamp);
    }
    // Fewer than twelve counted readings, none included, give no result; this also keeps count
    // from being zero in the division.
    if (count < minimumReadings) {
        return std::nullopt;
    }
    const double total = sumOverflowed ? doubleSum : static_cast<double>(sum);
    stats.averageMgdl = total / static_cast<double>(count);
    // The readings may arrive in any order, hence the minimum and maximum rather than the first
    // and last.
    stats.coveredSeconds = secondsBetween(earliest, latest);
    return stats;
}

// Largest-remainder rounding: each share is floored, then the points still missing from 100 go to
// the shares with the largest fractional parts.
std::array<qint64, 3> TimeInRangeStats::percentages() const {
    const std::array<qint64, 3> counts = {below, inRange, above};
    const qint64 total = below + inRange + above;
    if (total < 1) {
        return {0, 0, 0};
    }
    std::array<qint64, 3> shares{};
    std::array<double, 3> fractions{};
    qint64 assigned = 0;
    for (std::size_t k = 0; k < 3; ++k) {
        // Divide first, then scale: the order decides which fraction is largest (1/10/1).
        const double raw = static_cast<double>(counts[k]) / static_cast<double>(total) * 100.0;
        const double whole = std::floor(raw);
        shares[k] = static_cast<qint64>(whole);
        fractions[k] = raw - whole;
        assigned += shares[k];
    }
    // A stable sort by falling fraction leaves equal fractions in the order below, in range,
    // above.
    std::array<std::size_t, 3> order = {0, 1, 2};
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return fractions[a] > fractions[b]; });
    // Example: counts 1/1/1 give 33.33 each, which floor to a total of 99. The one spare point
    // goes to below because the fractions tie, giving 34/33/33.
    const qint64 remainder = 100 - assigned;
    // The i < 3 bound keeps the index inside order.
    for (qint64 i = 0; i < remainder && i < 3; ++i) {
        ++shares[order[static_cast<std::size_t>(i)]];
    }
    return shares;
}

QString TimeInRangeStats::averageText(GlucoseUnit unit) const {
    if (unit == GlucoseUnit::mmol) {
        // One decimal for mmol/L: an average of 100 mg/dL gives 100 / 18.0182 ≈ 5.55, printed as
        // "5.5".
        return QString::asprintf("%.1f", averageMgdl / mgdlPerMmol);
    }
    return wholeNumber(averageMgdl);
}

QString TimeInRangeStats::coveredText() const {
    // Example: 2700 s rounds to 45 minutes and shows as "45m". Ninety minutes shows as "2h"
    // because 1.5 hours rounds up. Spans under half a minute still show as "1m".
    const double minutes = std::round(coveredSeconds / 60.0);
    if (minutes > 59) {
        return wholeNumber(minutes / 60.0) + u'h';
    }
    return wholeNumber(std::max(minutes, 1.0)) + u'm';
}

} // namespace dorvelle
