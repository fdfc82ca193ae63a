// The whole Alerts pane (it is taller than the window): with alerts off as they start, and with
// alerts on, every optional alert and quiet hours switched on, while no notification service
// answers; and the zones in mmol/L.

#include "CredentialsStore.h"
#include "FixedTime.h"
#include "GlucoseController.h"
#include "InMemoryKeychain.h"
#include "InMemoryPreferencesStore.h"
#include "SettingsDetail.h"
#include "SettingsWindow.h"
#include "Surfaces.h"

#include <QApplication>
#include <QScrollBar>

namespace dorvelle::screenshots {

namespace {

enum class AlertsSetup { off, everythingOn, mmol };

QImage renderAlertsPane(AlertsSetup setup, Appearance appearance) {
    const QPalette previous = QApplication::palette();
    QApplication::setPalette(palette(appearance));
    const auto prefs = std::make_shared<InMemoryPreferencesStore>();
    const auto keychain = std::make_shared<InMemoryKeychain>();
    const auto credentials = std::make_shared<CredentialsStore>(*prefs, *keychain);
    ControllerEnvironment environment;
    environment.clock = std::make_shared<FixedClock>();
    environment.sleeper = std::make_shared<NeverSleeper>();
    environment.timeZone = [] { return fixedTimeZone(); };
    // No notification center: notifications cannot be shown, as without a notification service.
    GlucoseController controller(
        credentials, prefs,
        [](DexcomRegion, const QString&, const QString&) -> std::shared_ptr<ShareClient> {
            return nullptr;
        },
        std::move(environment));
    if (setup == AlertsSetup::everythingOn) {
        AlertConfig config = controller.alertConfig();
        config.enabled = true;
        config.kindEnabled[AlertKind::low] = true;
        config.rateAlertMgdlPerMin = 3;
        config.predictiveLowMinutes = 20;
        config.quietHours = QuietHours{};
        controller.setAlertConfig(config);
        controller.refreshNotificationPermission();
        QApplication::processEvents();
    } else if (setup == AlertsSetup::mmol) {
        controller.setUnit(GlucoseUnit::mmol);
    }
    SettingsServices services;
    services.desktop = {[](const QUrl&) { return true; }, {}, [] { return true; }};
    SettingsWindow window(controller, std::move(services), PreferencesTab::alerts);
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.setGeometry(0, 0, SettingsWindow::contentSize.width(),
                       SettingsWindow::contentSize.height());
    window.show();
    QApplication::processEvents();
    // Tall enough for the whole pane, so nothing scrolls: grow by what is left to scroll until
    // nothing is (wrapped text may take more lines once the width settles).
    QScrollBar* scroll = window.detail()->verticalScrollBar();
    for (int round = 0; round < 4 && scroll->maximum() > 0; ++round) {
        window.resize(window.width(), window.height() + scroll->maximum());
        QApplication::processEvents();
    }
    const QImage image = renderWidget(window);
    window.hide();
    QApplication::setPalette(previous);
    return image;
}

const SurfaceGroup group([] {
    for (const Appearance appearance : bothAppearances) {
        registerSurface(QStringLiteral("settings-alerts-whole-off-") + appearanceName(appearance),
                        [appearance] { return renderAlertsPane(AlertsSetup::off, appearance); });
        registerSurface(
            QStringLiteral("settings-alerts-whole-on-") + appearanceName(appearance),
            [appearance] { return renderAlertsPane(AlertsSetup::everythingOn, appearance); });
    }
    registerSurface(QStringLiteral("settings-alerts-whole-mmol-light"),
                    [] { return renderAlertsPane(AlertsSetup::mmol, Appearance::light); });
});

} // namespace

} // namespace dorvelle::screenshots
