/*
 * Shows one settings pane at a time in a scroll view. Panes are built on demand, kept in _panes,
 * and swapped into the container's layout above a stretch. Account, Alerts and General are rebuilt
 * on every switch; the others are reused. A one-second timer runs while Alerts or General is shown
 * and the window is visible. It rebuilds Alerts when the notification step changes and General
 * when the login-item snapshot changes. Sign-in and sign-out update _account and rebuild Account,
 * so its form shows the draft, the busy state or the failure text.
 */
#include "SettingsDetail.h"

#include "AboutPane.h"
#include "AccountPane.h"
#include "AlertsPane.h"
#include "AppearancePane.h"
#include "DisplayPane.h"
#include "GlucoseController.h"
#include "MorePane.h"

#include <QScrollBar>
#include <QVBoxLayout>

namespace dorvelle {

namespace {

// The panes that follow outside state and so need the timer.
bool isLive(PreferencesTab tab) {
    return tab == PreferencesTab::alerts || tab == PreferencesTab::general;
}

// Account is rebuilt too, so its form matches _account each time it is opened.
bool isRebuiltOnSwitch(PreferencesTab tab) {
    return tab == PreferencesTab::account || isLive(tab);
}

// Holds the shown pane at the top of the scroll view. Its minimum is nothing: the scroll view
// then sizes it by the height the pane takes at the view's width, instead of the height its
// wrapped texts would take at the narrowest width the pane allows.
class PaneContainer : public QWidget {
public:
    QSize minimumSizeHint() const override { return {0, 0}; }
};

} // namespace

SettingsDetail::SettingsDetail(GlucoseController& controller, SettingsServices services,
                               QWidget* parent)
    : QScrollArea(parent)
    , _controller(controller)
    , _services(std::move(services))
    , _container(new PaneContainer)
    , _containerLayout(new QVBoxLayout(_container)) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setMinimumWidth(600);
    _containerLayout->setContentsMargins(0, 0, 0, 0);
    // SetNoConstraint stops the layout from forcing the container to the pane's minimum size.
    // Together with PaneContainer's zero minimum, this lets the scroll area size the container.
    _containerLayout->setSizeConstraint(QLayout::SetNoConstraint);
    _containerLayout->setSpacing(0);
    // The stretch stays last. install puts the pane at index 0 above it, so a short pane sits at
    // the top.
    _containerLayout->addStretch(1);
    setWidget(_container);
    viewport()->setAutoFillBackground(false);
    _container->setAutoFillBackground(false);

    _liveTimer.setInterval(std::chrono::seconds(1));
    // A coarse timer is enough, because the checks only need to catch changes within about a
    // second.
    _liveTimer.setTimerType(Qt::CoarseTimer);
    connect(&_liveTimer, &QTimer::timeout, this, &SettingsDetail::liveTick);
}

SettingsDetail::~SettingsDetail() = default;

QWidget* SettingsDetail::pane(PreferencesTab tab) const {
    const auto it = _panes.find(tab);
    return it == _panes.end() ? nullptr : it->second.data();
}

QWidget* SettingsDetail::build(PreferencesTab tab) {
    // rebuild captures this pane's tab, so a pane's handler rebuilds only that pane.
    const PaneContext context{_controller, [this, tab] { rebuildPane(tab); }, window(),
                              _services.desktop};
    switch (tab) {
    case PreferencesTab::account:
        return makeAccountPane(context, _account,
                               {[this](const QString& account, const QString& password,
                                       int region) { submitSignIn(account, password, region); },
                                [this] { signOut(); }});
    case PreferencesTab::display:
        return makeDisplayPane(context);
    case PreferencesTab::appearance:
        return makeAppearancePane(context);
    case PreferencesTab::alerts:
        // Records the step this pane is built for; refreshAlertsPermission compares against it to
        // decide on a rebuild.
        _builtNotificationStep = currentNotificationStep();
        return makeAlertsPane(context);
    case PreferencesTab::general:
        return makeGeneralPane(context, _services.loginItem, _general);
    case PreferencesTab::about:
        return makeAboutPane(context, _services.updater, _services.copyScheduler);
    case PreferencesTab::more:
        return makeMorePane(context);
    }
    return nullptr;
}

void SettingsDetail::rebuildPane(PreferencesTab tab) {
    // operator[] inserts a null entry for a tab not built yet; old is then null and nothing is
    // deleted.
    QPointer<QWidget> old = _panes[tab];
    QWidget* fresh = build(tab);
    fresh->setObjectName(rawValue(tab) + QStringLiteral("Pane"));
    _panes[tab] = fresh;
    if (_shownTab == tab) {
        install(tab, fresh);
    } else {
        // A pane that is not shown is parked hidden under the container, outside the layout, so
        // the container still owns it.
        fresh->setParent(_container);
        fresh->hide();
    }
    // The old pane is hidden at once but deleted only from the event loop, so a handler of that
    // pane that called rebuild can still run to its end.
    if (old && old != fresh) {
        // Later: this may run inside one of the old pane's own handlers.
        old->hide();
        old->deleteLater();
    }
}

void SettingsDetail::install(PreferencesTab tab, QWidget* pane) {
    // Only the pane in the layout is taken out; it stays a child of the container and stays in
    // _panes.
    if (_installed && _installed != pane) {
        _containerLayout->removeWidget(_installed);
        _installed->hide();
    }
    if (_installed != pane) {
        _containerLayout->insertWidget(0, pane);
    }
    pane->show();
    _installed = pane;
    _shownTab = tab;
    // Every switch starts at the top of the pane.
    verticalScrollBar()->setValue(0);
    Q_EMIT paneInstalled(tab);
}

void SettingsDetail::showPane(PreferencesTab tab) {
    // Opening Account clears a leftover draft and error, unless a sign-in is running, whose result
    // still needs them.
    if (tab == PreferencesTab::account && !_account.busy) {
        _account.draft.reset();
        _account.signInFailure.reset();
    }
    // _shownTab is set before rebuildPane, so the fresh pane is installed rather than parked.
    _shownTab = tab;
    if (isRebuiltOnSwitch(tab) || !pane(tab)) {
        rebuildPane(tab);
    } else {
        install(tab, pane(tab));
    }
    if (tab == PreferencesTab::alerts) {
        refreshAlertsPermission();
    }
    // The timer is started here and stopped only in liveTick. Switching from Alerts to About
    // therefore lets one more tick run, which then stops it.
    startLiveTimerIfNeeded();
}

void SettingsDetail::startLiveTimerIfNeeded() {
    if (!_liveTimer.isActive() && _shownTab && isLive(*_shownTab)) {
        _liveTimer.start();
    }
}

PermissionGuidance::NotificationStep SettingsDetail::currentNotificationStep() const {
    return PermissionGuidance::notificationStep(
        _controller.alertConfig().enabled, _controller.notificationPermission(),
        _controller.notificationRequestStartedAt(), _controller.now());
}

void SettingsDetail::liveTick() {
    // Stops when the window is hidden or the shown pane is not live. Showing a live pane again
    // restarts the timer.
    if (!window()->isVisible() || !_shownTab || !isLive(*_shownTab)) {
        _liveTimer.stop();
        return;
    }
    if (*_shownTab == PreferencesTab::alerts) {
        refreshAlertsPermission();
    } else if (_services.loginItem) {
        const LoginItemSnapshot now = _services.loginItem->snapshot();
        // Rebuilds only when the snapshot differs from the one the pane was built with, or when
        // none was recorded.
        if (!_general.builtWith || *_general.builtWith != now) {
            rebuildPane(PreferencesTab::general);
        }
    }
}

QCoro::Task<void> SettingsDetail::refreshAlertsPermission() {
    // At most one permission refresh runs at a time; calls made while one is running return at
    // once.
    if (_alertsAuthInFlight) {
        co_return;
    }
    _alertsAuthInFlight = true;
    QPointer<SettingsDetail> self(this);
    co_await _controller.refreshNotificationPermission();
    // The detail may be destroyed during the await. self is then null and nothing after it is
    // touched, the in-flight flag included.
    if (!self) {
        co_return;
    }
    _alertsAuthInFlight = false;
    // Rebuilds only if Alerts is still shown and the step has changed.
    if (_shownTab == PreferencesTab::alerts &&
        _builtNotificationStep != currentNotificationStep()) {
        rebuildPane(PreferencesTab::alerts);
    }
}

void SettingsDetail::submitSignIn(const QString& account, const QString& password,
                                  int regionIndex) {
    // Empty fields, or a sign-in that is already under way, are ignored.
    if (account.isEmpty() || password.isEmpty() || _account.busy) {
        return;
    }
    // Index 1 gives ous and 2 gives jp; any other value, out-of-range ones included, gives us.
    const DexcomRegion region = regionIndex == 1   ? DexcomRegion::ous
                                : regionIndex == 2 ? DexcomRegion::jp
                                                   : DexcomRegion::us;
    const AccountDraft draft{account, password, region};
    _account.draft = draft;
    _account.signInFailure.reset();
    _account.busy = true;
    // The pane is rebuilt first so it shows the busy state. runSignIn's task is not awaited here.
    rebuildPane(PreferencesTab::account);
    runSignIn(draft);
}

QCoro::Task<void> SettingsDetail::runSignIn(AccountDraft draft) {
    // Reads the account stored before this sign-in, so the failure text can compare it with the
    // one typed.
    const std::optional<QString> stored = _controller.account();
    QPointer<SettingsDetail> self(this);
    QString account = draft.account;
    QString password = draft.password;
    const DexcomRegion region = draft.region;
    auto signIn = _controller.signIn(std::move(account), std::move(password), region);
    const std::optional<DexcomError> failure = co_await std::move(signIn);
    if (!self) {
        co_return;
    }
    _account.busy = false;
    if (!failure) {
        _account.draft.reset();
    } else {
        // On failure the typed account and region are kept for another try, but the password is
        // cleared.
        draft.password.clear();
        _account.draft = draft;
        _account.signInFailure = signInFailureText(stored, draft.account, *failure);
    }
    rebuildPane(PreferencesTab::account);
}

void SettingsDetail::signOut() {
    _controller.signOut();
    _account.draft.reset();
    _account.signInFailure.reset();
    rebuildPane(PreferencesTab::account);
}

} // namespace dorvelle
