/*
 * Holds the Alerts pane's widget-free logic: a fixed table of the four glucose zones, the labels
 * in either unit, the pop-up titles and the indexes that select them, the half-hour quiet-hours
 * slots, and a threshold edit that keeps the urgent limits in order. Each function takes plain
 * values and returns a new string, list, index or config, so the widgets read from it and write
 * through it without shared state.
 */
#include "AlertsPaneTexts.h"

#include <algorithm>

namespace dorvelle::AlertsPaneTexts {

const std::array<ZoneRow, 4>& zoneRows() {
    static const QString below = QStringLiteral("Alert when you fall below this value");
    static const QString above = QStringLiteral("Alert when you rise above this value");
    // Built once on first call and returned by reference. The minimum and maximum are mg/dL bounds
    // for each row's stepper, and the two tooltips are shared by the two rows that fall and the
    // two that rise.
    static const std::array<ZoneRow, 4> rows = {{
        {AlertKind::urgentLow, QStringLiteral("Urgent low"),
         QStringLiteral("Fall below this - the danger low."), 40, 120, below,
         QStringLiteral("arrow.down"), TileTint::red},
        {AlertKind::low, QStringLiteral("Low"), QStringLiteral("Fall below this."), 50, 150, below,
         QStringLiteral("arrow.down"), TileTint::orange},
        {AlertKind::high, QStringLiteral("High"), QStringLiteral("Rise above this."), 120, 300,
         above, QStringLiteral("arrow.up"), TileTint::orange},
        {AlertKind::urgentHigh, QStringLiteral("Urgent high"),
         QStringLiteral("Rise above this - the danger high."), 150, 400, above,
         QStringLiteral("arrow.up"), TileTint::red},
    }};
    return rows;
}

QString thresholdLabel(qint64 mgdl, GlucoseUnit unit) {
    if (unit == GlucoseUnit::mmol) {
        // asprintf formats in the C locale: always a decimal point, as the readings show it.
        return QString::asprintf("%.1f", double(mgdl) / mgdlPerMmol) + QStringLiteral(" mmol/L");
    }
    // mg/dL stays a whole number, with no decimals.
    return QString::number(mgdl) + QStringLiteral(" mg/dL");
}

QStringList choiceTitles(std::span<const qint64> values, const QString& suffix) {
    QStringList titles;
    for (const qint64 value : values) {
        titles.append(QString::number(value) + suffix);
    }
    return titles;
}

int choiceIndex(std::span<const qint64> values, qint64 stored) {
    const auto found = std::find(values.begin(), values.end(), stored);
    // Example with rateChoices {2, 3, 4, 5}: a stored 4 gives 2, and a stored 7 gives the fallback
    // 1, which shows "3".
    return found == values.end() ? 1 : int(found - values.begin());
}

QStringList styleTitles() {
    return {QStringLiteral("Standard"), QStringLiteral("Time-Sensitive"),
            QStringLiteral("Critical")};
}

int styleIndex(AlertConfig::InterruptionLevel level) {
    const auto found = std::find(styleChoices.begin(), styleChoices.end(), level);
    // A level outside the three choices shows Time-Sensitive, the second entry.
    return found == styleChoices.end() ? 1 : int(found - styleChoices.begin());
}

QString slotTitle(int slot) {
    // Slot 27 gives minute 810 and hour24 13, so hour12 is 1 and the title is "1:30 PM"; slot 0
    // gives hour24 0, which shows as "12:00 AM".
    const int minute = slot * 30;
    const int hour24 = minute / 60;
    const int hour12 = hour24 % 12 == 0 ? 12 : hour24 % 12;
    return QString::number(hour12) + QLatin1Char(':') +
           QStringLiteral("%1").arg(minute % 60, 2, 10, QLatin1Char('0')) +
           (slot < 24 ? QStringLiteral(" AM") : QStringLiteral(" PM"));
}

QStringList slotTitles() {
    QStringList titles;
    for (int slot = 0; slot < quietHoursSlotCount; ++slot) {
        titles.append(slotTitle(slot));
    }
    return titles;
}

int slotForMinute(qint64 minute) {
    // Division truncates, so minute 45 shows slot 1 (12:30 AM); anything past the last slot, such
    // as 1500, shows slot 47.
    return int(std::clamp<qint64>(minute / 30, 0, quietHoursSlotCount - 1));
}

qint64 minuteForSlot(int slot) {
    // Slots 0 to 47 give 0 to 1410; the clamp only matters for a slot outside that range.
    return std::clamp<qint64>(qint64(slot) * 30, 0, 1439);
}

AlertConfig withThreshold(AlertConfig config, AlertKind kind, qint64 mgdl) {
    // The config is a copy, so the caller's value changes only when it stores the result.
    config.thresholdsMgdl[kind] = mgdl;
    // Low and high are read after the assignment, so a new low or high is already the partner
    // compared against.
    const qint64 low = config.threshold(AlertKind::low);
    const qint64 high = config.threshold(AlertKind::high);
    // Only the urgent value moves. Setting urgent low to 80 while low is 70 gives 70, and lowering
    // low to 50 while urgent low is 55 pulls urgent low down to 50.
    if (config.threshold(AlertKind::urgentLow) > low) {
        config.thresholdsMgdl[AlertKind::urgentLow] = low;
    }
    if (config.threshold(AlertKind::urgentHigh) < high) {
        config.thresholdsMgdl[AlertKind::urgentHigh] = high;
    }
    return config;
}

QString zonesFootnote(GlucoseUnit unit) {
    return QStringLiteral("Thresholds are shown in ") +
           (unit == GlucoseUnit::mmol ? QStringLiteral("mmol/L") : QStringLiteral("mg/dL")) +
           QStringLiteral(".  Urgent low is kept at or below low, and urgent high at or above "
                          "high.");
}

QString doNotDisturbDescription() {
    return QStringLiteral("Do Not Disturb holds Standard alerts.  Time-Sensitive and Critical "
                          "alerts still come through.");
}

QString doNotDisturbSheetText() {
    // Built on the short description so the sheet starts with the same wording as the Delivery
    // section.
    return doNotDisturbDescription() +
           QStringLiteral("\n\nTo have every alert come through, choose Time-Sensitive or "
                          "Critical under Style.  Do Not Disturb itself is switched in your "
                          "desktop\u2019s notification settings.");
}

} // namespace dorvelle::AlertsPaneTexts
