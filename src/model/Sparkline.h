#pragma once

#include "GlucoseRange.h"
#include "GlucoseReading.h"

#include <QList>

#include <optional>

namespace dorvelle {

// Layout of the small history graphs in a unit square: x runs 0 (earliest) … 1 (latest), y runs
// 0 (minValue) … 1 (maxValue). Views scale it to pixels and pick colours by status.
namespace Sparkline {

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Layout {
    QList<Point> points; // earliest first
    double lowY = 0;
    double highY = 0;
    double minValue = 0;
    double maxValue = 0;
    bool operator==(const Layout&) const = default;
};

struct Segment {
    Point from;
    Point to;
    GlucoseRangeStatus status = GlucoseRangeStatus::inRange;
    bool operator==(const Segment&) const = default;
};

// The readings at most `hours` older than the newest one, in input order. Measured from the
// newest reading rather than from now, so a history that stopped a while ago still shows.
QList<GlucoseReading> window(const QList<GlucoseReading>& readings, qint64 hours);

// Absent with fewer than two readings. The target band always lies inside the graph, with
// `margin` mg/dL of room beyond the lowest and highest of readings and thresholds.
std::optional<Layout> layout(const QList<GlucoseReading>& readings, qint64 lowMgdl, qint64 highMgdl,
                             double margin);

// The polyline cut where it strictly crosses the threshold lines, each piece classed by the
// height of its middle.
QList<Segment> segments(const QList<Point>& points, double lowY, double highY);

} // namespace Sparkline

} // namespace dorvelle
