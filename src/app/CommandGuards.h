#pragma once

// Checks and notices that every command runs before it does its work.

#include <QString>

namespace dorvelle {
class FilePreferencesStore;
}

namespace dorvelle::app {

// For commands that would contact the Share service: when DORVELLE_SHARE_URL is set but cannot
// be used, says why on stderr (prefixed with "dorvelle COMMAND: ", or "dorvelle: " for the tray's
// empty command) and returns true; the command then exits with exitUsage before anything is sent.
bool refuseUnusableShareUrl(const QString& command);

// The one-line warning about a preferences file that could not be read: it reads as empty (so
// the account looks signed out) and is set aside on the next change. Says nothing for a sound
// or missing file.
void warnIfPreferencesDamaged(const FilePreferencesStore& store);

// For commands that write lines until stopped: once nobody reads standard output any more (the
// status bar that started the command went away or restarted), the running QCoreApplication
// quits with exit code 0 instead of polling on for no one. Writes to the closed output fail
// quietly meanwhile rather than killing the process.
void quitWhenOutputCloses();

} // namespace dorvelle::app
