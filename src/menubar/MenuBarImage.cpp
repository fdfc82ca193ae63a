/*
 * Lays out and paints the tray readout image: the title is cut into a number run, a kerned last
 * character and a trend run, followed by an optional mini graph. menuBarImageGeometry measures
 * these runs with the font's metrics and places the graph after the text. makeMenuBarImage cuts
 * the title again with titleRuns and advances by the same sums the geometry used, so the painted
 * text ends at textWidth. The font size and device-pixel ratio are normalised before anything is
 * measured.
 */
#include "MenuBarImage.h"

#include "GlucoseTrend.h"
#include "Typography.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace dorvelle {

namespace {

const QString& arrowCharacters() {
    // Built once on first use from every trend's arrow string, with each character kept once.
    static const QString characters = [] {
        QString all;
        for (const GlucoseTrend trend : allGlucoseTrends) {
            for (const QChar c : arrow(trend)) {
                if (!all.contains(c)) {
                    all += c;
                }
            }
        }
        return all;
    }();
    return characters;
}

// The readout's title cut where the colour and the kerning change.
struct TitleRuns {
    QStringView number; // before the kerned character
    QStringView kerned; // the last character before the arrow; may be empty
    QStringView trend;  // from the arrow on
};

TitleRuns titleRuns(QStringView title, qsizetype split) {
    // A split at 0 (arrow first) or beyond the end puts the whole title in the trend run. A split
    // equal to the length (no arrow) leaves the trend run empty and the last character in the
    // kerned run.
    if (split <= 0 || split > title.size()) {
        return {{}, {}, title};
    }
    qsizetype kernedStart = split - 1;
    // When the character before the split is the low half of a surrogate pair, the kerned run
    // takes both halves, so a pair is never cut apart.
    if (kernedStart > 0 && title[kernedStart].isLowSurrogate() &&
        title[kernedStart - 1].isHighSurrogate()) {
        --kernedStart;
    }
    return {title.first(kernedStart), title.sliced(kernedStart, split - kernedStart),
            title.sliced(split)};
}

} // namespace

bool isArrowCharacter(QChar c) {
    return arrowCharacters().contains(c);
}

std::optional<qsizetype> arrowIndex(QStringView title) {
    for (qsizetype i = 0; i < title.size(); ++i) {
        if (isArrowCharacter(title[i])) {
            return i;
        }
    }
    return std::nullopt;
}

double readoutFontSize(double stored) {
    if (!std::isfinite(stored)) {
        // NaN and infinities take the preference's default; finite values are clamped, so 30
        // becomes 24 and 8 becomes 10.
        return Preferences::menuBarFontSize.defaultValue;
    }
    return std::clamp(stored, 10.0, 24.0);
}

int miniGraphWidth(double fontSize) {
    // std::lround rounds halves away from zero.
    return static_cast<int>(std::lround(1.6 * fontSize));
}

double miniGraphGap(double fontSize) {
    return 0.32 * fontSize;
}

double miniGraphLineWidth(double fontSize) {
    // Example: at 10 points 0.9 is raised to 1.
    return std::max(0.09 * fontSize, 1.0);
}

bool tintsNumber(MenuBarColorMode mode) {
    return mode == MenuBarColorMode::all || mode == MenuBarColorMode::numberOnly;
}

bool tintsArrow(MenuBarColorMode mode) {
    return mode == MenuBarColorMode::all || mode == MenuBarColorMode::arrowOnly;
}

ReadoutColors readoutColors(std::optional<GlucoseRangeStatus> status, MenuBarColorMode mode,
                            const ThemeColors& colors) {
    const QColor statusColor = colors.status(status);
    return {tintsNumber(mode) ? statusColor : colors.label,
            tintsArrow(mode) ? statusColor : colors.label};
}

QFont menuBarFont(double fontSize) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    setLayoutPointSize(font, fontSize);
    return font;
}

MenuBarImageGeometry menuBarImageGeometry(const QString& title,
                                          const std::optional<Sparkline::Layout>& layout,
                                          double fontSize, double kern, const QFont& font) {
    MenuBarImageGeometry g;
    const std::optional<qsizetype> arrowAt = arrowIndex(title);
    g.splitIndex = arrowAt.value_or(title.size());
    const TitleRuns runs = titleRuns(title, g.splitIndex);
    // Kerning needs both an arrow and a character before it; a title without an arrow is drawn
    // unkerned even though its last character sits in the kerned run.
    if (arrowAt && !runs.kerned.isEmpty()) {
        g.kerning = kern * fontSize;
    }
    const QFontMetricsF metrics(font);
    const double advance = metrics.horizontalAdvance(runs.number.toString()) +
                           metrics.horizontalAdvance(runs.kerned.toString()) + g.kerning +
                           metrics.horizontalAdvance(runs.trend.toString());
    // A large negative kern could make the sum negative; the width is then 0 rather than negative.
    g.textWidth = std::ceil(std::max(advance, 0.0));
    g.height = std::ceil(metrics.height());
    g.baseline = metrics.ascent();
    // Example: a height of 18 gives an inset of 2.88, so the graph spans 12.24 points vertically,
    // starting gap points after the text.
    if (layout && layout->points.size() >= 2) {
        g.graphWidth = miniGraphWidth(fontSize);
        g.gap = miniGraphGap(fontSize);
        const double inset = 0.16 * g.height;
        g.graphRect = QRectF(g.textWidth + g.gap, inset, g.graphWidth, g.height - 2 * inset);
        g.lineWidth = miniGraphLineWidth(fontSize);
    }
    return g;
}

QImage makeMenuBarImage(const QString& title, std::optional<GlucoseRangeStatus> status,
                        MenuBarColorMode mode, const std::optional<Sparkline::Layout>& layout,
                        double fontSize, double kern, qreal dpr, const ThemeColors& colors) {
    // Beyond 4× a tray image is a mistake, not a screen.
    dpr = std::isfinite(dpr) && dpr > 0 ? std::min(dpr, 4.0) : 1.0;
    fontSize = readoutFontSize(fontSize);
    const QFont font = menuBarFont(fontSize);
    const MenuBarImageGeometry g = menuBarImageGeometry(title, layout, fontSize, kern, font);
    const QSizeF size = g.size();
    // Pixel sizes are rounded up from points times the ratio and kept at least 1, so the image is
    // never null.
    QImage image(std::max(1, static_cast<int>(std::ceil(size.width() * dpr))),
                 std::max(1, static_cast<int>(std::ceil(size.height() * dpr))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);

    const ReadoutColors tint = readoutColors(status, mode, colors);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    // The same cut as the geometry, so the colour changes exactly at splitIndex.
    const TitleRuns runs = titleRuns(title, g.splitIndex);
    double x = 0;
    painter.setPen(tint.number);
    painter.drawText(QPointF(x, g.baseline), runs.number.toString());
    x += metrics.horizontalAdvance(runs.number.toString());
    painter.drawText(QPointF(x, g.baseline), runs.kerned.toString());
    // The (usually negative) kerning is applied after the kerned character, drawing the trend run
    // towards the number.
    x += metrics.horizontalAdvance(runs.kerned.toString()) + g.kerning;
    painter.setPen(tint.arrow);
    painter.drawText(QPointF(x, g.baseline), runs.trend.toString());

    if (g.graphWidth > 0) {
        const QRectF& r = g.graphRect;
        // Layout y grows upwards; the image's grows downwards.
        const auto place = [&r](const Sparkline::Point& p) {
            // Layout points lie in the unit square; (0.5, 1) lands in the middle of the top edge
            // of r.
            return QPointF(r.left() + p.x * r.width(), r.top() + (1 - p.y) * r.height());
        };
        QPainterPath path(place(layout->points.front()));
        for (qsizetype i = 1; i < layout->points.size(); ++i) {
            path.lineTo(place(layout->points[i]));
        }
        painter.setBrush(Qt::NoBrush);
        // The graph is stroked in the number's colour, not the arrow's.
        painter.setPen(QPen(tint.number, g.lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(path);
    }
    return image;
}

} // namespace dorvelle
