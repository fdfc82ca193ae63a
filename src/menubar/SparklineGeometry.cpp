/*
 * Turns the graph's unit-square layout and the readings into pointer hits, pill placement and the
 * texts around the sparkline. The hover point, the pill's centre and the axis texts all work in
 * the coordinates that PlotGeometry maps to. Every time is moved into the given zone before the
 * locale formats it.
 */
#include "SparklineGeometry.h"

#include <QRegularExpression>

#include <cmath>

namespace dorvelle {

std::optional<qsizetype> nearestPointIndex(const QList<Sparkline::Point>& points,
                                           const PlotGeometry& plot, double pointerX) {
    std::optional<qsizetype> best;
    double bestDistance = 0;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const double distance = std::fabs(plot.mapX(points[i].x) - pointerX);
        // Strictly nearer only: on a tie the earlier point stays.
        if (!best || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// Example with width 244, gutter 24 and a 60-wide pill (half 30): a point at 230 is pulled to
// min(230, 214) = 214, and max(214, 54) keeps it there. With a 300-wide pill, min gives at most 94
// and max then raises it to 174.
double pillCenterX(double pointX, double pillWidth, const PlotGeometry& plot) {
    const double half = pillWidth / 2;
    const double pulledLeft = std::min(pointX, plot.width - half);
    return std::max(pulledLeft, plot.gutterL + half);
}

QString thresholdLabel(qint64 mgdl, GlucoseUnit unit) {
    return format(unit, mgdl);
}

QString shortTimeText(Instant t, const QTimeZone& zone, const QLocale& locale) {
    // Some locales (C among them) put seconds in the short format; the graph shows minutes.
    QString format = locale.timeFormat(QLocale::ShortFormat);
    // Removes a ':' or '.' followed by one or more 's', so "HH:mm:ss" becomes "HH:mm".
    format.remove(QRegularExpression(QStringLiteral("[:.]s+")));
    return locale.toString(toQDateTime(t).toTimeZone(zone).time(), format);
}

std::pair<QString, QString> timeAxisTexts(Instant earliest, Instant latest, const QTimeZone& zone,
                                          const QLocale& locale) {
    const QDateTime from = toQDateTime(earliest).toTimeZone(zone);
    const QDateTime to = toQDateTime(latest).toTimeZone(zone);
    // Dates are compared in `zone`, so two times on one UTC day can still get weekdays here.
    if (from.date() == to.date()) {
        return {shortTimeText(earliest, zone, locale), shortTimeText(latest, zone, locale)};
    }
    const auto withDay = [&](const QDateTime& at, Instant t) {
        return locale.dayName(at.date().dayOfWeek(), QLocale::ShortFormat) + u' ' +
               shortTimeText(t, zone, locale);
    };
    return {withDay(from, earliest), withDay(to, latest)};
}

QString hoverPillText(const GlucoseReading& reading, GlucoseUnit unit, const QTimeZone& zone,
                      const QLocale& locale) {
    return format(unit, reading.valueMgdl) + u' ' + label(unit) + QStringLiteral(" \u00B7 ") +
           shortTimeText(reading.timestamp, zone, locale);
}

} // namespace dorvelle
