#pragma once

#include "GlucoseRange.h"
#include "Preferences.h"
#include "Sparkline.h"
#include "ThemeColors.h"

#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringView>

#include <optional>

namespace dorvelle {

// The readout drawn in the tray: the title ("112→ +3") with the number and the trend part in
// their colours, and an optional mini graph after it. All lengths are in points of the font size.

// Pulls the trend arrow towards the number, in multiples of the font size.
inline constexpr double readoutKern = -0.08;

// True for every character that occurs in any trend arrow ("↑", "↗", "→", "↘", "↓", "?", "—").
bool isArrowCharacter(QChar c);
// Index of the first arrow character in the title; absent when there is none.
std::optional<qsizetype> arrowIndex(QStringView title);

// The size the readout is drawn at: the stored setting within the 10…24 points the settings
// offer (a hand-edited preferences file can hold anything); the default for a non-number.
double readoutFontSize(double stored);

// 1.6 × font size rounded to the nearest whole point, halves away from zero.
int miniGraphWidth(double fontSize);
// 0.32 × font size.
double miniGraphGap(double fontSize);
// max(0.09 × font size, 1).
double miniGraphLineWidth(double fontSize);

bool tintsNumber(MenuBarColorMode mode);
bool tintsArrow(MenuBarColorMode mode);

struct ReadoutColors {
    QColor number;
    QColor arrow;
    bool operator==(const ReadoutColors&) const = default;
};
// The range colour (label colour without a status) where the mode tints, the label elsewhere.
ReadoutColors readoutColors(std::optional<GlucoseRangeStatus> status, MenuBarColorMode mode,
                            const ThemeColors& colors);

// The platform's general font at `fontSize` points.
QFont menuBarFont(double fontSize);

// Where everything of a readout image goes, in points; y grows downwards.
struct MenuBarImageGeometry {
    // Number colour before splitIndex, arrow colour from it on (title length: no arrow).
    qsizetype splitIndex = 0;
    // Added to the advance of the character just before splitIndex (0 when the arrow is first
    // or absent).
    double kerning = 0;
    double textWidth = 0; // rounded up
    double height = 0;    // rounded up
    double baseline = 0;  // from the top
    int graphWidth = 0;   // 0: no graph
    double gap = 0;
    QRectF graphRect; // empty without a graph
    double lineWidth = 0;
    QSizeF size() const { return {textWidth + gap + graphWidth, height}; }
};
// A graph needs a layout with at least 2 points.
MenuBarImageGeometry menuBarImageGeometry(const QString& title,
                                          const std::optional<Sparkline::Layout>& layout,
                                          double fontSize, double kern, const QFont& font);

// The readout image at the given device-pixel ratio (its devicePixelRatio is set, so its
// deviceIndependentSize() is the size in points). fontSize goes through readoutFontSize.
QImage makeMenuBarImage(const QString& title, std::optional<GlucoseRangeStatus> status,
                        MenuBarColorMode mode, const std::optional<Sparkline::Layout>& layout,
                        double fontSize, double kern = readoutKern, qreal dpr = 1.0,
                        const ThemeColors& colors = ThemeColors::current());

} // namespace dorvelle
