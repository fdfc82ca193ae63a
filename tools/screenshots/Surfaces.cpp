/*
 * Keeps the list of named surfaces and the fixed inputs that the surface files share: one instant,
 * one time zone, a synthetic day of readings, and a palette for each appearance. Other files call
 * registerSurface with a name and a render callback, and registeredSurfaces hands the list back in
 * the order the calls were made. Renderers take their time and data from fixedNow, fixedTimeZone
 * and fixedHistory, and their colours from palette or theme, so each picture depends only on the
 * appearance and state it is given. renderWidget and compose both work at pictureDpr and place
 * images in device-independent units, so their outputs can be nested inside each other.
 */
#include "Surfaces.h"

#include <QPainter>
#include <QWidget>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace dorvelle::screenshots {

namespace {

// A function-local static is created on its first call, so a registration made from another file's
// namespace-scope initialiser still finds the list, whatever order the files are initialised in.
std::vector<Surface>& surfaces() {
    static std::vector<Surface> all;
    return all;
}

} // namespace

// Names must be unique. A second registration under a name already taken prints the name and
// aborts at once, instead of letting one picture silently replace the other.
void registerSurface(const QString& name, RenderSurface render) {
    for (const Surface& s : surfaces()) {
        if (s.name == name) {
            std::fprintf(stderr, "dorvelle-screenshots: surface %s registered twice\n",
                         qPrintable(name));
            std::abort();
        }
    }
    surfaces().push_back({name, std::move(render)});
}

const std::vector<Surface>& registeredSurfaces() {
    return surfaces();
}

Instant fixedNow() {
    return instantFromUnixSeconds(1'773'517'320); // 2026-03-14T19:42:00Z
}

QTimeZone fixedTimeZone() {
    QTimeZone zone(QByteArrayLiteral("America/New_York"));
    // Without time-zone data, the same offset as New York on that day.
    return zone.isValid() ? zone : QTimeZone(-4 * 3600);
}

// Returns 288 readings spaced 300 seconds apart, newest first, which covers 24 hours. Reading i is
// newestAge + 300·i seconds before fixedNow, so with newestAge 960 the newest reading is 16
// minutes old and the next is 21 minutes old.
QList<GlucoseReading> fixedHistory(qint64 newestMgdl, GlucoseTrend newestTrend, double newestAge) {
    QList<GlucoseReading> readings;
    constexpr int count = 288;
    for (int i = 0; i < count; ++i) {
        const double hoursAgo = (newestAge + 300.0 * i) / 3600.0;
        // A slow daily wave with three meal bumps; the last hour bends towards the newest value.
        double value = 130 + 35 * std::sin(hoursAgo / 24.0 * 2 * M_PI);
        for (const double meal : {3.0, 8.5, 14.0}) {
            const double d = hoursAgo - meal;
            value += 70 * std::exp(-d * d / 0.6);
        }
        value += 6 * std::sin(hoursAgo * 7.3);
        // The weight falls linearly from 1 at the newest reading to 0 one hour back. For example,
        // at hoursAgo 0.25 the weight is 0.75, so the value becomes a quarter wave plus three
        // quarters newestMgdl, which keeps the recent graph joined to the chosen newest value.
        if (hoursAgo < 1.0) {
            const double weight = 1.0 - hoursAgo;
            value = value * (1 - weight) + static_cast<double>(newestMgdl) * weight;
        }
        // Only index 0 carries the requested value and trend exactly. Every older reading is the
        // rounded curve value with a flat trend.
        const GlucoseTrend trend = i == 0 ? newestTrend : GlucoseTrend::flat;
        readings.append({static_cast<qint64>(std::lround(i == 0 ? newestMgdl : value)), trend,
                         addSeconds(fixedNow(), -(newestAge + 300.0 * i))});
    }
    return readings;
}

// Starts from a default QPalette and sets only these seven roles, so every other role keeps its
// default value in both appearances.
QPalette palette(Appearance appearance) {
    QPalette p;
    if (appearance == Appearance::dark) {
        p.setColor(QPalette::Window, QColor(0x1f, 0x1f, 0x22));
        p.setColor(QPalette::WindowText, QColor(0xf2, 0xf2, 0xf2));
        p.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2e));
        p.setColor(QPalette::Text, QColor(0xf2, 0xf2, 0xf2));
        p.setColor(QPalette::Button, QColor(0x33, 0x33, 0x38));
        p.setColor(QPalette::ButtonText, QColor(0xf2, 0xf2, 0xf2));
        p.setColor(QPalette::Highlight, QColor(0x3d, 0x8b, 0xf2));
    } else {
        p.setColor(QPalette::Window, QColor(0xf4, 0xf4, 0xf5));
        p.setColor(QPalette::WindowText, QColor(0x1d, 0x1d, 0x1f));
        p.setColor(QPalette::Base, Qt::white);
        p.setColor(QPalette::Text, QColor(0x1d, 0x1d, 0x1f));
        p.setColor(QPalette::Button, QColor(0xe9, 0xe9, 0xeb));
        p.setColor(QPalette::ButtonText, QColor(0x1d, 0x1d, 0x1f));
        p.setColor(QPalette::Highlight, QColor(0x21, 0x78, 0xf2));
    }
    return p;
}

ThemeColors theme(Appearance appearance) {
    return ThemeColors::fromPalette(palette(appearance));
}

QString appearanceName(Appearance appearance) {
    return appearance == Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light");
}

// The buffer holds widget size × pictureDpr device pixels and is tagged with the same ratio, so it
// still reports the widget's logical size. The DrawChildren flag alone leaves out the window
// background, so anything the widget does not paint stays transparent from the fill.
QImage renderWidget(QWidget& widget) {
    widget.ensurePolished();
    QImage image(widget.size() * pictureDpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pictureDpr);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

namespace {

// Lays the images out in a row when across is true, otherwise in a column, with a gap before,
// between and after them. Example for a row: images of 40×20 and 60×30 with a gap of 14 give w =
// 54 + 74 + 14 = 142 and h = 30 + 28 = 58. An empty list gives a gap-by-two-gaps block of plain
// background.
QImage compose(const QList<QImage>& images, double gap, const QColor& background, bool across) {
    double w = 0;
    double h = 0;
    for (const QImage& image : images) {
        const QSizeF s = image.deviceIndependentSize();
        if (across) {
            w += s.width() + gap;
            h = std::max(h, s.height());
        } else {
            h += s.height() + gap;
            w = std::max(w, s.width());
        }
    }
    // In the loop each image has already added one gap after itself along the main axis, so one
    // more gap supplies the leading margin there. The cross axis held only the largest size, so it
    // needs a gap on both sides.
    w += across ? gap : 2 * gap;
    h += across ? 2 * gap : gap;
    // Sizes are rounded up so that a fractional logical size at pictureDpr does not clip the last
    // row or column of pixels.
    QImage out(QSize(static_cast<int>(std::ceil(w * pictureDpr)),
                     static_cast<int>(std::ceil(h * pictureDpr))),
               QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(pictureDpr);
    out.fill(background);
    QPainter p(&out);
    double x = gap;
    double y = gap;
    for (const QImage& image : images) {
        const QSizeF s = image.deviceIndependentSize();
        if (across) {
            // In a row, each image is centred vertically in the band left after the top and bottom
            // gaps. In the example, the 20-high image is drawn at y = 14 + (58 − 28 − 20) / 2 =
            // 19.
            p.drawImage(QPointF(x, y + (h - 2 * gap - s.height()) / 2), image);
            x += s.width() + gap;
        } else {
            p.drawImage(QPointF(x, y), image);
            y += s.height() + gap;
        }
    }
    return out;
}

} // namespace

QImage composeRow(const QList<QImage>& images, double gap, const QColor& background) {
    return compose(images, gap, background, true);
}

QImage composeColumn(const QList<QImage>& images, double gap, const QColor& background) {
    return compose(images, gap, background, false);
}

} // namespace dorvelle::screenshots
