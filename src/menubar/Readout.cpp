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
    return QStringLiteral("none");
}

QString layoutText(const std::optional<Sparkline::Layout>& layout) {
    if (!layout) {
        return QStringLiteral("none");
    }
    QString text;
    for (const Sparkline::Point& p : layout->points) {
        text += QString::number(p.x, 'g', 17) + u',' + QString::number(p.y, 'g', 17) + u';';
    }
    return text;
}

// The largest outline of `text` that fits `box`. Wide text is first narrowed (down to 60%) before
// it has to shrink, and set a little tighter, so three or four characters stay tall enough to
// read in a 16-pixel tray.
void drawFitted(QPainter& painter, const QRectF& box, const QString& text, const QColor& color) {
    constexpr double narrowest = 0.6;
    QFont font = uiFont(100, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -4);
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF ink = path.boundingRect();
    if (ink.isEmpty()) {
        return;
    }
    const double heightScale = box.height() / ink.height();
    const double widthScale = box.width() / ink.width();
    const double sy = std::min(heightScale, widthScale / narrowest);
    const double sx = std::min(sy, widthScale);
    painter.save();
    painter.translate(box.center());
    painter.scale(sx, sy);
    painter.translate(-ink.center());
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(path);
    painter.restore();
}

} // namespace

ReadoutState readoutState(const GlucoseController& controller, Instant now) {
    ReadoutState s;
    s.symbolName = statusSymbolName(controller.state());
    s.title = controller.menuBarTitle(now);
    s.status = controller.currentStatus();
    if (const auto& reading = controller.state().shownReading()) {
        s.valueMgdl = reading->valueMgdl;
        s.stale = secondsBetween(reading->timestamp, now) > feedDelayedAfterSeconds;
    }
    s.unit = controller.unit();
    s.colorMode = controller.menuBarColorMode();
    s.fontSize = controller.menuBarFontSize();
    s.miniGraph = controller.miniGraphLayout();
    s.toolTip = controller.statusToolTip(now);
    return s;
}

QString glyphKey(const ReadoutState& state) {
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
        const double side = std::ceil(QFontMetricsF(menuBarFont(state.fontSize)).height());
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
    if (side <= 0 || !(dpr > 0)) {
        return {};
    }
    const int pixels = std::max(1, qRound(side * dpr));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const QRectF square(0, 0, pixels / dpr, pixels / dpr);
    if (state.symbolName) {
        drawSymbol(painter, square, *state.symbolName, colors.label);
        return image;
    }
    const QString number = trayGlyphText(state);
    if (!number.isEmpty()) {
        QColor color = readoutColors(state.status, state.colorMode, colors).number;
        if (state.stale) {
            // The square has no room for the stale mark: an old value is shown faded instead.
            color = withOpacity(color, staleTrayGlyphOpacity);
        }
        // A small margin keeps the digits off the tray's neighbours.
        const double margin = std::max(0.5, square.width() / 32.0);
        drawFitted(painter, square.adjusted(margin, margin * 4, -margin, -margin * 4), number,
                   color);
        return image;
    }
    // Loading: the ellipsis, small and centred.
    const QRectF box = square.adjusted(square.width() * 0.2, square.height() * 0.42,
                                       -square.width() * 0.2, -square.height() * 0.42);
    drawFitted(painter, box, state.title, colors.label);
    return image;
}

} // namespace dorvelle
