/*
 * Resolves the colours of the settings window: tile tints for the light or dark appearance, and
 * the neutral colours taken from a widget's palette. Green, orange and red come from ThemeColors
 * for the appearance. The other tints are fixed light and dark pairs, and gray is the same in
 * both.
 */
#include "SettingsColors.h"

namespace dorvelle {

QColor tileColor(TileTint tint, Appearance appearance) {
    const bool dark = appearance == Appearance::dark;
    // Red, green and orange are the system colours the readings use too.
    switch (tint) {
    case TileTint::blue:
        return dark ? QColor(10, 132, 255) : QColor(0, 122, 255);
    case TileTint::teal:
        return dark ? QColor(64, 200, 224) : QColor(48, 176, 199);
    case TileTint::green:
        return ThemeColors::forAppearance(appearance).green;
    case TileTint::indigo:
        return dark ? QColor(94, 92, 230) : QColor(88, 86, 214);
    case TileTint::orange:
        return ThemeColors::forAppearance(appearance).orange;
    case TileTint::pink:
        return dark ? QColor(255, 55, 95) : QColor(255, 45, 85);
    case TileTint::purple:
        return dark ? QColor(191, 90, 242) : QColor(175, 82, 222);
    case TileTint::red:
        return ThemeColors::forAppearance(appearance).red;
    case TileTint::yellow:
        return dark ? QColor(255, 214, 10) : QColor(255, 204, 0);
    case TileTint::gray:
        return QColor(142, 142, 147);
    }
    // Reached only with a value outside the enumerators, which then gets the gray tile.
    return QColor(142, 142, 147);
}

QColor systemAccentColor(const QPalette& palette) {
    // Reads the Active group, so the colour does not change when the window loses focus.
    return palette.color(QPalette::Active, QPalette::Highlight);
}

SettingsColors SettingsColors::of(const QPalette& palette) {
    const ThemeColors theme = ThemeColors::fromPalette(palette);
    SettingsColors c;
    c.appearance = theme.appearance;
    c.label = theme.label;
    c.secondaryLabel = theme.secondaryText();
    // Tertiary labels and separators are the label colour made translucent, a little stronger in
    // dark mode: 30% and 18%, against 26% and 12% in light mode.
    c.tertiaryLabel = withOpacity(theme.label, theme.appearance == Appearance::dark ? 0.30 : 0.26);
    c.separator = withOpacity(theme.label, theme.appearance == Appearance::dark ? 0.18 : 0.12);
    // The desktop theme's field colour: cards stand out from its window colour in both
    // appearances.
    c.controlBackground = palette.color(QPalette::Active, QPalette::Base);
    c.accent = systemAccentColor(palette);
    // Failures use the theme's red, the same colour the red tile gets.
    c.failure = theme.red;
    return c;
}

} // namespace dorvelle
