#pragma once

// Colours, fonts and the painted pieces (card background, soft shadow, capsule) that every part
// of the dropdown panel shares.

#include "GlucoseRange.h"
#include "ThemeColors.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QRectF>
#include <QString>

class QPainter;

namespace dorvelle {

// The colours of one panel, resolved once per build.
struct PanelColors {
    QColor primary;
    // Secondary text: the primary colour at 74% in a light palette, the palette's secondary
    // text colour in a dark one, the primary at 92% when more contrast is asked for.
    QColor secondary;
    QColor windowBackground;
    QColor red;
    QColor green;
    QColor orange;
    QColor accent;
    bool dark = false;
    // What the colours came from, for views that take the theme itself.
    ThemeColors theme;

    static PanelColors from(const ThemeColors& theme, const QColor& accent);
    QColor status(GlucoseRangeStatus status) const;

    bool operator==(const PanelColors&) const = default;
};

// The interface font at `points` layout points, with optional tracking in points.
QFont panelFont(double points, QFont::Weight weight, double letterSpacing = 0);

// A blurred copy of a rounded rectangle, drawn before the shape that casts it.
struct SoftShadow {
    QRectF rect;
    double cornerRadius = 0;
    QColor color;
    double radius = 0;
    double dy = 0;
};
void paintSoftShadow(QPainter& painter, const SoftShadow& shadow);

// Card padding and corner.
inline constexpr double cardPadding = 14;
inline constexpr double cardCornerRadius = 16;

// The card background: neutral fill, tinted diagonal gradient, gradient border. A clear tint
// leaves the neutral fill and the primary-coloured part of the border.
void paintCardBackground(QPainter& painter, const QRectF& rect, const QColor& tint,
                         const PanelColors& colors);
// The card's shadow in the tint; nothing for a clear tint.
SoftShadow cardShadow(const QRectF& rect, const QColor& tint);

// A one-point rule in the primary colour at 6%.
void paintDivider(QPainter& painter, double x, double y, double width, const PanelColors& colors);

// Draws text with its baseline at `baseline`, starting at x.
void drawTextAt(QPainter& painter, double x, double baseline, const QString& text,
                const QFont& font, const QColor& color);

} // namespace dorvelle
