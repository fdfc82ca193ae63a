/*
 * Builds the readout, tooltip and dropdown strings from a display state, a reading and the current
 * instant, and keeps no state of its own. Each age is secondsBetween(reading time, now) and is
 * compared against the delayed (900 s) and down (1800 s) thresholds, so the same reading moves
 * from plain to delayed to down as now advances. deltaText produces the change string, and
 * menuBarTitle only appends it.
 */
#include "StatusTexts.h"

#include <cmath>

namespace dorvelle {

namespace {

double ageOf(const GlucoseReading& reading, Instant now) {
    return secondsBetween(reading.timestamp, now);
}

} // namespace

QString relativeAgeText(double ageSeconds) {
    // Whole minutes, rounded toward zero: 119 s gives 1 and "1 min ago", 59 s gives 0 and "just
    // now", and -30 s also gives 0.
    const double minutes = std::trunc(ageSeconds / 60.0);
    // NaN fails this test too and reads as "just now" rather than as a number.
    if (!(minutes >= 1)) {
        return QStringLiteral("just now");
    }
    if (minutes == 1) {
        return QStringLiteral("1 min ago");
    }
    return QString::number(minutes, 'f', 0) + QStringLiteral(" min ago");
}

QString formatDelta(qint64 deltaMgdl, GlucoseUnit unit) {
    // The magnitude as unsigned so that the most negative value cannot overflow.
    const quint64 magnitude =
        deltaMgdl < 0 ? 0 - static_cast<quint64>(deltaMgdl) : static_cast<quint64>(deltaMgdl);
    // Zero gets no sign. In mmol/L a nonzero change keeps its sign even when its digits round to
    // 0.0.
    QString text = deltaMgdl > 0   ? QStringLiteral("+")
                   : deltaMgdl < 0 ? QStringLiteral("-")
                                   : QString();
    if (unit == GlucoseUnit::mmol) {
        text += QString::asprintf("%.1f", static_cast<double>(magnitude) / mgdlPerMmol);
    } else {
        text += QString::number(magnitude);
    }
    return text;
}

std::optional<QString> deltaText(bool showDelta, const QList<GlucoseReading>& history,
                                 GlucoseUnit unit, Instant now) {
    if (!showDelta || history.size() < 2) {
        return std::nullopt;
    }
    // History is newest first.
    const GlucoseReading& newest = history[0];
    const GlucoseReading& previous = history[1];
    // A delayed newest reading shows no change, matching the stale mark that menuBarTitle adds
    // past the same threshold.
    if (ageOf(newest, now) > feedDelayedAfterSeconds) {
        return std::nullopt;
    }
    // Example: a newest reading of 112 mg/dL taken five minutes after a 105 gives a gap of 300 s
    // and "+7". Equal or reversed timestamps give a gap of 0 or less and no change.
    const double gap = secondsBetween(previous.timestamp, newest.timestamp);
    if (!(gap > 0 && gap <= deltaMaxGapSeconds)) {
        return std::nullopt;
    }
    qint64 change = 0;
    // Values from the wire can be anything; a change too large to represent is not shown.
    if (__builtin_sub_overflow(newest.valueMgdl, previous.valueMgdl, &change)) {
        return std::nullopt;
    }
    return formatDelta(change, unit);
}

QString menuBarTitle(const GlucoseDisplayState& state, GlucoseUnit unit, Instant now,
                     const std::optional<QString>& deltaText, bool showTrendArrow) {
    switch (state.kind()) {
    case GlucoseDisplayState::Kind::signedOut:
        return QStringLiteral("DV");
    case GlucoseDisplayState::Kind::loading:
        return QStringLiteral("\u2026");
    case GlucoseDisplayState::Kind::loaded:
    case GlucoseDisplayState::Kind::error:
        break;
    }
    // The case is loaded or error here; only an error without a last reading lacks one.
    const std::optional<GlucoseReading>& reading = state.shownReading();
    if (!reading) {
        return QStringLiteral("\u26A0");
    }
    QString title = format(unit, reading->valueMgdl);
    if (showTrendArrow) {
        title += arrow(reading->trend);
    }
    if (deltaText) {
        title += u' ' + *deltaText;
    }
    // This uses the same 900 s threshold as deltaText, so " *" and a delta never appear together
    // when both were computed with the same now.
    if (ageOf(*reading, now) > feedDelayedAfterSeconds) {
        title += QStringLiteral(" *");
    }
    return title;
}

std::optional<QString> statusSymbolName(const GlucoseDisplayState& state) {
    switch (state.kind()) {
    case GlucoseDisplayState::Kind::signedOut:
        return QStringLiteral("drop");
    // With a last reading, the error still shows its value as title text, so it gets no icon.
    case GlucoseDisplayState::Kind::error:
        if (!state.shownReading()) {
            return QStringLiteral("exclamationmark.triangle");
        }
        return std::nullopt;
    case GlucoseDisplayState::Kind::loading:
    case GlucoseDisplayState::Kind::loaded:
        return std::nullopt;
    }
    // Reached only for a Kind value outside the four enumerators.
    return std::nullopt;
}

std::optional<GlucoseRangeStatus> currentStatus(const GlucoseDisplayState& state,
                                                GlucoseRange range) {
    // Loaded states and errors that keep a last reading both get a status, so an old value is
    // still classified by range.
    if (const auto& reading = state.shownReading()) {
        return range.status(reading->valueMgdl);
    }
    return std::nullopt;
}

QString statusToolTip(const GlucoseDisplayState& state, GlucoseUnit unit, Instant now) {
    switch (state.kind()) {
    case GlucoseDisplayState::Kind::signedOut:
        return QStringLiteral("Dorvelle - not signed in.  Add your Dexcom account in Settings.");
    case GlucoseDisplayState::Kind::loading:
        return QStringLiteral("Dorvelle - loading your latest reading\u2026");
    case GlucoseDisplayState::Kind::loaded:
        // Loaded always carries a reading because loaded() sets one.
        return readingSummary(*state.shownReading(), unit, now);
    case GlucoseDisplayState::Kind::error:
        if (const auto& last = state.shownReading()) {
            return readingSummary(*last, unit, now) +
                   QStringLiteral(".  Last update failed - showing the last good reading.");
        }
        // error() always sets the failure, so it is present here.
        return QStringLiteral("Dorvelle - can't reach Dexcom: ") + state.failure()->userMessage();
    }
    return {};
}

QString readingSummary(const GlucoseReading& reading, GlucoseUnit unit, Instant now) {
    const double age = ageOf(reading, now);
    QString text = format(unit, reading.valueMgdl) + u' ' + label(unit);
    const QString trendPhrase = phrase(reading.trend);
    if (!trendPhrase.isEmpty()) {
        text += QStringLiteral(", ") + trendPhrase;
    }
    text += QStringLiteral(" - ") + relativeAgeText(age);
    // The down test comes first so that only one suffix is added: a reading 1000 s old gets
    // "delayed", and one 2000 s old gets "down".
    if (age > feedDownAfterSeconds) {
        text += QStringLiteral(" (feed may be down)");
    } else if (age > feedDelayedAfterSeconds) {
        text += QStringLiteral(" (feed may be delayed)");
    }
    return text;
}

QString readingSubtitle(const GlucoseReading& reading, Instant now) {
    const double age = ageOf(reading, now);
    QString text = phrase(reading.trend);
    if (!text.isEmpty()) {
        text += QStringLiteral(" \u00B7 ");
    }
    text += relativeAgeText(age);
    // Only the delayed band (900 s to 1800 s) is marked here; past it, staleBannerText shows
    // instead.
    if (age > feedDelayedAfterSeconds && age <= feedDownAfterSeconds) {
        text += QStringLiteral(" \u00B7 delayed");
    }
    return text;
}

std::optional<QString> staleBannerText(const GlucoseReading& reading, Instant now) {
    const double age = ageOf(reading, now);
    // The test is negated so that a NaN age shows no banner.
    if (!(age > feedDownAfterSeconds)) {
        return std::nullopt;
    }
    return QStringLiteral("Last reading was ") + relativeAgeText(age) +
           QStringLiteral(".  Your Dexcom feed may be down - check the Dexcom app.");
}

} // namespace dorvelle
