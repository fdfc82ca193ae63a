#pragma once

// The registry of pictures that dorvelle-screenshots renders, and the fixed inputs they share.
//
// Each group of pictures lives in its own *Surfaces.cpp and adds itself at start-up:
//
//   namespace {
//   const SurfaceGroup group([] {
//       registerSurface(QStringLiteral("dropdown-loaded-light"), [] { return ...; });
//   });
//   }
//
// Nothing in a picture may depend on the machine: use fixedNow(), fixedTimeZone(), the fixed
// histories and theme() below, and render at pictureDpr.

#include "GlucoseReading.h"
#include "Instant.h"
#include "ThemeColors.h"

#include <QImage>
#include <QList>
#include <QPalette>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <vector>

class QWidget;

namespace dorvelle::screenshots {

using RenderSurface = std::function<QImage()>;

struct Surface {
    QString name; // the file name without ".png"
    RenderSurface render;
};

// Adds a picture; a second registration of a name is a mistake and stops the program.
void registerSurface(const QString& name, RenderSurface render);
// In registration order.
const std::vector<Surface>& registeredSurfaces();

// Runs `add` while the program starts, before main.
struct SurfaceGroup {
    explicit SurfaceGroup(void (*add)()) { add(); }
};

inline constexpr qreal pictureDpr = 2;

// 2026-03-14 15:42 in New York (19:42 UTC).
Instant fixedNow();
QTimeZone fixedTimeZone();

// A day of readings five minutes apart up to `newestAge` seconds before fixedNow(), newest first,
// whose last hour heads for `newestMgdl`. The same arguments always give the same readings.
QList<GlucoseReading> fixedHistory(qint64 newestMgdl, GlucoseTrend newestTrend,
                                   double newestAge = 120);

QPalette palette(Appearance appearance);
ThemeColors theme(Appearance appearance);
// "light" / "dark", for file names.
QString appearanceName(Appearance appearance);
inline constexpr Appearance bothAppearances[] = {Appearance::light, Appearance::dark};

// The widget drawn at pictureDpr with its children, on a transparent ground.
QImage renderWidget(QWidget& widget);

// Images side by side (or stacked) with `gap` points between them, on `background`.
QImage composeRow(const QList<QImage>& images, double gap, const QColor& background);
QImage composeColumn(const QList<QImage>& images, double gap, const QColor& background);

} // namespace dorvelle::screenshots
