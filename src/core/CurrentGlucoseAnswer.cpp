/*
 * Builds the "Current Glucose" answer from stored preferences alone: the unit, thresholds, colour
 * mode and accent are read first, then the stored latest-reading record is decoded. When there is
 * no record, only the defaults and noReadingDialog are kept.
 */
#include "CurrentGlucoseAnswer.h"

#include "GlucoseSnapshot.h"
#include "GlucoseTrend.h"

namespace dorvelle {

CurrentGlucoseAnswer CurrentGlucoseAnswer::read(const PreferencesStore& store, Instant now) {
    CurrentGlucoseAnswer answer;
    answer.now = now;
    answer.unit = Preferences::unit.read(store);
    answer.range = {Preferences::lowThresholdMgdl.read(store),
                    Preferences::highThresholdMgdl.read(store)};
    answer.mode = Preferences::menuBarColorMode.read(store);
    answer.accent = Preferences::dropdownAccent.read(store);
    answer.dialog = noReadingDialog;
    const auto data = Preferences::latestReading.read(store);
    // Both a missing record and one that fails to decode yield no snapshot. The early return then
    // leaves reading empty and status at its inRange default.
    const auto snapshot = data ? GlucoseSnapshot::fromJson(*data) : std::nullopt;
    if (!snapshot) {
        return answer;
    }
    answer.reading = GlucoseReading{
        snapshot->valueMgdl, glucoseTrendFromRawValue(snapshot->trend).value_or(GlucoseTrend::none),
        snapshot->timestamp};
    // Judged against the low and high thresholds read above, not against the controller's live
    // values.
    answer.status = answer.range.status(snapshot->valueMgdl);
    answer.dialog = snapshot->spokenSummary(answer.unit, now);
    return answer;
}

} // namespace dorvelle
