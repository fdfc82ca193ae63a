#pragma once

#include "AccountTexts.h"
#include "GeneralPane.h"
#include "PaneContext.h"
#include "PermissionGuidance.h"
#include "PreferencesTab.h"
#include "SupportActions.h"

#include <QCoroTask>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>

#include <map>
#include <optional>

class QVBoxLayout;

namespace dorvelle {

class AppUpdater;
class GlucoseController;
class LoginItem;

// What the settings window works with besides the controller. Pointers may be null: without a
// login item there is no Startup section, without an updater no Software Update section.
struct SettingsServices {
    LoginItem* loginItem = nullptr;
    AppUpdater* updater = nullptr;
    DesktopActions desktop = DesktopActions::system();
    // When "Copy Report" turns back; tests drive it by hand.
    CopyReportButton::Scheduler copyScheduler;
};

// The right side of the settings window: one pane at a time in a scroll view whose content
// starts at the top. Account, Alerts and General are built again every time they are switched
// to, so they show the current state; the others are built once and kept. While Alerts or
// General is shown a one-second timer (and the window becoming active) looks for outside
// changes: the notification permission, and the open-at-login state.
class SettingsDetail : public QScrollArea {
    Q_OBJECT
public:
    SettingsDetail(GlucoseController& controller, SettingsServices services,
                   QWidget* parent = nullptr);
    ~SettingsDetail() override;

    // Shows the pane; a pane already shown is installed again (and rebuilt when it is one of
    // the three live ones).
    void showPane(PreferencesTab tab);
    // Builds the pane again, and shows the new one when it is the shown pane.
    void rebuildPane(PreferencesTab tab);
    std::optional<PreferencesTab> shownTab() const { return _shownTab; }
    // The current view of a pane, if built.
    QWidget* pane(PreferencesTab tab) const;

    // One tick of the live timer (also run when the window becomes active). Public so tests can
    // step it without waiting.
    void liveTick();
    bool isLiveTimerRunning() const { return _liveTimer.isActive(); }

    // Account actions (the Account pane's buttons).
    void submitSignIn(const QString& account, const QString& password, int regionIndex);
    void signOut();
    const AccountPaneState& accountState() const { return _account; }
    const GeneralPaneState& generalState() const { return _general; }
    std::optional<PermissionGuidance::NotificationStep> builtNotificationStep() const {
        return _builtNotificationStep;
    }

Q_SIGNALS:
    // A pane was installed (after a switch or a rebuild of the shown pane).
    void paneInstalled(dorvelle::PreferencesTab tab);

private:
    QWidget* build(PreferencesTab tab);
    void install(PreferencesTab tab, QWidget* pane);
    void startLiveTimerIfNeeded();
    PermissionGuidance::NotificationStep currentNotificationStep() const;
    QCoro::Task<void> refreshAlertsPermission();
    QCoro::Task<void> runSignIn(AccountDraft draft);

    GlucoseController& _controller;
    SettingsServices _services;
    QWidget* _container;
    QVBoxLayout* _containerLayout;
    std::map<PreferencesTab, QPointer<QWidget>> _panes;
    QPointer<QWidget> _installed;
    std::optional<PreferencesTab> _shownTab;
    QTimer _liveTimer;
    bool _alertsAuthInFlight = false;
    std::optional<PermissionGuidance::NotificationStep> _builtNotificationStep;
    AccountPaneState _account;
    GeneralPaneState _general;
};

} // namespace dorvelle
