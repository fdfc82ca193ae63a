#pragma once

#include "ThemeColors.h"

#include <QColor>
#include <QPalette>

namespace dorvelle {

// The named tints of the settings tiles, resolved per appearance like the platform's
// system colours.
enum class TileTint { blue, teal, green, indigo, orange, pink, purple, red, yellow, gray };

QColor tileColor(TileTint tint, Appearance appearance);

// The neutral colours of the settings window, from the widget's palette: the label colours of
// the drawn surfaces, and card fill and separators that follow the desktop theme.
struct SettingsColors {
    Appearance appearance = Appearance::light;
    QColor label;
    QColor secondaryLabel;
    QColor tertiaryLabel;
    QColor separator;
    QColor controlBackground;
    QColor accent;
    QColor failure;

    static SettingsColors of(const QPalette& palette);

    QColor tint(TileTint which) const { return tileColor(which, appearance); }
};

// The system accent colour the tiles switch to when they follow the accent.
QColor systemAccentColor(const QPalette& palette);

} // namespace dorvelle
