#pragma once

// The commands that steer the running tray copy over the session bus: refresh, snooze and
// settings.

#include "CommandRegistry.h"

#include <functional>

namespace dorvelle::app {

// How `dorvelle settings` opens the window itself when no copy runs. The settings window's own
// source file installs it at start-up with a file-local RegisterSettingsWindowFallback; without
// one, `dorvelle settings` says that Dorvelle is not running. It is called with a QApplication
// already made (use QApplication::instance(), make no other) and returns the exit code.
using SettingsWindowFallback = std::function<int(Invocation&)>;

struct RegisterSettingsWindowFallback {
    explicit RegisterSettingsWindowFallback(SettingsWindowFallback fallback);
};

} // namespace dorvelle::app
