/*
 * Holds the process-wide presenter: a guarded pointer to the controller, the services handed to a
 * new window, and a guarded pointer to the window once it is made.
 */
#include "SettingsWindowPresenter.h"

#include "GlucoseController.h"
#include "SettingsWindow.h"

namespace dorvelle {

SettingsWindowPresenter& SettingsWindowPresenter::shared() {
    static SettingsWindowPresenter presenter;
    return presenter;
}

void SettingsWindowPresenter::setController(GlucoseController* controller) {
    _controller = controller;
}

void SettingsWindowPresenter::setServices(SettingsServices services) {
    _services = std::move(services);
}

bool SettingsWindowPresenter::showSettings(PreferencesTab pane, bool takeForeground) {
    if (!_controller) {
        return false;
    }
    // _window turns null once the window is deleted, which happens after its controller is
    // destroyed. The next call then builds a fresh window, already on the requested pane. An
    // existing window only needs selectPane.
    if (!_window) {
        _window = new SettingsWindow(*_controller, _services, pane);
        // Lives as long as the controller it edits.
        _window->setParent(nullptr);
        QObject::connect(_controller.data(), &QObject::destroyed, _window.data(),
                         &QObject::deleteLater);
    } else {
        _window->selectPane(pane);
    }
    _window->show();
    _window->raise();
    if (takeForeground) {
        _window->activateWindow();
    }
    return true;
}

} // namespace dorvelle
