#pragma once

#include "GlucoseRange.h"
#include "GlucoseReading.h"
#include "GlucoseUnit.h"
#include "Instant.h"
#include "Preferences.h"
#include "PreferencesStore.h"

#include <QString>

#include <optional>

namespace dorvelle {

// The "Current Glucose" answer: the sentence and what the card beside it shows. Built from the
// latest reading the controller stored and a few display settings, straight from the
// preferences; it never contacts the service.
struct CurrentGlucoseAnswer {
    std::optional<GlucoseReading> reading;
    // inRange without a reading.
    GlucoseRangeStatus status = GlucoseRangeStatus::inRange;
    GlucoseUnit unit = GlucoseUnit::mgdl;
    GlucoseRange range;
    MenuBarColorMode mode = MenuBarColorMode::all;
    DropdownAccent accent = DropdownAccent::blue;
    Instant now;
    QString dialog;

    bool operator==(const CurrentGlucoseAnswer&) const = default;

    static inline const QString noReadingDialog = QStringLiteral(
        "No recent glucose reading.  Open Dorvelle and sign in to your Dexcom account.");

    // Missing or damaged settings read as their defaults, a damaged record as no reading.
    static CurrentGlucoseAnswer read(const PreferencesStore& store, Instant now);
};

} // namespace dorvelle
