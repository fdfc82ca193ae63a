#include "CommandGuards.h"

#include "CommandRegistry.h"
#include "DexcomRegion.h"
#include "FilePreferencesStore.h"

namespace dorvelle::app {

bool refuseUnusableShareUrl(const QString& command) {
    const auto problem = shareUrlOverrideProblem();
    if (!problem) {
        return false;
    }
    printErr(QStringLiteral("dorvelle %1: %2").arg(command, *problem));
    return true;
}

void warnIfPreferencesDamaged(const FilePreferencesStore& store) {
    const QString error = store.readError();
    if (!error.isEmpty()) {
        printErr(QStringLiteral("dorvelle: warning: %1; it reads as empty and is kept aside as "
                                "%2.corrupt-<time> on the next change")
                     .arg(error, store.path()));
    }
}

} // namespace dorvelle::app
