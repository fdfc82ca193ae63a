#pragma once

#include "PreferencesTab.h"
#include "SettingsDetail.h"

#include <QPointer>

#include <memory>

namespace dorvelle {

class GlucoseController;
class SettingsWindow;

// The one settings window of the process: made the first time it is shown, then kept and
// shown again. The tray, the dropdown's Settings action, the reopen request and
// `dorvelle settings` all go through here.
class SettingsWindowPresenter {
public:
    static SettingsWindowPresenter& shared();

    // The controller the window edits; the presenter does not own it.
    void setController(GlucoseController* controller);
    GlucoseController* controller() const { return _controller; }
    // Used when the window is made (later calls do not change a window already made).
    void setServices(SettingsServices services);

    // Makes the window if needed, selects the pane and brings the window to the front (and
    // asks the desktop to focus it when takeForeground). False without a controller.
    bool showSettings(PreferencesTab pane, bool takeForeground = true);
    SettingsWindow* window() const { return _window; }

private:
    QPointer<GlucoseController> _controller;
    SettingsServices _services;
    QPointer<SettingsWindow> _window;
};

} // namespace dorvelle
