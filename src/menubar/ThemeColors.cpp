/*
 * Picks fixed colour sets for light and dark appearance, takes the window and highlight colours
 * from a Qt palette, and maps range statuses, dropdown accents and secondary text onto them. The
 * appearance is decided only by the lightness of the active window colour.
 */
#include "ThemeColors.h"

#include <QGuiApplication>

namespace dorvelle {

Appearance appearanceOf(const QPalette& palette) {
    // Example: a window grey of 40 has a lightness of about 0.16 and gives dark. A lightness of
    // exactly 0.5 gives light.
    return palette.color(QPalette::Active, QPalette::Window).lightnessF() < 0.5 ? Appearance::dark
                                                                                : Appearance::light;
}

ThemeColors ThemeColors::forAppearance(Appearance appearance) {
    ThemeColors c;
    c.appearance = appearance;
    if (appearance == Appearance::dark) {
        c.label = QColor(255, 255, 255, 217);
        c.systemSecondary = QColor(235, 235, 245, 153);
        c.red = QColor(255, 69, 58);
        c.green = QColor(48, 209, 88);
        c.orange = QColor(255, 159, 10);
        c.windowBackground = QColor(40, 40, 40);
        c.accent = QColor(10, 132, 255);
    } else {
        c.label = QColor(0, 0, 0, 217);
        c.systemSecondary = QColor(60, 60, 67, 153);
        c.red = QColor(255, 59, 48);
        c.green = QColor(52, 199, 89);
        c.orange = QColor(255, 149, 0);
        c.windowBackground = QColor(236, 236, 236);
        c.accent = QColor(0, 122, 255);
    }
    return c;
}

ThemeColors ThemeColors::fromPalette(const QPalette& palette) {
    ThemeColors c = forAppearance(appearanceOf(palette));
    // Only these two come from the palette; every other colour keeps the fixed set for the
    // appearance.
    c.windowBackground = palette.color(QPalette::Active, QPalette::Window);
    c.accent = palette.color(QPalette::Active, QPalette::Highlight);
    return c;
}

ThemeColors ThemeColors::current() {
    return fromPalette(QGuiApplication::palette());
}

QColor ThemeColors::status(std::optional<GlucoseRangeStatus> status) const {
    if (!status) {
        return label;
    }
    switch (*status) {
    case GlucoseRangeStatus::belowLow:
        return red;
    case GlucoseRangeStatus::inRange:
        return green;
    case GlucoseRangeStatus::aboveHigh:
        return orange;
    }
    // Reached only for a value outside the three named statuses.
    return label;
}

QColor ThemeColors::secondaryText() const {
    // Increased contrast wins over the appearance; dark without it uses the fixed systemSecondary.
    if (increasedContrast) {
        return withOpacity(label, 0.92);
    }
    if (appearance == Appearance::light) {
        return withOpacity(label, 0.74);
    }
    return systemSecondary;
}

QColor ThemeColors::resolve(DropdownAccent which) const {
    switch (which) {
    case DropdownAccent::blue:
        return QColor::fromRgbF(0.13f, 0.47f, 0.95f);
    case DropdownAccent::teal:
        return QColor::fromRgbF(0.13f, 0.66f, 0.71f);
    case DropdownAccent::indigo:
        return QColor::fromRgbF(0.35f, 0.34f, 0.84f);
    case DropdownAccent::pink:
        return QColor::fromRgbF(0.91f, 0.30f, 0.55f);
    case DropdownAccent::green:
        return QColor::fromRgbF(0.20f, 0.66f, 0.33f);
    case DropdownAccent::graphite:
        return QColor::fromRgbF(0.42f, 0.45f, 0.50f);
    case DropdownAccent::system:
        // `accent` is the palette's highlight when the colours came from fromPalette.
        return accent;
    }
    return accent;
}

QColor withOpacity(QColor color, qreal opacity) {
    // Multiplies the existing alpha: the label's 217/255 (about 0.85) at 0.74 becomes about 0.63,
    // roughly 161 of 255.
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

} // namespace dorvelle
