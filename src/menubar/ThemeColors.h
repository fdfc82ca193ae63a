#pragma once

#include "GlucoseRange.h"
#include "Preferences.h"

#include <QColor>
#include <QPalette>

#include <optional>

namespace dorvelle {

enum class Appearance { light, dark };

// Dark when the palette's window colour is darker than mid-grey.
Appearance appearanceOf(const QPalette& palette);

// The colours every drawn surface uses. Red, green, orange and the label colours are fixed sRGB
// values per appearance, so pictures look the same on every desktop theme; the window
// background and the accent come from the palette.
struct ThemeColors {
    Appearance appearance = Appearance::light;
    QColor label;           // primary text
    QColor systemSecondary; // the platform's secondary text in dark appearance
    QColor red;
    QColor green;
    QColor orange;
    QColor windowBackground;
    QColor accent; // the desktop's accent (palette highlight)
    bool increasedContrast = false;

    static ThemeColors forAppearance(Appearance appearance);
    static ThemeColors fromPalette(const QPalette& palette);
    // From the application palette.
    static ThemeColors current();

    // belowLow red, inRange green, aboveHigh orange; no status: the label colour.
    QColor status(std::optional<GlucoseRangeStatus> status) const;
    // Secondary text: the label at 92% with increased contrast, else at 74% in light
    // appearance, else the platform's secondary colour.
    QColor secondaryText() const;
    // The dropdown accent; system resolves to `accent`.
    QColor resolve(DropdownAccent accent) const;

    bool operator==(const ThemeColors&) const = default;
};

// `color` with its alpha multiplied by `opacity`.
QColor withOpacity(QColor color, qreal opacity);

} // namespace dorvelle
