#pragma once

#include "GlucoseReading.h"
#include "GlucoseUnit.h"
#include "Instant.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace dorvelle {

// The newest reading as persisted for the current-glucose command. The trend is kept as its raw
// integer so that a record written by a newer version with an unknown trend still loads.
struct GlucoseSnapshot {
    qint64 valueMgdl = 0;
    qint64 trend = 0;
    Instant timestamp;

    static GlucoseSnapshot from(const GlucoseReading& reading);

    // {"valueMgdl":…,"trend":…,"timestamp":…}, the timestamp in seconds since 2001-01-01 UTC.
    QByteArray toJson() const;
    // Absent unless the bytes are one object with all three keys of the right types; the two
    // integers must be whole numbers that fit 64 bits.
    static std::optional<GlucoseSnapshot> fromJson(const QByteArray& json);

    // The sentence spoken for the current-glucose command.
    QString spokenSummary(GlucoseUnit unit, Instant now) const;

    bool operator==(const GlucoseSnapshot&) const = default;
};

// "just now", "1 minute ago", "N minutes ago"; negative ages (clock skew) are "just now".
QString spokenAge(double ageSeconds);

} // namespace dorvelle
