#pragma once

#include "GlucoseReading.h"
#include "GlucoseUnit.h"
#include "Sparkline.h"

#include <QList>
#include <QLocale>
#include <QPointF>
#include <QString>
#include <QTimeZone>

#include <optional>
#include <utility>

namespace dorvelle {

// Maps the unit-square graph layout onto a plot of width × height points with a left gutter for
// the threshold labels.
struct PlotGeometry {
    double width = 0;
    double height = 0;
    double padX = 4;
    double padY = 3;
    double gutterL = 24;

    double mapX(double x) const { return gutterL + padX + x * (width - gutterL - 2 * padX); }
    double mapY(double v) const { return padY + (1 - v) * (height - 2 * padY); }
    QPointF map(const Sparkline::Point& p) const { return {mapX(p.x), mapY(p.y)}; }
};

// The point whose mapped x is nearest to pointerX; on a tie the earlier one. Absent without
// points.
std::optional<qsizetype> nearestPointIndex(const QList<Sparkline::Point>& points,
                                           const PlotGeometry& plot, double pointerX);

// Centre x of the hover pill: at the point, pulled left so it ends by the right edge, then right
// so it starts after the gutter (the gutter wins when the pill is wider than the plot).
double pillCenterX(double pointX, double pillWidth, const PlotGeometry& plot);

// Whole mg/dL, or one-decimal mmol/L, no unit: "70", "3.9".
QString thresholdLabel(qint64 mgdl, GlucoseUnit unit);

// The locale's short time without seconds ("9:05 AM", "09:05").
QString shortTimeText(Instant t, const QTimeZone& zone, const QLocale& locale);

// Texts at both ends of the time axis: hour and minute when both fall on one calendar day in
// `zone`, else with the abbreviated weekday in front ("Mon 11:40 PM").
std::pair<QString, QString> timeAxisTexts(Instant earliest, Instant latest, const QTimeZone& zone,
                                          const QLocale& locale);

// "112 mg/dL · 9:05 AM", "6.2 mmol/L · 09:05".
QString hoverPillText(const GlucoseReading& reading, GlucoseUnit unit, const QTimeZone& zone,
                      const QLocale& locale);

} // namespace dorvelle
