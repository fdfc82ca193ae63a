// `dorvelle settings [PANE]` when no Dorvelle runs: the settings window on its own, until it is
// closed.
#include "SettingsWindowCommand.h"

#include "AppUpdater.h"
#include "AutostartLoginItem.h"
#include "BuildInfo.h"
#include "ControlCommands.h"
#include "CurlHttpTransport.h"
#include "SettingsWindow.h"
#include "SettingsWindowPresenter.h"
#include "SystemClock.h"
#include "UpdateDialog.h"

#include <QApplication>

namespace dorvelle::app {

SettingsWindowServices::~SettingsWindowServices() = default;

std::unique_ptr<SettingsWindowServices> installSettingsPresenter(GlucoseController& controller,
                                                                 const Profile& profile) {
    // The presenter gets only raw pointers into this object, so the caller must hold the returned
    // pointer for as long as the presenter may use them.
    auto services = std::make_unique<SettingsWindowServices>();
    services->loginItem =
        std::make_unique<AutostartLoginItem>(AutostartLoginItem::forThisSession());
    services->updater =
        std::make_unique<AppUpdater>(std::make_shared<CurlHttpTransport>(), profile.preferences,
                                     std::make_shared<SystemClock>(), BuildInfo::version());
    const DesktopActions desktop = DesktopActions::system();
    // Picks the parent for update-check messages: the settings window only when it exists and is
    // visible, otherwise no window.
    showUpdateCheckResults(*services->updater, desktop, []() -> QWidget* {
        SettingsWindow* window = SettingsWindowPresenter::shared().window();
        return window && window->isVisible() ? window : nullptr;
    });
    SettingsServices settings;
    settings.loginItem = services->loginItem.get();
    settings.updater = services->updater.get();
    settings.desktop = desktop;
    auto& presenter = SettingsWindowPresenter::shared();
    presenter.setController(&controller);
    presenter.setServices(std::move(settings));
    return services;
}

namespace {

// At most one argument is accepted. With none, the account pane opens; more than one, or an
// unknown pane name, returns exitUsage before anything is shown.
int runSettingsWindow(Invocation& call) {
    PreferencesTab pane = PreferencesTab::account;
    if (call.args.size() > 1) {
        printErr(QStringLiteral("dorvelle settings: give at most one pane"));
        return exitUsage;
    }
    if (!call.args.isEmpty()) {
        const auto named = preferencesTabFromRawValue(call.args.first());
        if (!named) {
            printErr(QStringLiteral("dorvelle settings: no pane \"%1\"; the panes are account, "
                                    "display, appearance, alerts, general, about and more")
                         .arg(call.args.first()));
            return exitUsage;
        }
        pane = *named;
    }
    // Unlike the tray, which keeps running, closing the only window here must end exec() and so
    // the command.
    QApplication::setQuitOnLastWindowClosed(true);
    QApplication::setApplicationDisplayName(QStringLiteral("Dorvelle"));
    quitOnTerminationSignals();
    const Profile profile = Profile::user();
    const auto controller = makeController(profile, WakeNotices::listen);
    AlertDeliveryNotice notice(*controller);
    // Held by this frame until the process exits, which keeps the presenter's login item and
    // updater pointers valid.
    const auto services = installSettingsPresenter(*controller, profile);
    // Passes true, unlike the tray's Settings item, which passes false so the window does not take
    // the focus from another application.
    SettingsWindowPresenter::shared().showSettings(pane, true);
    // Closing the window ends the command; every setting was written when it changed.
    exitProcess(QApplication::exec());
}

// File-scope registration constructed at program start; nothing else refers to it.
const RegisterSettingsWindowFallback fallback{runSettingsWindow};

} // namespace

} // namespace dorvelle::app
