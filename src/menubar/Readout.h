#pragma once

#include "GlucoseRange.h"
#include "GlucoseUnit.h"
#include "Instant.h"
#include "Preferences.h"
#include "Sparkline.h"
#include "ThemeColors.h"

#include <QImage>
#include <QString>

#include <optional>

namespace dorvelle {

class GlucoseController;

// Everything the tray readout shows, read from the controller at one moment.
struct ReadoutState {
    // Drawn instead of the title: "drop" signed out, "exclamationmark.triangle" for a failure
    // with no reading.
    std::optional<QString> symbolName;
    QString title; // "112→ +3", "…"
    std::optional<GlucoseRangeStatus> status;
    std::optional<qint64> valueMgdl; // of the shown reading
    // The shown reading is older than the feed-delay limit (the title carries " *").
    bool stale = false;
    GlucoseUnit unit = GlucoseUnit::mgdl;
    MenuBarColorMode colorMode = MenuBarColorMode::all;
    double fontSize = 13;
    std::optional<Sparkline::Layout> miniGraph;
    QString toolTip;

    bool operator==(const ReadoutState&) const = default;
};

ReadoutState readoutState(const GlucoseController& controller, Instant now);

// Changes whenever the drawn readout changes: symbol, title, status, colour mode, font size and
// mini graph joined with "|".
QString glyphKey(const ReadoutState& state);

// The readout as drawn in a wide tray slot: the symbol (a square of the font's line height) when
// there is one, otherwise makeMenuBarImage.
QImage renderReadout(const ReadoutState& state, qreal dpr, const ThemeColors& colors);

// Square tray icon of `side` points: the value (whole mg/dL or one-decimal mmol/L) as large as
// fits, in the number colour of the colour mode, faded when stale; the symbol when there is
// one; otherwise the title ("…" while loading). No trend arrow: at 16–32 px the digits need the
// whole width. A null image for a side outside 1…1024 or a ratio outside (0, 8]. Whatever is drawn
// in the label colour gets a thin trayGlyphHalo ring, since the panel behind a tray icon need not
// match the application's appearance.
QImage makeTrayGlyph(const ReadoutState& state, int side, qreal dpr, const ThemeColors& colors);
inline constexpr double staleTrayGlyphOpacity = 0.55;
// White (for a dark label) or black at 70%.
QColor trayGlyphHalo(const ThemeColors& colors);

// The number shown in the square glyph: "112", "6.2"; empty without a value.
QString trayGlyphText(const ReadoutState& state);

} // namespace dorvelle
