// The settings window on each pane, in both appearances, and the Account pane after a failed
// sign-in.

#include "AboutPane.h"
#include "AccountPane.h"
#include "AppUpdater.h"
#include "BuildInfo.h"
#include "CredentialsStore.h"
#include "FixedTime.h"
#include "GlucoseController.h"
#include "InMemoryKeychain.h"
#include "InMemoryPreferencesStore.h"
#include "LoginItem.h"
#include "SettingsDetail.h"
#include "SettingsWindow.h"
#include "SidebarIconStyle.h"
#include "Surfaces.h"

#include <QApplication>
#include <QLabel>

namespace dorvelle::screenshots {

namespace {

// Every post fails with a transfer error, so the updater made by Profile never reaches a network
// however it is driven.
class NoTransport final : public HttpTransport {
public:
    QCoro::Task<HttpResult> post(HttpRequest, CancelToken) override {
        co_return HttpTransferError{QStringLiteral("offline")};
    }
};

// Every sign-in is refused, as for a wrong password.
class RefusingClient final : public ShareClient {
public:
    // The throw comes before co_return, which is there only so the function is a coroutine. The
    // refusal therefore surfaces to whoever awaits the task.
    QCoro::Task<void> authenticate(bool, CancelToken) override {
        throw DexcomError::invalidCredentials();
        co_return;
    }
    // Fetching readings is refused the same way as signing in.
    QCoro::Task<QList<GlucoseReading>> latestReadings(int, int, CancelToken) override {
        throw DexcomError::invalidCredentials();
        co_return {};
    }
};

// A signed-out profile with a few settings changed from their defaults.
struct Profile {
    // Declared in this order because members are initialised in declaration order: credentials
    // dereferences prefs and keychain, so these two must come first.
    std::shared_ptr<InMemoryPreferencesStore> prefs = std::make_shared<InMemoryPreferencesStore>();
    std::shared_ptr<InMemoryKeychain> keychain = std::make_shared<InMemoryKeychain>();
    std::shared_ptr<CredentialsStore> credentials =
        std::make_shared<CredentialsStore>(*prefs, *keychain);
    InMemoryLoginItem loginItem;
    // Both are built in the constructor body, after the preference values have been written.
    std::unique_ptr<GlucoseController> controller;
    std::unique_ptr<AppUpdater> updater;

    Profile() {
        // These two preferences are set away from their defaults, so the panes show non-default
        // values.
        prefs->set(QStringLiteral("menubar.showMiniGraph"), PreferenceValue{true});
        prefs->set(QStringLiteral("menubar.dropdownAccent"),
                   PreferenceValue{QStringLiteral("teal")});
        loginItem.setSnapshot({true, false});
        ControllerEnvironment environment;
        environment.clock = std::make_shared<FixedClock>();
        environment.sleeper = std::make_shared<NeverSleeper>();
        environment.timeZone = [] { return fixedTimeZone(); };
        // The client factory ignores region and credentials and always hands back a
        // RefusingClient, so any sign-in attempt fails.
        controller = std::make_unique<GlucoseController>(
            credentials, prefs,
            [](DexcomRegion, const QString&, const QString&) -> std::shared_ptr<ShareClient> {
                return std::make_shared<RefusingClient>();
            },
            std::move(environment));
        // The updater gets the transport that always fails, the same preferences and a fixed
        // clock, so automatic checks cannot change what the window shows.
        updater =
            std::make_unique<AppUpdater>(std::make_shared<NoTransport>(), prefs,
                                         std::make_shared<FixedClock>(), QStringLiteral("0.1.0"));
        updater->setAutomaticallyChecks(true);
    }

    // The services point into this Profile, so the Profile must outlive any window that uses them.
    // renderWindow declares the profile before the window, so the window is destroyed first.
    SettingsServices services() {
        SettingsServices s;
        s.loginItem = &loginItem;
        s.updater = updater.get();
        // The URL callback reports success without opening anything. The other two members are
        // left empty.
        s.desktop = {[](const QUrl&) { return true; }, {}, {}};
        return s;
    }
};

// Swaps the application palette for the appearance and puts the previous one back after rendering.
// The touch runs after show and before the event loop is pumped, so its effects are laid out
// before the capture.
QImage renderWindow(PreferencesTab tab, Appearance appearance,
                    const std::function<void(SettingsWindow&, Profile&)>& touch = {}) {
    const QPalette previous = QApplication::palette();
    QApplication::setPalette(palette(appearance));
    Profile profile;
    SettingsWindow window(*profile.controller, profile.services(), tab);
    window.setGeometry(0, 0, SettingsWindow::contentSize.width(),
                       SettingsWindow::contentSize.height());
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    if (touch) {
        touch(window, profile);
    }
    QApplication::processEvents();
    // The build's commit would make the About picture change with every commit.
    if (auto* version = window.findChild<QLabel*>(QStringLiteral("versionLabel"))) {
        version->setText(versionLine(BuildInfo::version(), QStringLiteral("abc1234")));
    }
    const QImage image = renderWidget(window);
    window.hide();
    QApplication::setPalette(previous);
    return image;
}

// One surface per pane and per appearance, named settings-<pane>-<appearance>, plus the two
// touched variants.
const SurfaceGroup group([] {
    for (const Appearance appearance : bothAppearances) {
        for (const PreferencesTab tab : allPreferencesTabs) {
            registerSurface(QStringLiteral("settings-") + rawValue(tab) + QLatin1Char('-') +
                                appearanceName(appearance),
                            [tab, appearance] { return renderWindow(tab, appearance); });
        }
        registerSurface(
            QStringLiteral("settings-account-failed-") + appearanceName(appearance), [appearance] {
                return renderWindow(
                    PreferencesTab::account, appearance, [](SettingsWindow& window, Profile&) {
                        // The sign-in is refused by RefusingClient. The loop pumps events until
                        // the account state is no longer busy, at most 1000 turns, and the picture
                        // is taken either way.
                        window.detail()->submitSignIn(QStringLiteral("casey@example.com"),
                                                      QStringLiteral("not-the-password"), 1);
                        // The refusal comes back through the event loop.
                        for (int turn = 0; turn < 1000 && window.detail()->accountState().busy;
                             ++turn) {
                            QApplication::processEvents();
                        }
                    });
            });
        registerSurface(
            QStringLiteral("settings-accent-icons-") + appearanceName(appearance), [appearance] {
                return renderWindow(PreferencesTab::appearance, appearance,
                                    [](SettingsWindow&, Profile& profile) {
                                        // The style is switched on in this profile's own
                                        // preferences before the picture is taken, so the
                                        // appearance pane shows accent-coloured sidebar icons.
                                        SidebarIconStyle::instance().set(*profile.prefs, true);
                                    });
            });
    }
});

} // namespace

} // namespace dorvelle::screenshots
