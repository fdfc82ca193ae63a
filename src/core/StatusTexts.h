#pragma once

// Texts of the tray readout, its tooltip and the dropdown, as pure functions of the display state
// and the clock:
//   relativeAgeText, formatDelta, deltaText, menuBarTitle, statusSymbolName, currentStatus,
//   statusToolTip, readingSummary, readingSubtitle, staleBannerText.
// The controller's menuBarTitle, deltaText and currentStatus properties are these functions
// applied to its own fields.

#include "GlucoseDisplayState.h"
#include "GlucoseRange.h"
#include "GlucoseReading.h"
#include "GlucoseUnit.h"
#include "Instant.h"

#include <QList>
#include <QString>

#include <optional>

namespace dorvelle {

// A reading older than this may be delayed: the readout is marked and no change is shown.
inline constexpr double feedDelayedAfterSeconds = 900;
// Older than this the feed may be down: the dropdown shows the stale banner.
inline constexpr double feedDownAfterSeconds = 1800;
// The two newest readings must be at most this far apart for their change to be shown.
inline constexpr double deltaMaxGapSeconds = 600;

// "just now", "1 min ago", "7 min ago"; a future timestamp (negative age) is "just now".
QString relativeAgeText(double ageSeconds);

// A change in mg/dL in the unit: "+7", "-0.2", "0", "0.0".
QString formatDelta(qint64 deltaMgdl, GlucoseUnit unit);

// The change from the second-newest to the newest reading of a newest-first history. Absent when
// switched off, with fewer than two readings, when the newest is older than 15 minutes, or when
// the two are not 0 < gap ≤ 10 minutes apart.
std::optional<QString> deltaText(bool showDelta, const QList<GlucoseReading>& history,
                                 GlucoseUnit unit, Instant now);

// The readout text: "DV", "…", "⚠", or value, arrow, delta and a stale mark ("112→ +3", "140→ *").
QString menuBarTitle(const GlucoseDisplayState& state, GlucoseUnit unit, Instant now,
                     const std::optional<QString>& deltaText, bool showTrendArrow);

// Icon drawn instead of the title: for signedOut and for an error with no reading to show.
std::optional<QString> statusSymbolName(const GlucoseDisplayState& state);

// Range status of the shown reading; absent when there is none.
std::optional<GlucoseRangeStatus> currentStatus(const GlucoseDisplayState& state,
                                                GlucoseRange range);

QString statusToolTip(const GlucoseDisplayState& state, GlucoseUnit unit, Instant now);

// "112 mg/dL, steady - 3 min ago", with " (feed may be delayed)" or " (feed may be down)".
QString readingSummary(const GlucoseReading& reading, GlucoseUnit unit, Instant now);

// Dropdown card: "rising slightly · 2 min ago", "steady · 18 min ago · delayed".
QString readingSubtitle(const GlucoseReading& reading, Instant now);

// Shown only when the reading is older than 30 minutes.
std::optional<QString> staleBannerText(const GlucoseReading& reading, Instant now);

} // namespace dorvelle
