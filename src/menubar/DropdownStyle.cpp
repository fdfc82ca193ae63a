/*
 * Shared drawing helpers for the dropdown panels. PanelColors flattens a ThemeColors and an accent
 * into the colours the views use. panelFont adds letter spacing to the UI font. The paint
 * functions draw shadows, card backgrounds, dividers and baseline-anchored text. paintSoftShadow
 * and paintCardBackground save and restore the painter; paintDivider and drawTextAt leave the
 * painter changed.
 */
#include "DropdownStyle.h"

#include "Typography.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace dorvelle {

PanelColors PanelColors::from(const ThemeColors& theme, const QColor& accent) {
    PanelColors c;
    c.primary = theme.label;
    c.secondary = theme.secondaryText();
    c.windowBackground = theme.windowBackground;
    c.red = theme.red;
    c.green = theme.green;
    c.orange = theme.orange;
    c.accent = accent;
    c.dark = theme.appearance == Appearance::dark;
    // The whole theme is kept as well, for status colours and the graph's colours.
    c.theme = theme;
    return c;
}

QColor PanelColors::status(GlucoseRangeStatus status) const {
    return theme.status(status);
}

QFont panelFont(double points, QFont::Weight weight, double letterSpacing) {
    QFont font = uiFont(points, weight);
    // Zero keeps the font's default spacing.
    if (letterSpacing != 0) {
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    }
    return font;
}

void paintSoftShadow(QPainter& painter, const SoftShadow& shadow) {
    // Nothing is drawn for a fully transparent colour.
    if (shadow.color.alpha() == 0) {
        return;
    }
    // A blur approximated by rings that grow outwards with falling opacity: cheap enough to draw
    // on every paint, and without the offscreen pass a real blur needs.
    constexpr int steps = 6;
    painter.save();
    painter.setPen(Qt::NoPen);
    const QRectF base = shadow.rect.translated(0, shadow.dy);
    // The largest ring is drawn first, so the smaller rings land on top and opacity builds up
    // towards the centre. With 6 steps, the outer ring's opacity factor is 1/6*(1 - 0.5*5/6)*1.6 ≈
    // 0.16 and the innermost ring's is 1/6*1.6 ≈ 0.27.
    for (int i = steps; i >= 1; --i) {
        const double spread = shadow.radius * i / steps;
        const double opacity = 1.0 / steps * (1.0 - 0.5 * (i - 1) / steps);
        painter.setBrush(withOpacity(shadow.color, opacity * 1.6));
        const QRectF ring = base.adjusted(-spread / 2, -spread / 2, spread / 2, spread / 2);
        painter.drawRoundedRect(ring, shadow.cornerRadius + spread / 2,
                                shadow.cornerRadius + spread / 2);
    }
    painter.restore();
}

void paintCardBackground(QPainter& painter, const QRectF& rect, const QColor& tint,
                         const PanelColors& colors) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect, cardCornerRadius, cardCornerRadius);
    // A faint base fill from the primary colour; the tint wash is added only when the tint is not
    // transparent.
    painter.fillPath(shape, withOpacity(colors.primary, 0.045));
    if (tint.alpha() > 0) {
        QLinearGradient wash(rect.topLeft(), rect.bottomRight());
        wash.setColorAt(0, withOpacity(tint, 0.13));
        wash.setColorAt(0.5, withOpacity(tint, 0.035));
        wash.setColorAt(1, withOpacity(tint, 0));
        painter.fillPath(shape, wash);
    }
    QLinearGradient edge(rect.topLeft(), rect.bottomRight());
    // With a transparent tint, the edge gradient starts clear at the top-left.
    edge.setColorAt(0, tint.alpha() > 0 ? withOpacity(tint, 0.34) : withOpacity(tint, 0));
    edge.setColorAt(0.5, withOpacity(colors.primary, 0.10));
    edge.setColorAt(1, withOpacity(colors.primary, 0.06));
    painter.setPen(QPen(QBrush(edge), 1));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset centres the 1 px stroke on pixels just inside rect; the radius shrinks
    // by the same amount so the border follows the fill.
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), cardCornerRadius - 0.5,
                            cardCornerRadius - 0.5);
    painter.restore();
}

SoftShadow cardShadow(const QRectF& rect, const QColor& tint) {
    return {rect, cardCornerRadius, withOpacity(tint, 0.08), 12, 5};
}

void paintDivider(QPainter& painter, double x, double y, double width, const PanelColors& colors) {
    painter.fillRect(QRectF(x, y, width, 1), withOpacity(colors.primary, 0.06));
}

void drawTextAt(QPainter& painter, double x, double baseline, const QString& text,
                const QFont& font, const QColor& color) {
    painter.setFont(font);
    painter.setPen(color);
    // With a point, QPainter::drawText treats y as the baseline, which is why callers pass top
    // plus ascent.
    painter.drawText(QPointF(x, baseline), text);
}

} // namespace dorvelle
