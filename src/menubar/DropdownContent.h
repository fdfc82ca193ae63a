#pragma once

// What the dropdown panel shows, as plain values: the host fills a DropdownContent from the
// controller each time the panel is rebuilt, and the panel draws nothing that is not in it.
// The geometry and texts that matter are pure functions here, so they can be checked without
// drawing.

#include "GlucoseRange.h"
#include "GlucoseReading.h"
#include "GlucoseUnit.h"
#include "Instant.h"
#include "Preferences.h"
#include "TimeInRangeStats.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <QTimeZone>

#include <array>
#include <functional>
#include <optional>

namespace dorvelle {

class GlucoseController;
class GlucoseDisplayState;

// What the main card shows.
struct DropdownModel {
    enum class Kind { reading, error, signedOut, loading };

    Kind kind = Kind::loading;
    // reading: the reading and its status.
    std::optional<GlucoseReading> reading;
    GlucoseRangeStatus status = GlucoseRangeStatus::inRange;
    // reading: why the last refresh failed while an older reading is still shown. error: the
    // failure with no reading to show.
    std::optional<QString> failureText;

    static DropdownModel forReading(const GlucoseReading& reading, GlucoseRangeStatus status,
                                    std::optional<QString> errorText = std::nullopt);
    static DropdownModel forError(const QString& message);
    static DropdownModel signedOut() { return {Kind::signedOut, {}, {}, {}}; }
    static DropdownModel loading() { return {Kind::loading, {}, {}, {}}; }
    // loaded → reading; error with an earlier reading → reading with the failure text; error
    // without → error; signedOut and loading as they are.
    static DropdownModel fromDisplayState(const GlucoseDisplayState& state, GlucoseRange range);

    bool operator==(const DropdownModel&) const = default;
};

// Every value the panel draws, taken at one moment.
struct DropdownContent {
    DropdownModel model;
    GlucoseUnit unit = GlucoseUnit::mgdl;
    MenuBarColorMode mode = MenuBarColorMode::all;
    // The resolved accent colour; the blue accent until set.
    QColor accent = QColor::fromRgbF(0.13f, 0.47f, 0.95f);
    Instant now;
    // The graph's window of the history, newest first.
    QList<GlucoseReading> graphReadings;
    qint64 graphHours = 1;
    GlucoseRange range;
    std::optional<QString> deltaText;
    std::optional<TimeInRangeStats> tirStats;
    bool refreshDisabled = false;
    bool alertsEnabled = false;
    // Only while the snooze lies in the future.
    std::optional<Instant> snoozedUntil;
    // Clock times (snooze end, graph axis) are shown in this zone.
    QTimeZone timeZone = QTimeZone::utc();

    bool operator==(const DropdownContent&) const = default;
};

// What the panel's controls call. Any may be empty: the control then does nothing.
struct DropdownActions {
    std::function<void()> onRefresh;
    std::function<void()> onSettings;
    std::function<void(qint64 minutes)> onSnooze;
    std::function<void()> onEndSnooze;
    std::function<void()> onQuit;
};

// The panel's fields as the controller holds them at `now`; accent is the resolved accent.
DropdownContent dropdownContent(const GlucoseController& controller, Instant now,
                                const QColor& accent, const QTimeZone& timeZone);

// The snooze lengths the footer offers, in order.
struct SnoozeChoice {
    const char16_t* title;
    qint64 minutes;
};
inline constexpr std::array<SnoozeChoice, 3> snoozeChoices{{
    {u"30 minutes", 30},
    {u"1 hour", 60},
    {u"2 hours", 120},
}};

// 0 while fresh, 1 once older than 15 minutes (delayed), 2 once older than 30 minutes (down).
int stalenessLevel(double ageSeconds);

// The range bar across its width: three segments (below, in range, above) and the marker.
struct RangeBarGeometry {
    double lowX = 0;
    double highX = 0;
    double valueX = 0;
    double redWidth = 0;
    double greenWidth = 0;
    double orangeWidth = 0;
    // The 13-point marker, centred on valueX over a bar of the given height.
    QRectF marker;

    bool operator==(const RangeBarGeometry&) const = default;
};

inline constexpr double rangeBarDomainMin = 40;
inline constexpr double rangeBarDomainMax = 300;
inline constexpr double rangeBarHeight = 13;

RangeBarGeometry rangeBarGeometry(qint64 valueMgdl, GlucoseRange range, double width,
                                  double domainMin = rangeBarDomainMin,
                                  double domainMax = rangeBarDomainMax);

// Widths of the time-in-range bar's segments (below, in range, above); all zero without
// readings.
std::array<double, 3> timeInRangeBarWidths(const TimeInRangeStats& stats, double width);

// Texts.
QString statusLabel(GlucoseRangeStatus status);
// The trend phrase with its first letter upper-cased.
QString trendChipText(GlucoseTrend trend);
// "1-HOUR TREND", "3-HOUR TREND".
QString graphCaptionTitle(qint64 hours);
// "TARGET 70–180", "TARGET 3.9–10.0".
QString targetText(GlucoseRange range, GlucoseUnit unit);
// "Alerts snoozed until 3:45 PM": the clock time in the zone, without a date.
QString snoozeBannerText(Instant until, const QTimeZone& timeZone);
// "132 mg/dL".
QString averageValueText(const TimeInRangeStats& stats, GlucoseUnit unit);
// The glucose management indicator: "6.5%".
QString gmiText(double averageMgdl);

} // namespace dorvelle
