#pragma once

// The panel's main card for a reading: status row with the trend chip, the value, the range bar,
// the subtitle, the stale banner, the graph with its caption, and the failure line. The snippet
// card of the shortcut shows the same card.

#include "DropdownContent.h"
#include "DropdownStyle.h"

#include <QWidget>

#include <optional>

namespace dorvelle {

struct DropdownReadingCard {
    GlucoseReading reading;
    GlucoseRangeStatus status = GlucoseRangeStatus::inRange;
    GlucoseUnit unit = GlucoseUnit::mgdl;
    MenuBarColorMode mode = MenuBarColorMode::all;
    QColor accent;
    Instant now;
    QList<GlucoseReading> graphReadings; // newest first
    qint64 graphHours = 1;
    GlucoseRange range;
    std::optional<QString> errorText;
    std::optional<QString> deltaText;
    QTimeZone timeZone = QTimeZone::utc();

    bool operator==(const DropdownReadingCard&) const = default;
};

// The trend chip; absent for a reading without a trend.
struct DropdownTrendChip {
    QString symbol;
    QString text;
    std::optional<QString> delta;
    QColor tint;

    static std::optional<DropdownTrendChip> forCard(const DropdownReadingCard& card,
                                                    const PanelColors& colors);
    bool operator==(const DropdownTrendChip&) const = default;
};

// Where each part of the card goes, in card coordinates, with the texts it shows.
struct ReadingCardLayout {
    double width = 0;
    double height = 0;
    // Status row.
    QRectF statusDot;
    QString statusText;
    QPointF statusTextOrigin; // baseline
    std::optional<DropdownTrendChip> chip;
    QRectF chipRect;
    // Value row.
    QString valueText;
    QString unitText;
    QPointF valueOrigin; // baseline
    QPointF unitOrigin;  // baseline
    // Range bar: its box, and the segments and marker relative to that box.
    QRectF rangeBar;
    RangeBarGeometry bar;
    QString subtitle;
    QRectF subtitleRect;
    int staleness = 0;
    std::optional<QString> staleBanner;
    QRectF staleBannerRect;
    // Divider, caption and graph: only with two readings or more.
    bool hasGraph = false;
    double dividerY = 0;
    QRectF captionRect;
    QString captionTitle;
    QString captionTarget;
    QRectF graphRect;
    std::optional<QString> failureText;
    QRectF failureRect;
};

// graphHeight: the height the graph asks for (used only with two readings or more).
ReadingCardLayout layoutReadingCard(const DropdownReadingCard& card, const PanelColors& colors,
                                    double width, double graphHeight);

class DropdownReadingCardView : public QWidget {
    Q_OBJECT
public:
    DropdownReadingCardView(DropdownReadingCard card, const PanelColors& colors, double width,
                            QWidget* parent = nullptr);

    const ReadingCardLayout& cardLayout() const { return _layout; }
    // The graph widget, when the card has one.
    QWidget* graph() const { return _graph; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DropdownReadingCard _card;
    PanelColors _colors;
    ReadingCardLayout _layout;
    QWidget* _graph = nullptr;
};

} // namespace dorvelle
