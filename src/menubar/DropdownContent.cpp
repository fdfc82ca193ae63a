/*
 * Turns the controller's state into the plain values the dropdown panel draws, and computes the
 * panel's geometry and texts as pure functions. fromDisplayState picks which main card the panel
 * shows. dropdownContent then gathers that model together with every other field from the
 * controller at one instant, `now`. The remaining functions map numbers to bar positions, segment
 * widths and display strings, and keep no state between calls.
 */
#include "DropdownContent.h"

#include "GlucoseController.h"
#include "GlucoseDisplayState.h"
#include "Sparkline.h"
#include "StatusTexts.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace dorvelle {

DropdownModel DropdownModel::forReading(const GlucoseReading& reading, GlucoseRangeStatus status,
                                        std::optional<QString> errorText) {
    // With no errorText the reading counts as fresh; a failure text here means an older reading is
    // shown after a failed refresh.
    return {Kind::reading, reading, status, std::move(errorText)};
}

DropdownModel DropdownModel::forError(const QString& message) {
    // No reading exists, so the status is only a placeholder; the panel reads failureText for this
    // kind.
    return {Kind::error, {}, GlucoseRangeStatus::inRange, message};
}

DropdownModel DropdownModel::fromDisplayState(const GlucoseDisplayState& state,
                                              GlucoseRange range) {
    switch (state.kind()) {
    case GlucoseDisplayState::Kind::signedOut:
        return signedOut();
    case GlucoseDisplayState::Kind::loading:
        return loading();
    case GlucoseDisplayState::Kind::loaded:
        // The loaded case dereferences shownReading and assumes the state always holds one when
        // loaded.
        return forReading(*state.shownReading(), range.status(state.shownReading()->valueMgdl));
    case GlucoseDisplayState::Kind::error: {
        // With no failure attached the text is empty, not absent, so the card still gets a message
        // string.
        const QString text = state.failure() ? state.failure()->userMessage() : QString();
        if (const auto& last = state.shownReading()) {
            return forReading(*last, range.status(last->valueMgdl), text);
        }
        return forError(text);
    }
    }
    // Reached only for a kind outside the listed enumerators; falls back to the loading card.
    return loading();
}

DropdownContent dropdownContent(const GlucoseController& controller, Instant now,
                                const QColor& accent, const QTimeZone& timeZone) {
    DropdownContent content;
    content.model = DropdownModel::fromDisplayState(controller.state(), controller.range());
    content.unit = controller.unit();
    content.mode = controller.menuBarColorMode();
    content.accent = accent;
    content.now = now;
    content.graphHours = controller.graphHours();
    content.graphReadings = Sparkline::window(controller.history(), content.graphHours);
    content.range = controller.range();
    content.deltaText = controller.deltaText(now);
    content.tirStats = controller.timeInRangeStats(now);
    // Refresh is disabled when no account is set.
    content.refreshDisabled = !controller.account().has_value();
    content.alertsEnabled = controller.alertConfig().enabled;
    const auto& snoozed = controller.alertState().snoozedUntil;
    // A snooze that has already ended is dropped. The banner then stays hidden and the footer
    // offers snoozing again.
    if (snoozed && *snoozed > now) {
        content.snoozedUntil = snoozed;
    }
    content.timeZone = timeZone;
    return content;
}

int stalenessLevel(double ageSeconds) {
    // The larger threshold is checked first so old ages report 2, not 1. The comparisons are
    // strict, so an age exactly on a threshold stays at the lower level.
    if (ageSeconds > feedDownAfterSeconds) {
        return 2;
    }
    if (ageSeconds > feedDelayedAfterSeconds) {
        return 1;
    }
    return 0;
}

RangeBarGeometry rangeBarGeometry(qint64 valueMgdl, GlucoseRange range, double width,
                                  double domainMin, double domainMax) {
    const auto fraction = [&](double mgdl) {
        // A degenerate domain puts everything at the leading edge rather than dividing by zero.
        if (!(domainMax > domainMin)) {
            return 0.0;
        }
        // Values outside the domain pin to the edges. With domain 40–300, width 260 and range
        // 70–180, lowX is 30, highX is 140, and a value of 120 lands at 80.
        return std::clamp((mgdl - domainMin) / (domainMax - domainMin), 0.0, 1.0);
    };
    RangeBarGeometry g;
    g.lowX = width * fraction(static_cast<double>(range.lowMgdl));
    g.highX = width * fraction(static_cast<double>(range.highMgdl));
    g.valueX = width * fraction(static_cast<double>(valueMgdl));
    g.redWidth = g.lowX;
    // If low lies above high the green segment collapses to zero instead of going negative. In the
    // example the widths are red 30, green 110, orange 120.
    g.greenWidth = std::max(g.highX - g.lowX, 0.0);
    g.orangeWidth = std::max(width - g.redWidth - g.greenWidth, 0.0);
    constexpr double markerSize = 13;
    // The marker is centred horizontally on valueX and vertically on the bar. A value of 120 gives
    // the rect (73.5, 0, 13, 13).
    g.marker = QRectF(g.valueX - markerSize / 2, (rangeBarHeight - markerSize) / 2, markerSize,
                      markerSize);
    return g;
}

std::array<double, 3> timeInRangeBarWidths(const TimeInRangeStats& stats, double width) {
    const qint64 total = stats.below + stats.inRange + stats.above;
    if (total <= 0) {
        return {0, 0, 0};
    }
    const auto share = [&](qint64 count) {
        return width * static_cast<double>(count) / static_cast<double>(total);
    };
    // Each segment's share is proportional to its count, so the three widths sum to width. For
    // counts 8, 72 and 20 over a width of 200 they are 16, 144 and 40.
    return {share(stats.below), share(stats.inRange), share(stats.above)};
}

QString statusLabel(GlucoseRangeStatus status) {
    switch (status) {
    case GlucoseRangeStatus::belowLow:
        return QStringLiteral("LOW");
    case GlucoseRangeStatus::inRange:
        return QStringLiteral("IN RANGE");
    case GlucoseRangeStatus::aboveHigh:
        return QStringLiteral("HIGH");
    }
    return {};
}

QString trendChipText(GlucoseTrend trend) {
    QString text = phrase(trend);
    if (!text.isEmpty()) {
        // Only the first character is upper-cased; an empty phrase stays empty.
        text[0] = text[0].toUpper();
    }
    return text;
}

QString graphCaptionTitle(qint64 hours) {
    if (hours == 1) {
        return QStringLiteral("1-HOUR TREND");
    }
    // Any other count, including zero or a negative one, uses the number as given, e.g. "0-HOUR
    // TREND".
    return QString::number(hours) + QStringLiteral("-HOUR TREND");
}

QString targetText(GlucoseRange range, GlucoseUnit unit) {
    // The bounds are joined by an en dash.
    return QStringLiteral("TARGET ") + format(unit, range.lowMgdl) + QChar(0x2013) +
           format(unit, range.highMgdl);
}

QString snoozeBannerText(Instant until, const QTimeZone& timeZone) {
    const QDateTime local = toQDateTime(until).toTimeZone(timeZone);
    // Some locales (C among them) put seconds in the short format; the banner shows minutes.
    QString format = QLocale().timeFormat(QLocale::ShortFormat);
    // Strips a seconds field together with its separator, so "HH:mm:ss" becomes "HH:mm".
    format.remove(QRegularExpression(QStringLiteral("[:.]s+")));
    return QStringLiteral("Alerts snoozed until ") + QLocale().toString(local.time(), format);
}

QString averageValueText(const TimeInRangeStats& stats, GlucoseUnit unit) {
    return stats.averageText(unit) + u' ' + label(unit);
}

QString gmiText(double averageMgdl) {
    // Linear in the average: 132 mg/dL gives 3.31 + 3.157 = 6.467, printed as "6.5%".
    return QString::asprintf("%.1f%%", 3.31 + 0.02392 * averageMgdl);
}

} // namespace dorvelle
