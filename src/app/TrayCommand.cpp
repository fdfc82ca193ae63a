// dorvelle (no arguments): the tray application.
#include "TrayCommand.h"

#include "AnchorOverlay.h"
#include "AppUpdater.h"
#include "BusControl.h"
#include "CommandGuards.h"
#include "ControllerSession.h"
#include "DemoAccount.h"
#include "FennickAnchor.h"
#include "KeyringRecovery.h"
#include "PreferencesTab.h"
#include "SettingsWindow.h"
#include "SettingsWindowCommand.h"
#include "SettingsWindowPresenter.h"
#include "SingleInstance.h"
#include "SystemClock.h"
#include "TrayApplication.h"

#include <QApplication>
#include <QDesktopServices>
#include <QScreen>

namespace dorvelle::app {

bool displayAvailable() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

bool isTrayCommandLine(const QStringList& argv) {
    return argv.size() == 1 || (argv.size() == 2 && argv[1] == QLatin1String("--demo"));
}

namespace {

// Dorvelle was opened again while it runs: a modal dialog waiting for an answer comes to the
// front; otherwise the settings window does.
void showSettingsAgain() {
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
        return;
    }
    SettingsWindowPresenter::shared().showSettings(PreferencesTab::account, true);
}

} // namespace

int runTray(Invocation& call, TrayAccount account) {
    // QT_QPA_PLATFORM names a platform that needs no display server (offscreen, for tests).
    if (!displayAvailable() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        printErr(QStringLiteral("dorvelle: no display to show the tray on (neither DISPLAY nor "
                                "WAYLAND_DISPLAY is set).  \"dorvelle --headless\" shows the "
                                "readout as lines instead."));
        return exitFailure;
    }
    QApplication app(call.argc, call.argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Dorvelle"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.ombrix.dorvelle"));
    // The dropdown and the settings window come and go; the application stays in the tray.
    QApplication::setQuitOnLastWindowClosed(false);
    quitOnTerminationSignals();

    const QDBusConnection bus = QDBusConnection::sessionBus();
    SingleInstance::ProcessQuery copies;
    copies.isCopy = isTrayCommandLine;
    if (SingleInstance::claim(bus, copies) == SingleInstance::Outcome::anotherRunning) {
        // Opening the app again while it runs shows its settings; this copy leaves silently.
        SingleInstance::askToShowSettings(bus);
        exitProcess(exitSuccess);
    }

    // Nothing would ever reach the service; better said at start than as a tray that stays in
    // error. Checked once this copy goes on, so that opening Dorvelle again still brings up the
    // running copy's settings. (The demo sets the variable itself.)
    if (account == TrayAccount::user && refuseUnusableShareUrl(QString())) {
        return exitUsage;
    }
    DemoAccount demo;
    if (account == TrayAccount::demo && !demo.start()) {
        return exitFailure;
    }
    const Profile profile = account == TrayAccount::demo ? DemoAccount::profile() : Profile::user();
    const auto controller = makeController(profile, WakeNotices::listen);
    if (account == TrayAccount::user) {
        // Started at login, the tray often comes up before the keyring does.
        retryUnreadableKeyring(*controller, &app);
    }
    AlertDeliveryNotice notice(*controller);
    const auto settingsServices = installSettingsPresenter(*controller, profile);
    // Once per run, by the copy that goes on.
    settingsServices->updater->startIfNeeded();

    TrayApplication::Options options;
    options.bus = bus;
    options.clock = std::make_shared<SystemClock>();
    TrayApplication tray(*controller, options);
    QObject::connect(&tray, &TrayApplication::quitRequested, &app,
                     [] { QCoreApplication::exit(exitSuccess); });
    // The dropdown's and the item's Settings: the window comes up without taking the focus
    // from another application.
    QObject::connect(&tray, &TrayApplication::settingsRequested, &app, [] {
        SettingsWindowPresenter::shared().showSettings(PreferencesTab::account, false);
    });
    QObject::connect(&tray, &TrayApplication::helpRequested, &app,
                     [] { QDesktopServices::openUrl(TrayApplication::supportPage); });
    tray.start();

    // A menu-bar manager may draw the readout elsewhere: the dropdown then opens under that copy.
    FennickAnchor::Environment anchorEnvironment;
    anchorEnvironment.primaryScreenOrigin = []() -> std::optional<QPoint> {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? std::optional(screen->geometry().topLeft()) : std::nullopt;
    };
    FennickAnchor anchor(bus, std::move(anchorEnvironment));
    tray.setDrawnAnchor([&anchor]() -> std::optional<QRect> {
        const auto drawn = anchor.currentAnchor();
        return drawn ? std::optional(drawn->toAlignedRect()) : std::nullopt;
    });
    QObject::connect(&anchor, &FennickAnchor::anchorChanged, &tray,
                     &TrayApplication::recentreDropdown);
    QObject::connect(&tray.readout(), &MenuBarReadout::changed, &anchor,
                     [&anchor, &tray] { anchor.glyphDidChange(tray.readout().glyphKey()); });
    // A window on the manager's rectangle gives the dropdown a place to open from.
    AnchorOverlay overlay;
    QObject::connect(&anchor, &FennickAnchor::anchorChanged, &overlay,
                     [&anchor, &overlay] { overlay.setRect(anchor.currentAnchor()); });
    anchor.start();

    // The remote control: status bars and `dorvelle refresh|snooze|settings`.
    BusControl control(*controller,
                       BusControl::Actions{.showSettings = showSettingsAgain,
                                           .toggleDropdown = [&tray] { tray.toggleDropdown(); }});
    if (bus.isConnected() && !control.registerOn(bus)) {
        printErr(QStringLiteral("dorvelle: the remote control is not available: ") +
                 control.error());
    }

    if (account == TrayAccount::demo) {
        DemoAccount::signIn(*controller);
    }
    // Nothing to save on the way out: every setting and record was written when it changed.
    exitProcess(app.exec());
}

namespace {
const RegisterCommand trayCommand{
    {QString(), QString(), QStringLiteral("Run in the tray (the default)."), [](Invocation& call) {
         if (!call.args.isEmpty()) {
             return exitUsage;
         }
         return runTray(call, TrayAccount::user);
     }}};
} // namespace

} // namespace dorvelle::app
