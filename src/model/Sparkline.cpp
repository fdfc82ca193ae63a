/*
 * Turns a list of glucose readings into the shapes a small history graph draws. window trims the
 * list to a span ending at its newest reading. layout sorts the readings by time and maps each one
 * into the unit square, along with the lines of the target band. segments takes the points, lowY
 * and highY that layout produces and splits the polyline at those lines, so each piece has one
 * status. No state is kept between calls.
 */
#include "Sparkline.h"

#include <algorithm>
#include <array>

namespace dorvelle::Sparkline {

namespace {

// Pins a value to 0…1; a NaN fails both comparisons and comes back unchanged.
double clampUnit(double value) {
    if (value < 0) {
        return 0;
    }
    if (value > 1) {
        return 1;
    }
    return value;
}

} // namespace

QList<GlucoseReading> window(const QList<GlucoseReading>& readings, qint64 hours) {
    // Zero or negative hours give an empty list, not just the newest reading.
    if (hours < 1 || readings.isEmpty()) {
        return {};
    }
    // The input need not be sorted, so the newest timestamp is searched for across all readings.
    Instant latest = readings.front().timestamp;
    for (const GlucoseReading& reading : readings) {
        latest = std::max(latest, reading.timestamp);
    }
    // Compared as an age in microseconds, as doubles, so huge hour counts cannot overflow.
    const double maxAgeMicros = static_cast<double>(hours) * 3600.0 * 1e6;
    QList<GlucoseReading> kept;
    for (const GlucoseReading& reading : readings) {
        // The age is never negative. Example: hours = 3 gives maxAgeMicros = 1.08e10, and a
        // reading exactly three hours older than the newest is still kept because the test is <=.
        const double ageMicros = static_cast<double>((latest - reading.timestamp).count());
        if (ageMicros <= maxAgeMicros) {
            kept.append(reading);
        }
    }
    return kept;
}

std::optional<Layout> layout(const QList<GlucoseReading>& readings, qint64 lowMgdl, qint64 highMgdl,
                             double margin) {
    // A line needs two points; this also keeps n − 1 below from being zero.
    if (readings.size() < 2) {
        return std::nullopt;
    }
    // A stable sort keeps readings that share a timestamp in their input order, so their points
    // keep that order too.
    QList<GlucoseReading> sorted = readings;
    std::stable_sort(
        sorted.begin(), sorted.end(),
        [](const GlucoseReading& a, const GlucoseReading& b) { return a.timestamp < b.timestamp; });
    double vmin = static_cast<double>(sorted.front().valueMgdl);
    double vmax = vmin;
    for (const GlucoseReading& reading : sorted) {
        vmin = std::min(vmin, static_cast<double>(reading.valueMgdl));
        vmax = std::max(vmax, static_cast<double>(reading.valueMgdl));
    }
    const double low = static_cast<double>(lowMgdl);
    const double high = static_cast<double>(highMgdl);

    Layout result;
    // Example: readings 90…200, low 70, high 180 and margin 10 give minValue 60, top 210 and a
    // height of 150.
    result.minValue = std::min(vmin, low) - margin;
    const double top = std::max(vmax, high) + margin;
    // Equal readings and thresholds with no margin would give a zero height; widening the range to
    // 1 mg/dL keeps the divisions below finite.
    result.maxValue = top - result.minValue < 1 ? result.minValue + 1 : top;
    const double height = result.maxValue - result.minValue;

    const Instant first = sorted.front().timestamp;
    const double span = secondsBetween(first, sorted.back().timestamp);
    const auto n = static_cast<double>(sorted.size());
    result.points.reserve(sorted.size());
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        const GlucoseReading& reading = sorted[i];
        // x is the share of elapsed time since the first reading. When every reading has the same
        // timestamp, the points are spread evenly by index instead: three readings give 0, 0.5 and
        // 1.
        const double x = span > 0 ? secondsBetween(first, reading.timestamp) / span
                                  : static_cast<double>(i) / (n - 1);
        // With the example above, 135 mg/dL maps to (135 − 60) / 150 = 0.5.
        const double y = (static_cast<double>(reading.valueMgdl) - result.minValue) / height;
        result.points.append({clampUnit(x), clampUnit(y)});
    }
    // Clamped as well, so the threshold lines stay inside the square whatever margin is passed.
    result.lowY = clampUnit((low - result.minValue) / height);
    result.highY = clampUnit((high - result.minValue) / height);
    return result;
}

// Each pair of neighbouring points forms one straight piece. Each piece is cut at the parameters t
// in 0…1 where its height equals lowY or highY, and each sub-piece between neighbouring cuts
// becomes its own Segment.
QList<Segment> segments(const QList<Point>& points, double lowY, double highY) {
    QList<Segment> result;
    for (qsizetype i = 1; i < points.size(); ++i) {
        const Point p = points[i - 1];
        const Point q = points[i];
        const double dx = q.x - p.x;
        const double dy = q.y - p.y;
        // The ends plus at most one cut per threshold line, kept sorted and free of repeats as
        // they are added (a hand-rolled insert: four values need no general sort).
        std::array<double, 4> cuts = {0, 1, 0, 0};
        // cutCount is how many entries of cuts are in use; the two ends, 0 and 1, are always
        // present.
        std::size_t cutCount = 2;
        const auto addCut = [&](double cut) {
            std::size_t at = 0;
            while (at < cutCount && cuts[at] < cut) {
                ++at;
            }
            // A cut equal to one already present is dropped, so no zero-length piece appears; this
            // happens, for example, when lowY equals highY.
            if (at < cutCount && cuts[at] == cut) {
                return;
            }
            for (std::size_t k = cutCount; k > at; --k) {
                cuts[k] = cuts[k - 1];
            }
            cuts[at] = cut;
            ++cutCount;
        };
        // A flat piece cannot strictly cross a line, so it stays whole.
        if (dy != 0) {
            // A negative product means p and q lie strictly on opposite sides of the line; merely
            // touching it makes no cut. Example: p.y 0.2, q.y 0.6 and lowY 0.3 give t = 0.1 / 0.4
            // = 0.25.
            if ((p.y - lowY) * (q.y - lowY) < 0) {
                addCut((lowY - p.y) / dy);
            }
            if ((p.y - highY) * (q.y - highY) < 0) {
                addCut((highY - p.y) / dy);
            }
        }
        for (std::size_t k = 0; k + 1 < cutCount; ++k) {
            const double a = cuts[k];
            const double b = cuts[k + 1];
            // No line crosses the inside of a piece, so its midpoint decides the status for all of
            // it. With the cut at 0.25 above, the piece 0…0.25 has a middle at 0.25, which is
            // below 0.3, so it is belowLow.
            const double mid = p.y + dy * (a + b) / 2;
            GlucoseRangeStatus status = GlucoseRangeStatus::inRange;
            if (mid < lowY) {
                status = GlucoseRangeStatus::belowLow;
            } else if (mid > highY) {
                status = GlucoseRangeStatus::aboveHigh;
            }
            result.append({{p.x + dx * a, p.y + dy * a}, {p.x + dx * b, p.y + dy * b}, status});
        }
    }
    return result;
}

} // namespace dorvelle::Sparkline
