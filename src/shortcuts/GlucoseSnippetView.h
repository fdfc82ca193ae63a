#pragma once

// The card that answers "Current Glucose": the dropdown's reading card for the stored reading,
// or a card asking to sign in when there is none.

#include "DropdownStyle.h"
#include "GlucoseRange.h"
#include "GlucoseReading.h"
#include "GlucoseUnit.h"
#include "Instant.h"
#include "Preferences.h"
#include "ThemeColors.h"

#include <QColor>
#include <QImage>
#include <QWidget>

#include <optional>

namespace dorvelle {

struct GlucoseSnippet {
    std::optional<GlucoseReading> reading;
    GlucoseRangeStatus status = GlucoseRangeStatus::inRange;
    GlucoseUnit unit = GlucoseUnit::mgdl;
    MenuBarColorMode mode = MenuBarColorMode::all;
    GlucoseRange range;
    QColor accent;
    Instant now;

    bool operator==(const GlucoseSnippet&) const = default;
};

// "No recent reading" with the line that says what to do.
class GlucoseSnippetEmptyCard : public QWidget {
    Q_OBJECT
public:
    GlucoseSnippetEmptyCard(const PanelColors& colors, double width, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PanelColors _colors;
    double _rowHeight = 0;
};

class GlucoseSnippetView : public QWidget {
    Q_OBJECT
public:
    static constexpr int snippetWidth = 304;
    static constexpr double padding = 16;

    GlucoseSnippetView(const GlucoseSnippet& snippet, const ThemeColors& colors,
                       QWidget* parent = nullptr);
    // The reading card, or the empty card.
    QWidget* card() const { return _card; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PanelColors _colors;
    QWidget* _card = nullptr;
};

// The snippet drawn into an image of devicePixelRatio `dpr` (for a notification's picture).
QImage renderGlucoseSnippet(const GlucoseSnippet& snippet, const ThemeColors& colors,
                            qreal dpr = 2);

} // namespace dorvelle
