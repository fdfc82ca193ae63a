#pragma once

#include "AppUpdater.h"
#include "PaneContext.h"

#include <functional>

namespace dorvelle {

// Shows the outcome of each update check that reports one (every "Check Now", and an
// automatic check that found a new version) as a message box over parentFor() (may return
// null), with a button that opens the new version's download page.
void showUpdateCheckResults(AppUpdater& updater, DesktopActions desktop,
                            std::function<QWidget*()> parentFor);

} // namespace dorvelle
