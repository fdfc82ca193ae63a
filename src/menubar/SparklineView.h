#pragma once

#include "GlucoseRange.h"
#include "GlucoseReading.h"
#include "GlucoseUnit.h"
#include "SparklineGeometry.h"
#include "ThemeColors.h"

#include <QList>
#include <QTimeZone>
#include <QWidget>

#include <optional>

namespace dorvelle {

// The recent-history graph of the dropdown: target band with its edges and threshold labels,
// the readings coloured by range, a dot on the newest one, a time axis below and a hover
// read-out. Paints in one pass; the layout is recomputed on each paint and pointer move.
class SparklineView : public QWidget {
    Q_OBJECT

public:
    static constexpr double plotHeight = 46;
    static constexpr double axisSpacing = 2;
    static constexpr double thresholdFontSize = 8.5;
    static constexpr double axisFontSize = 9.5;
    static constexpr double pillFontSize = 9;

    struct Insets {
        double padX = 4;
        double padY = 3;
        double gutterL = 24;
    };

    explicit SparklineView(QWidget* parent = nullptr)
        : SparklineView(Insets{}, parent) {}
    explicit SparklineView(Insets insets, QWidget* parent = nullptr);

    // Any order; the view sorts a copy, earliest first.
    void setReadings(const QList<GlucoseReading>& readings);
    void setRange(GlucoseRange range);
    // Colours the end dot; the label colour without one.
    void setCurrentStatus(std::optional<GlucoseRangeStatus> status);
    void setUnit(GlucoseUnit unit);
    // Axis and pill times are shown in this zone (default: the system's).
    void setTimeZone(const QTimeZone& zone);
    void setColors(const ThemeColors& colors);

    // The earliest-first copy the layout indexes.
    const QList<GlucoseReading>& sortedReadings() const { return _sorted; }
    std::optional<Sparkline::Layout> layout() const;
    PlotGeometry plotGeometry() const;
    bool hasTimeAxis() const;

    // Index into sortedReadings() of the hovered point.
    std::optional<qsizetype> hoverIndex() const { return _hoverIndex; }
    // For pictures and tests; the pointer sets it otherwise.
    void setHoverIndex(std::optional<qsizetype> index);
    // Where the hover pill is drawn, in widget coordinates; empty without a hover.
    QRectF hoverPillRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateHover(double pointerX, double pointerY);

    Insets _insets;
    QList<GlucoseReading> _sorted;
    GlucoseRange _range;
    std::optional<GlucoseRangeStatus> _currentStatus;
    GlucoseUnit _unit = GlucoseUnit::mgdl;
    QTimeZone _zone = QTimeZone::systemTimeZone();
    ThemeColors _colors;
    bool _colorsSetByHand = false;
    std::optional<qsizetype> _hoverIndex;
};

} // namespace dorvelle
