/*
 * Turns a controller's state into a ReadoutState and draws it, either as the wide tray readout or
 * as a square glyph. readoutState samples the controller at one instant, and glyphKey flattens the
 * drawn fields into one comparable string. renderReadout draws the status symbol when there is one
 * and the text readout otherwise. makeTrayGlyph fills a square with the symbol, the value's digits
 * or the title, each fitted by drawFitted; shapes in the label colour get a contrasting halo from
 * trayGlyphHalo.
 */
#include "Readout.h"

#include "GlucoseController.h"
#include "MenuBarImage.h"
#include "StatusTexts.h"
#include "Symbols.h"
#include "Typography.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace dorvelle {

namespace {

QString statusName(const std::optional<GlucoseRangeStatus>& status) {
    if (!status) {
        return QStringLiteral("none");
    }
    switch (*status) {
    case GlucoseRangeStatus::belowLow:
        return QStringLiteral("belowLow");
    case GlucoseRangeStatus::inRange:
        return QStringLiteral("inRange");
    case GlucoseRangeStatus::aboveHigh:
        return QStringLiteral("aboveHigh");
    }
    // A value outside the three named ones falls through the switch to "none".
    return QStringLiteral("none");
}

QString layoutText(const std::optional<Sparkline::Layout>& layout) {
    if (!layout) {
        return QStringLiteral("none");
    }
    QString text;
    for (const Sparkline::Point& p : layout->points) {
        // 17 significant digits keep distinct doubles distinct, so any change to a graph point
        // changes the key.
        text += QString::number(p.x, 'g', 17) + u',' + QString::number(p.y, 'g', 17) + u';';
    }
    return text;
}

// Outline of text at a 100-pixel reference size.
QPainterPath outline(const QFont& font, const QString& text) {
    QPainterPath path;
    // The position does not matter: drawFitted centres the shape by its bounding rectangle.
    path.addText(0, 0, font, text);
    return path;
}

// The readout digits: bold and set 4% tighter, so three or four characters stay tall.
QPainterPath digitsOutline(const QString& text) {
    QFont font = uiFont(100, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -4);
    return outline(font, text);
}

QPainterPath symbolOutline(QStringView name) {
    const std::optional<QChar> glyph = symbolGlyph(name);
    if (!glyph) {
        return {};
    }
    QFont font(symbolFontFamily());
    font.setPixelSize(100);
    // Font merging is off, so the outline cannot come from a fallback font.
    font.setStyleStrategy(QFont::NoFontMerging);
    return outline(font, QString(*glyph));
}

// Draws the shape as large as fits `box`. A wide shape is first narrowed (down to `narrowest` of
// its width) before it has to shrink. With a halo, a ring of that colour is drawn around the
// shape first, inside the box: it keeps a shape in the label colour visible on a panel of the
// same colour (a black label on GNOME's black top bar).
void drawFitted(QPainter& painter, QRectF box, const QPainterPath& shape, double narrowest,
                const QColor& color, const std::optional<QColor>& halo, double haloWidth) {
    const QRectF ink = shape.boundingRect();
    // An empty outline (no glyph, empty text) draws nothing.
    if (ink.isEmpty()) {
        return;
    }
    if (halo) {
        box.adjust(haloWidth, haloWidth, -haloWidth, -haloWidth);
    }
    const double heightScale = box.height() / ink.height();
    const double widthScale = box.width() / ink.width();
    // Example: box 20×20, ink 40×10, narrowest 0.6: heightScale 2 and widthScale 0.5 give sy =
    // min(2, 0.83) = 0.83 and sx = 0.5, so the shape is squeezed to 60% of its natural width
    // before it shrinks further. With narrowest 1, sx equals sy.
    const double sy = std::min(heightScale, widthScale / narrowest);
    const double sx = std::min(sy, widthScale);
    QTransform fit;
    fit.translate(box.center().x(), box.center().y());
    fit.scale(sx, sy);
    // Moves the ink's centre to the box's centre after scaling.
    fit.translate(-ink.center().x(), -ink.center().y());
    const QPainterPath placed = fit.map(shape);
    if (halo) {
        // A stroke twice haloWidth wide reaches haloWidth beyond the outline, into the margin the
        // box was shrunk by; the fill then covers the stroke's inner half.
        painter.strokePath(placed,
                           QPen(*halo, 2 * haloWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
    painter.fillPath(placed, color);
}

} // namespace

ReadoutState readoutState(const GlucoseController& controller, Instant now) {
    ReadoutState s;
    s.symbolName = statusSymbolName(controller.state());
    s.title = controller.menuBarTitle(now);
    s.status = controller.currentStatus();
    if (const auto& reading = controller.state().shownReading()) {
        s.valueMgdl = reading->valueMgdl;
        // Without a shown reading, valueMgdl stays absent and stale keeps its default.
        s.stale = secondsBetween(reading->timestamp, now) > feedDelayedAfterSeconds;
    }
    s.unit = controller.unit();
    s.colorMode = controller.menuBarColorMode();
    // Normalised here, so a stored value out of range and its clamped value give equal states.
    s.fontSize = readoutFontSize(controller.menuBarFontSize());
    s.miniGraph = controller.miniGraphLayout();
    s.toolTip = controller.statusToolTip(now);
    return s;
}

QString glyphKey(const ReadoutState& state) {
    // Only these drawn fields go in, joined with '|'.
    return QStringList{state.symbolName.value_or(QString()),
                       state.title,
                       statusName(state.status),
                       rawValue(state.colorMode),
                       QString::number(state.fontSize, 'g', 17),
                       layoutText(state.miniGraph)}
        .join(u'|');
}

QImage renderReadout(const ReadoutState& state, qreal dpr, const ThemeColors& colors) {
    if (state.symbolName) {
        // The symbol is as tall as a line of the readout font, so it lines up with a text readout.
        const double side =
            std::ceil(QFontMetricsF(menuBarFont(readoutFontSize(state.fontSize))).height());
        return renderSymbol(*state.symbolName, side, colors.label, dpr);
    }
    return makeMenuBarImage(state.title, state.status, state.colorMode, state.miniGraph,
                            state.fontSize, readoutKern, dpr, colors);
}

QString trayGlyphText(const ReadoutState& state) {
    if (!state.valueMgdl) {
        return {};
    }
    return format(state.unit, *state.valueMgdl);
}

QImage makeTrayGlyph(const ReadoutState& state, int side, qreal dpr, const ThemeColors& colors) {
    // Sides outside 1…1024 and ratios outside (0, 8], NaN included, return a null image.
    if (side <= 0 || side > 1024 || !(dpr > 0) || dpr > 8) {
        return {};
    }
    // Example: side 22 at ratio 1.5 gives 33 pixels; square is then 22 points.
    const int pixels = std::max(1, qRound(side * dpr));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square(0, 0, pixels / dpr, pixels / dpr);
    // At least one device pixel; side 32 at ratio 1 gives a halo of 2 points.
    const double haloWidth = std::max(1.0 / dpr, square.width() / 16.0);
    const auto haloFor = [&](const QColor& color) -> std::optional<QColor> {
        // Only shapes in the label colour get a halo; status-tinted shapes are drawn bare.
        if (color != colors.label) {
            return std::nullopt;
        }
        return trayGlyphHalo(colors);
    };

    if (state.symbolName) {
        drawFitted(painter, square, symbolOutline(*state.symbolName), 1.0, colors.label,
                   haloFor(colors.label), haloWidth);
        return image;
    }
    const QString number = trayGlyphText(state);
    if (!number.isEmpty()) {
        const QColor base = readoutColors(state.status, state.colorMode, colors).number;
        // The square has no room for the stale mark: an old value is shown faded instead.
        const QColor color = state.stale ? withOpacity(base, staleTrayGlyphOpacity) : base;
        // A small margin keeps the digits off the tray's neighbours.
        const double margin = std::max(0.5, square.width() / 32.0);
        // The vertical margin is four times the horizontal one: at side 32 the digits get a 30 ×
        // 24 box.
        drawFitted(painter, square.adjusted(margin, margin * 4, -margin, -margin * 4),
                   digitsOutline(number), 0.6, color, haloFor(base), haloWidth);
        return image;
    }
    // Loading: the ellipsis, small and centred.
    const QRectF box = square.adjusted(square.width() * 0.12, square.height() * 0.3,
                                       -square.width() * 0.12, -square.height() * 0.3);
    // trayGlyphText is empty without a value, so the title is drawn here instead.
    drawFitted(painter, box, digitsOutline(state.title), 1.0, colors.label, haloFor(colors.label),
               haloWidth);
    return image;
}

QColor trayGlyphHalo(const ThemeColors& colors) {
    // The halo takes the side opposite the label: a dark label (lightness below 0.5) gets white, a
    // light one black.
    const QColor contrast = colors.label.lightnessF() < 0.5 ? QColor(Qt::white) : QColor(Qt::black);
    return withOpacity(contrast, 0.7);
}

} // namespace dorvelle
