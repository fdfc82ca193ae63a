#include "AlertsPane.h"

#include "PaneStack.h"
#include "PreferencesTab.h"

namespace dorvelle {

// Placeholder until the alert settings are built: the title and a line about where the alert
// settings live meanwhile.
QWidget* makeAlertsPane(const PaneContext&) {
    auto* pane = new PaneStack(paneTitle(PreferencesTab::alerts),
                               QStringLiteral("Alert settings are changed with "
                                              "\u201Cdorvelle prefs\u201D for now."));
    return pane;
}

} // namespace dorvelle
