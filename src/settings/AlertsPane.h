#pragma once

#include "PaneContext.h"

#include <QWidget>

namespace dorvelle {

// The Alerts pane: the controller's alert settings, whether notifications can be shown, and
// the sample notifications. The window rebuilds it on every switch to it and whenever the
// notification permission step changes while it is shown.
QWidget* makeAlertsPane(const PaneContext& context);

} // namespace dorvelle
