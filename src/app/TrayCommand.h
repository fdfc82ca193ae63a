#pragma once

#include "CommandRegistry.h"

namespace dorvelle::app {

enum class TrayAccount {
    // The signed-in account of the user's profile.
    user,
    // The built-in simulated account; nothing is stored.
    demo,
};

// A display server is named in the environment (X11 or Wayland).
bool displayAvailable();

// The command line of a tray copy: no arguments, or "--demo".
bool isTrayCommandLine(const QStringList& argv);

// The tray application: one copy per session; a second one asks the first to show its settings
// and leaves with exit code 0.
int runTray(Invocation& call, TrayAccount account);

} // namespace dorvelle::app
