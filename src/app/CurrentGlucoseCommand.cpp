// dorvelle current-glucose: the "Current Glucose" answer, from the stored latest reading only.
// It never contacts the service and starts no event loop, so it answers at once.
#include "CommandRegistry.h"

#include "FilePreferencesStore.h"
#include "GlucoseSnapshot.h"
#include "Preferences.h"
#include "SystemClock.h"

namespace dorvelle::app {
namespace {

QString currentGlucoseDialog(const PreferencesStore& store, Instant now) {
    if (const auto data = Preferences::latestReading.read(store)) {
        if (const auto snapshot = GlucoseSnapshot::fromJson(*data)) {
            return snapshot->spokenSummary(Preferences::unit.read(store), now);
        }
    }
    return QStringLiteral(
        "No recent glucose reading.  Open Dorvelle and sign in to your Dexcom account.");
}

int runCurrentGlucose(Invocation& call) {
    if (!call.args.isEmpty()) {
        printErr(QStringLiteral("Usage: dorvelle current-glucose"));
        return exitUsage;
    }
    const FilePreferencesStore store(FilePreferencesStore::defaultPath());
    printOut(currentGlucoseDialog(store, SystemClock().now()));
    return exitSuccess;
}

const RegisterCommand currentGlucose{
    {QStringLiteral("current-glucose"), QString(),
     QStringLiteral("Say the latest stored reading, without contacting the service."),
     runCurrentGlucose}};

} // namespace
} // namespace dorvelle::app
