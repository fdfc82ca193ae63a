#include "FuzzInput.h"
#include "GlucoseSnapshot.h"

#include <array>

using namespace dorvelle;

namespace {

// 2026-06-01 12:00 UTC: a clock far from the record's own timestamp.
const Instant wallClock = instantFromUnixSeconds(1780315200);

void checkSummary(const GlucoseSnapshot& snapshot, GlucoseUnit unit, Instant now) {
    const QString text = snapshot.spokenSummary(unit, now);
    fuzzCheck(text.startsWith(QStringLiteral("Your ")) && text.endsWith(u'.'));
    fuzzCheck(text.contains(format(unit, snapshot.valueMgdl) + u' ' + label(unit)));
    // Only a stale reading sends the listener back to the app.
    const bool stale = secondsBetween(snapshot.timestamp, now) > 900;
    fuzzCheck(text.contains(QStringLiteral("Open Dorvelle")) == stale);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto snapshot = GlucoseSnapshot::fromJson(fuzzBytes(data, size));
    if (!snapshot) {
        return 0;
    }
    // What the app writes the current-glucose command must read back unchanged.
    const QByteArray json = snapshot->toJson();
    const auto again = GlucoseSnapshot::fromJson(json);
    fuzzCheck(again.has_value());
    fuzzCheck(*again == *snapshot);

    // Fresh, on the minute boundaries, stale, from a clock running behind, and a fixed clock.
    const std::array<double, 7> ages = {0, 59.9, 60, 119, 900, 900.5, -3600};
    for (const GlucoseUnit unit : {GlucoseUnit::mgdl, GlucoseUnit::mmol}) {
        for (const double age : ages) {
            checkSummary(*snapshot, unit, addSeconds(snapshot->timestamp, age));
        }
        checkSummary(*snapshot, unit, wallClock);
    }
    return 0;
}
