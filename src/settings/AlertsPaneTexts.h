#pragma once

#include "AlertConfig.h"
#include "AlertKind.h"
#include "GlucoseUnit.h"
#include "SettingsColors.h"

#include <QString>
#include <QStringList>

#include <array>
#include <span>

namespace dorvelle {

// The pure side of the Alerts pane: the zone rows, the pop-up choices with their fallbacks, the
// labels, the quiet-hours slots and the one-field edits. Widgets live in AlertsPane.cpp.
namespace AlertsPaneTexts {

struct ZoneRow {
    AlertKind kind;
    QString title;
    QString description;
    int minimumMgdl;
    int maximumMgdl;
    QString stepperToolTip;
    QString symbol;
    TileTint tint;
};

// The four zone rows, urgent low first.
const std::array<ZoneRow, 4>& zoneRows();

// A threshold in the display unit: "70 mg/dL", or one decimal of mmol/L ("3.9 mmol/L").
QString thresholdLabel(qint64 mgdl, GlucoseUnit unit);

inline constexpr std::array<qint64, 5> signalLostChoices = {20, 30, 45, 60, 90};
inline constexpr std::array<qint64, 4> rateChoices = {2, 3, 4, 5};
inline constexpr std::array<qint64, 6> lookAheadChoices = {10, 15, 20, 30, 45, 60};
inline constexpr std::array<qint64, 4> repeatChoices = {15, 30, 60, 120};
inline constexpr std::array<AlertConfig::InterruptionLevel, 3> styleChoices = {
    AlertConfig::InterruptionLevel::active, AlertConfig::InterruptionLevel::timeSensitive,
    AlertConfig::InterruptionLevel::critical};

// What the toggles of the optional alerts set when switched on.
inline constexpr qint64 rateWhenSwitchedOn = 3;
inline constexpr qint64 lookAheadWhenSwitchedOn = 20;

// Each value followed by the suffix ("30 min", "3 mg/dL/min").
QStringList choiceTitles(std::span<const qint64> values, const QString& suffix);
// The entry showing the stored value; a value that is no entry shows the second one, so an odd
// value written elsewhere is shown as a choice without being rewritten.
int choiceIndex(std::span<const qint64> values, qint64 stored);
QStringList styleTitles();
int styleIndex(AlertConfig::InterruptionLevel level);

// Quiet hours are chosen in 48 half-hour slots: "12:00 AM" … "11:30 PM".
inline constexpr int quietHoursSlotCount = 48;
QString slotTitle(int slot);
QStringList slotTitles();
// The slot showing a minute of the day (minute ÷ 30, kept within the 48 slots) and the minute a
// slot writes (kept within the day).
int slotForMinute(qint64 minute);
qint64 minuteForSlot(int slot);

// A copy with one threshold changed. Urgent low stays at or below low and urgent high at or above
// high: when the changed value crosses its partner, the urgent one follows it.
AlertConfig withThreshold(AlertConfig config, AlertKind kind, qint64 mgdl);

// "Thresholds are shown in mg/dL.  Urgent low is kept at …"
QString zonesFootnote(GlucoseUnit unit);

// What the Delivery section and its sheet say about Do Not Disturb.
QString doNotDisturbDescription();
QString doNotDisturbSheetText();

} // namespace AlertsPaneTexts

} // namespace dorvelle
