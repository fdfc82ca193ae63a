#pragma once

#include "ControllerSession.h"

#include <memory>

namespace dorvelle {
class AppUpdater;
class LoginItem;
} // namespace dorvelle

namespace dorvelle::app {

// What the settings window works with on this desktop: opening at login through the XDG
// autostart folder, and the update check. Keep it alive as long as the controller.
struct SettingsWindowServices {
    std::unique_ptr<LoginItem> loginItem;
    std::unique_ptr<AppUpdater> updater;
    ~SettingsWindowServices();
};

// Gives the process's settings presenter the controller and those services, and shows the
// outcome of every update check as a message. Afterwards
// SettingsWindowPresenter::shared().showSettings(pane) opens the window.
std::unique_ptr<SettingsWindowServices> installSettingsPresenter(GlucoseController& controller,
                                                                 const Profile& profile);

} // namespace dorvelle::app
