#include "GlucoseController.h"

#include "AlertEvaluation.h"
#include "GlucoseSnapshot.h"
#include "StatusTexts.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace dorvelle {

namespace {

// Bounds of one wait of the poll loop. A stored interval is used as it is, but 0 or a negative
// number must not turn the loop into a stream of requests, and an absurdly large one must not
// overflow the deadline.
constexpr qint64 shortestWaitSeconds = 5;
constexpr qint64 longestWaitSeconds = 7 * 24 * 3600;

DexcomError asDexcomError(std::exception_ptr thrown) {
    try {
        std::rethrow_exception(std::move(thrown));
    } catch (const DexcomError& error) {
        return error;
    } catch (const std::exception& error) {
        return DexcomError::network(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        return DexcomError::network(QStringLiteral("Unknown error"));
    }
}

// Where notifications go when the controller is given no notification center: nowhere. The
// permission reads as not asked, so the alert pass never fires and the memory stays as it is.
class NoNotificationCenter final : public NotificationCenter {
public:
    void setDelegate(const NotificationCenterDelegate*) override {}
    QCoro::Task<AuthorizationStatus> authorizationStatus() override {
        co_return AuthorizationStatus::notDetermined;
    }
    QCoro::Task<bool> requestAuthorization(AuthorizationOptions) override { co_return false; }
    QCoro::Task<PostOutcome> add(const NotificationRequest&) override {
        co_return PostOutcome::failed;
    }
};

constexpr qint64 shortestSnoozeMinutes = 1;
constexpr qint64 longestSnoozeMinutes = 1440;

} // namespace

GlucoseController::GlucoseController(std::shared_ptr<CredentialsStore> store,
                                     std::shared_ptr<PreferencesStore> defaults,
                                     ShareClientFactory makeClient,
                                     ControllerEnvironment environment, QObject* parent)
    : QObject(parent)
    , _state(GlucoseDisplayState::loading())
    , _store(std::move(store))
    , _defaults(std::move(defaults))
    , _makeClient(std::move(makeClient))
    , _awakeSince(environment.clock->now())
    , _clock(std::move(environment.clock))
    , _sleeper(std::move(environment.sleeper))
    , _timeZone(environment.timeZone ? std::move(environment.timeZone)
                                     // Qt notices a changed TZ variable or /etc/localtime
                                     // (replaced, as timedatectl does) on every call.
                                     : [] { return QTimeZone::systemTimeZone(); }) {
    const ControllerSettings settings = ControllerSettings::load(*_defaults);
    _unit = settings.unit;
    _lowThresholdMgdl = settings.lowThresholdMgdl;
    _highThresholdMgdl = settings.highThresholdMgdl;
    _pollIntervalSeconds = settings.pollIntervalSeconds;
    _menuBarColorMode = settings.menuBarColorMode;
    _dropdownAccent = settings.dropdownAccent;
    _menuBarFontSize = settings.menuBarFontSize;
    _showDelta = settings.showDelta;
    _showTrendArrow = settings.showTrendArrow;
    _showMiniGraph = settings.showMiniGraph;
    _graphHours = settings.graphHours;

    auto makeCenter = std::move(environment.makeNotificationCenter);
    if (!makeCenter) {
        makeCenter = [] { return std::make_shared<NoNotificationCenter>(); };
    }
    _scheduler = std::make_shared<NotificationScheduler>(std::move(makeCenter));
    _alertConfig = AlertConfig::load(*_defaults);
    // Data that does not decode counts as no memory; the next save overwrites it.
    _alertState = AlertState::load(*_defaults);
    _storedAlertState = _alertState;

    if (environment.wakeSource) {
        _wakeObserver = environment.wakeSource;
        connect(environment.wakeSource, &WakeSource::woke, this, &GlucoseController::onWake);
    }
    start();
}

GlucoseController::~GlucoseController() {
    // Ends the loop at its next check; its coroutine holds the controller only weakly.
    stopPolling();
}

void GlucoseController::start() {
    const CredentialsStore::LoadResult loaded = _store->loadReportingKeychain();
    _storedCredentialsUnreadable = loaded.keychainFailed;
    if (const auto& credentials = loaded.credentials) {
        setAccount(credentials->accountName);
        setRegion(credentials->region);
        setClient(
            _makeClient(credentials->region, credentials->accountName, credentials->password));
        setState(GlucoseDisplayState::loading());
    } else {
        setAccount(std::nullopt);
        setClient(nullptr);
        setState(GlucoseDisplayState::signedOut());
    }
    startPolling();
}

void GlucoseController::retryStoredCredentials() {
    if (!_storedCredentialsUnreadable || _client || _signInsUnderWay > 0) {
        return;
    }
    start();
}

void GlucoseController::startPolling() {
    if (!_client || _pollTask) {
        return;
    }
    _pollTask.emplace();
    // Detached: the task keeps its own frame alive and ends when its token is cancelled.
    pollLoop(_pollTask->token());
}

void GlucoseController::stopPolling() {
    if (_pollTask) {
        _pollTask->cancel();
        _pollTask.reset();
    }
}

QCoro::Task<void> GlucoseController::pollLoop(CancelToken token) {
    const QPointer<GlucoseController> self = this;
    // The sleeper must outlive a wait even when the controller goes away during it.
    const std::shared_ptr<Sleeper> sleeper = _sleeper;
    while (true) {
        if (token.isCancelled() || !self) {
            co_return;
        }
        const RefreshOutcome outcome = co_await self->refresh();
        if (token.isCancelled() || !self) {
            co_return;
        }
        const qint64 waitSeconds =
            outcome == RefreshOutcome::rateLimited
                ? rateLimitedWaitSeconds
                : std::clamp(self->_pollIntervalSeconds, shortestWaitSeconds, longestWaitSeconds);
        const MonotonicTime deadline = sleeper->monotonicNow() + std::chrono::seconds{waitSeconds};
        co_await sleeper->sleepUntil(deadline, token);
    }
}

QCoro::Task<RefreshOutcome> GlucoseController::refresh() {
    const QPointer<GlucoseController> self = this;
    const RefreshOutcome outcome = co_await refreshOnce();
    if (self) {
        Q_EMIT self->refreshFinished(outcome);
    }
    co_return outcome;
}

QCoro::Task<RefreshOutcome> GlucoseController::refreshOnce() {
    if (!_client) {
        co_return RefreshOutcome::normal;
    }
    // After every suspension: the controller may be gone, or the account switched.
    const QPointer<GlucoseController> self = this;
    const qint64 generation = _clientGeneration;

    if (_alertConfig.enabled) {
        co_await requestNotificationAuthorizationIfNeeded();
        if (!self || self->_clientGeneration != generation) {
            co_return RefreshOutcome::normal;
        }
        co_await self->refreshNotificationPermission();
        if (!self || self->_clientGeneration != generation) {
            co_return RefreshOutcome::normal;
        }
    }

    setLastRefreshAt(_clock->now());
    const std::shared_ptr<ShareClient> client = _client;
    QList<GlucoseReading> readings;
    std::exception_ptr thrown;
    try {
        readings = co_await client->latestReadings(historyMinutes, historyMaxCount);
    } catch (...) {
        thrown = std::current_exception();
    }
    if (!self || self->_clientGeneration != generation) {
        co_return RefreshOutcome::normal;
    }

    // The alert pass is named, not a temporary of the co_await (a GCC 12 fault destroys those
    // twice).
    const std::optional<GlucoseReading> noReading;
    if (thrown) {
        const DexcomError error = asDexcomError(thrown);
        setState(GlucoseDisplayState::error(error, _lastReading));
        co_await runAlertPass(noReading);
        co_return error.kind == DexcomError::Kind::rateLimited ? RefreshOutcome::rateLimited
                                                               : RefreshOutcome::normal;
    }

    // Newest first; readings with equal timestamps keep the service's order.
    std::stable_sort(
        readings.begin(), readings.end(),
        [](const GlucoseReading& a, const GlucoseReading& b) { return a.timestamp > b.timestamp; });
    if (readings.isEmpty()) {
        setState(GlucoseDisplayState::error(
            DexcomError::server(
                QStringLiteral("NoData"),
                QStringLiteral("No readings.  Check the sensor is active and Share is on.")),
            _lastReading));
        co_await runAlertPass(noReading);
        co_return RefreshOutcome::normal;
    }

    const std::optional<GlucoseReading> latest = readings.first();
    setLastReading(latest);
    setHistory(std::move(readings));
    setState(GlucoseDisplayState::loaded(*latest));
    saveSnapshot(*latest);
    co_await runAlertPass(latest);
    co_return RefreshOutcome::normal;
}

QCoro::Task<void> GlucoseController::refreshIfStale(double olderThanSeconds) {
    if (!_client) {
        co_return;
    }
    if (_lastRefreshAt && secondsBetween(*_lastRefreshAt, _clock->now()) < olderThanSeconds) {
        co_return;
    }
    co_await refresh();
}

void GlucoseController::onWake() {
    setAwakeSince(_clock->now());
    // The poll loop keeps its own schedule; this is one extra refresh.
    refresh();
}

QCoro::Task<std::optional<DexcomError>> GlucoseController::signIn(QString account, QString password,
                                                                  DexcomRegion region) {
    const QPointer<GlucoseController> self = this;
    const std::shared_ptr<ShareClient> candidate = _makeClient(region, account, password);
    if (!_client) {
        setState(GlucoseDisplayState::loading());
    }

    ++_signInsUnderWay;
    std::exception_ptr thrown;
    try {
        co_await candidate->authenticate(true);
    } catch (...) {
        thrown = std::current_exception();
    }
    if (self) {
        --self->_signInsUnderWay;
    }
    if (thrown) {
        const DexcomError error = asDexcomError(thrown);
        if (self && !self->_client) {
            self->setState(GlucoseDisplayState::error(error, self->_lastReading));
        }
        co_return error;
    }
    if (!self) {
        co_return std::nullopt;
    }

    // A keyring that refuses the password does not stop the switch: the account works for this
    // run and the caller is told.
    if (!_store->save(account, password, region)) {
        Q_EMIT credentialsNotSaved();
    }
    _storedCredentialsUnreadable = false;
    setAccount(account);
    setRegion(region);
    stopPolling();
    setClient(candidate);
    bumpClientGeneration();
    forgetAccountData();
    setState(GlucoseDisplayState::loading());
    startPolling();
    co_return std::nullopt;
}

void GlucoseController::signOut() {
    _storedCredentialsUnreadable = false;
    stopPolling();
    _store->clear();
    setClient(nullptr);
    bumpClientGeneration();
    setAccount(std::nullopt);
    setRegion(std::nullopt);
    forgetAccountData();
    setState(GlucoseDisplayState::signedOut());
}

void GlucoseController::forgetAccountData() {
    setLastReading(std::nullopt);
    setHistory({});
    // A new account starts with no alert memory: the old one's fired alerts and snooze must not
    // silence the new one's lows.
    // Posts still under way belong to the old account: their outcome changes nothing now.
    _alertPostsInFlight.clear();
    setAlertState(AlertState{});
    AlertState::removeFrom(*_defaults);
    _storedAlertState = AlertState{};
    Preferences::latestReading.remove(*_defaults);
}

void GlucoseController::saveSnapshot(const GlucoseReading& latest) {
    const QByteArray json = GlucoseSnapshot::from(latest).toJson();
    if (json.isEmpty()) {
        return;
    }
    // Polls repeat the same newest reading for minutes: skip rewriting identical bytes.
    if (Preferences::latestReading.read(*_defaults) == json) {
        return;
    }
    Preferences::latestReading.write(*_defaults, json);
}

// --- Alerts --------------------------------------------------------------------------------

QCoro::Task<void> GlucoseController::runAlertPass(const std::optional<GlucoseReading>& reading) {
    return runAlertPass(reading, _alertState);
}

// `from` is the memory the pass starts with. The arguments are read before the first wait only.
//
// Every alert the pass decides counts as fired at once, so that a pass running while its post
// is under way (a settings change, a wake-up) does not decide it again. Only what has arrived
// is stored. A post that fails is taken back out of the memory: the next pass decides that alert
// again, while the alerts of the same pass that did arrive stay fired. A post the server took
// but answered too late counts as arrived: a slow server still shows it, and posting it again on
// every poll would repeat it on screen.
QCoro::Task<void> GlucoseController::runAlertPass(const std::optional<GlucoseReading>& reading,
                                                  const AlertState& from) {
    const AlertEvaluation result =
        evaluateAlerts(reading, _alertConfig, from, _lastReading, _awakeSince, _history, _unit,
                       _alertsDeliverable, _clock->now(), _timeZone());
    QList<quint64> posts;
    for (const FiredAlert& fired : result.fired) {
        posts.append(++_alertPostsMade);
        _alertPostsInFlight.append({posts.constLast(), fired});
    }
    setAlertState(result.state);
    saveAlertState();
    if (result.notifications.isEmpty()) {
        co_return;
    }

    const QPointer<GlucoseController> self = this;
    const std::shared_ptr<NotificationScheduler> scheduler = _scheduler;
    for (qsizetype i = 0; i < result.notifications.size(); ++i) {
        // Every copy is tried even after one failed, and after the controller went away: each
        // is an alert of its own.
        const PostOutcome outcome =
            co_await scheduler->deliver(result.notifications[i], result.config);
        if (self) {
            self->finishAlertPost(posts[i], outcome);
        }
    }
}

void GlucoseController::finishAlertPost(quint64 post, PostOutcome outcome) {
    const auto it =
        std::find_if(_alertPostsInFlight.begin(), _alertPostsInFlight.end(),
                     [post](const AlertPostInFlight& inFlight) { return inFlight.id == post; });
    // Gone when the account changed meanwhile: its memory must not come back.
    if (it == _alertPostsInFlight.end()) {
        return;
    }
    const FiredAlert alert = it->alert;
    _alertPostsInFlight.erase(it);
    if (outcome == PostOutcome::failed) {
        // Recording an alert the user never saw would silence it until the re-alert interval.
        setAlertState(withoutFiredAlert(_alertState, alert));
    }
    saveAlertState();
}

// Stores the memory without the alerts still in flight, so that a restart before they arrive
// decides them again. Written only when that differs from what is stored.
void GlucoseController::saveAlertState() {
    AlertState arrived = _alertState;
    // Newest first: a later alert's mark may have replaced an earlier one's.
    for (auto it = _alertPostsInFlight.crbegin(); it != _alertPostsInFlight.crend(); ++it) {
        arrived = withoutFiredAlert(std::move(arrived), it->alert);
    }
    if (arrived != _storedAlertState) {
        arrived.save(*_defaults);
        _storedAlertState = std::move(arrived);
    }
}

void GlucoseController::reevaluateAlerts() {
    if (!_alertConfig.enabled || !_alertsDeliverable) {
        return;
    }
    // The passes run on by themselves while their posts are under way.
    if (_state.kind() == GlucoseDisplayState::Kind::loaded && _state.shownReading()) {
        // Judged again under the new settings, as if it had just arrived.
        AlertState from = _alertState;
        from.lastEvaluatedReadingTimestamp.reset();
        const std::optional<GlucoseReading> shown = _state.shownReading();
        runAlertPass(shown, from);
    } else if (_lastReading) {
        const std::optional<GlucoseReading> noReading;
        runAlertPass(noReading);
    }
}

void GlucoseController::setAlertConfig(const AlertConfig& config) {
    if (_alertConfig == config) {
        return;
    }
    _alertConfig = config;
    _alertConfig.save(*_defaults);
    Q_EMIT alertConfigChanged();
    reevaluateAlerts();
}

QCoro::Task<void> GlucoseController::setAlertsEnabled(bool enabled) {
    const QPointer<GlucoseController> self = this;
    if (_alertConfig.enabled != enabled) {
        _alertConfig.enabled = enabled;
        _alertConfig.save(*_defaults);
        Q_EMIT alertConfigChanged();
    }
    if (enabled) {
        co_await askForNotificationAuthorization();
        if (!self) {
            co_return;
        }
    }
    co_await self->refreshNotificationPermission();
    // Read again after the waits: the switch may have been turned off meanwhile.
    if (self && enabled) {
        self->reevaluateAlerts();
    }
}

void GlucoseController::snooze(qint64 minutes) {
    if (!_alertConfig.enabled) {
        return;
    }
    const qint64 clamped = std::clamp(minutes, shortestSnoozeMinutes, longestSnoozeMinutes);
    AlertState next = _alertState;
    next.snoozedUntil = addSeconds(_clock->now(), static_cast<double>(clamped) * 60);
    setAlertState(std::move(next));
    saveAlertState();
}

void GlucoseController::endSnooze() {
    if (!_alertState.snoozedUntil) {
        return;
    }
    AlertState next = _alertState;
    next.snoozedUntil.reset();
    setAlertState(std::move(next));
    saveAlertState();
    reevaluateAlerts();
}

std::optional<Instant> GlucoseController::activeSnoozeUntil() const {
    if (_alertState.snoozedUntil && *_alertState.snoozedUntil > _clock->now()) {
        return _alertState.snoozedUntil;
    }
    return std::nullopt;
}

QCoro::Task<void> GlucoseController::requestNotificationAuthorizationIfNeeded() {
    if (_hasRequestedNotificationAuthorization) {
        co_return;
    }
    _hasRequestedNotificationAuthorization = true;
    co_await askForNotificationAuthorization();
}

QCoro::Task<void> GlucoseController::requestNotificationAuthorization() {
    const QPointer<GlucoseController> self = this;
    co_await askForNotificationAuthorization();
    if (self) {
        co_await self->refreshNotificationPermission();
    }
}

QCoro::Task<void> GlucoseController::askForNotificationAuthorization() {
    const QPointer<GlucoseController> self = this;
    const std::shared_ptr<NotificationScheduler> scheduler = _scheduler;
    ++_notificationRequestsRunning;
    setNotificationRequestStartedAt(_clock->now());
    // Never throws; a refusal or failure is read back through the permission status.
    co_await scheduler->requestAuthorization();
    if (!self) {
        co_return;
    }
    if (--_notificationRequestsRunning == 0) {
        setNotificationRequestStartedAt(std::nullopt);
    }
}

QCoro::Task<void> GlucoseController::refreshNotificationPermission() {
    const QPointer<GlucoseController> self = this;
    const std::shared_ptr<NotificationScheduler> scheduler = _scheduler;
    AuthorizationStatus status = AuthorizationStatus::notDetermined;
    try {
        status = co_await scheduler->authorizationStatus();
    } catch (...) {
        // A center that cannot say counts as one that cannot show anything yet.
        status = AuthorizationStatus::notDetermined;
    }
    if (!self) {
        co_return;
    }
    const NotificationPermissionState mapped = notificationPermissionState(status);
    setAlertsDeliverable(mapped.alertsDeliverable);
    setNotificationPermission(mapped.permission);
}

QCoro::Task<void> GlucoseController::sendSampleAlert(AlertSample sample) {
    const QPointer<GlucoseController> self = this;
    co_await askForNotificationAuthorization();
    if (!self) {
        co_return;
    }
    co_await self->refreshNotificationPermission();
    if (!self || !self->_alertsDeliverable) {
        co_return;
    }
    const AlertConfig config = self->_alertConfig.normalized();
    const AlertNotificationCopy copy =
        sampleAlertCopy(sample, config, self->_unit, self->_clock->now());
    const std::shared_ptr<NotificationScheduler> scheduler = self->_scheduler;
    // A test notification leaves no memory behind, so there is nothing to undo when it fails.
    co_await scheduler->deliver(copy, config);
}

// --- Readout -------------------------------------------------------------------------------

std::optional<QString> GlucoseController::deltaText(Instant now) const {
    return dorvelle::deltaText(_showDelta, _history, _unit, now);
}

QString GlucoseController::menuBarTitle(Instant now) const {
    return dorvelle::menuBarTitle(_state, _unit, now, deltaText(now), _showTrendArrow);
}

QString GlucoseController::statusToolTip(Instant now) const {
    return dorvelle::statusToolTip(_state, _unit, now);
}

std::optional<GlucoseRangeStatus> GlucoseController::currentStatus() const {
    return dorvelle::currentStatus(_state, range());
}

std::optional<TimeInRangeStats> GlucoseController::timeInRangeStats(Instant now) const {
    return TimeInRangeStats::compute(_history, range(), now);
}

std::optional<Sparkline::Layout> GlucoseController::miniGraphLayout() const {
    if (!_showMiniGraph) {
        return std::nullopt;
    }
    return Sparkline::layout(Sparkline::window(_history, menuBarGraphHours), _lowThresholdMgdl,
                             _highThresholdMgdl, 10);
}

// --- Setters -------------------------------------------------------------------------------

void GlucoseController::setUnit(GlucoseUnit unit) {
    if (_unit == unit) {
        return;
    }
    _unit = unit;
    Preferences::unit.write(*_defaults, unit);
    Q_EMIT unitChanged();
}

void GlucoseController::setLowThresholdMgdl(qint64 mgdl) {
    if (_lowThresholdMgdl == mgdl) {
        return;
    }
    _lowThresholdMgdl = mgdl;
    Preferences::lowThresholdMgdl.write(*_defaults, mgdl);
    Q_EMIT lowThresholdMgdlChanged();
}

void GlucoseController::setHighThresholdMgdl(qint64 mgdl) {
    if (_highThresholdMgdl == mgdl) {
        return;
    }
    _highThresholdMgdl = mgdl;
    Preferences::highThresholdMgdl.write(*_defaults, mgdl);
    Q_EMIT highThresholdMgdlChanged();
}

void GlucoseController::setPollIntervalSeconds(qint64 seconds) {
    if (_pollIntervalSeconds == seconds) {
        return;
    }
    _pollIntervalSeconds = seconds;
    Preferences::pollIntervalSeconds.write(*_defaults, seconds);
    Q_EMIT pollIntervalSecondsChanged();
    stopPolling();
    startPolling();
}

void GlucoseController::setMenuBarColorMode(MenuBarColorMode mode) {
    if (_menuBarColorMode == mode) {
        return;
    }
    _menuBarColorMode = mode;
    Preferences::menuBarColorMode.write(*_defaults, mode);
    Q_EMIT menuBarColorModeChanged();
}

void GlucoseController::setDropdownAccent(DropdownAccent accent) {
    if (_dropdownAccent == accent) {
        return;
    }
    _dropdownAccent = accent;
    Preferences::dropdownAccent.write(*_defaults, accent);
    Q_EMIT dropdownAccentChanged();
}

void GlucoseController::setMenuBarFontSize(double points) {
    if (_menuBarFontSize == points) {
        return;
    }
    _menuBarFontSize = points;
    Preferences::menuBarFontSize.write(*_defaults, points);
    Q_EMIT menuBarFontSizeChanged();
}

void GlucoseController::setShowDelta(bool show) {
    if (_showDelta == show) {
        return;
    }
    _showDelta = show;
    Preferences::showDelta.write(*_defaults, show);
    Q_EMIT showDeltaChanged();
}

void GlucoseController::setShowTrendArrow(bool show) {
    if (_showTrendArrow == show) {
        return;
    }
    _showTrendArrow = show;
    Preferences::showTrendArrow.write(*_defaults, show);
    Q_EMIT showTrendArrowChanged();
}

void GlucoseController::setShowMiniGraph(bool show) {
    if (_showMiniGraph == show) {
        return;
    }
    _showMiniGraph = show;
    Preferences::showMiniGraph.write(*_defaults, show);
    Q_EMIT showMiniGraphChanged();
}

void GlucoseController::setGraphHours(qint64 hours) {
    if (_graphHours == hours) {
        return;
    }
    _graphHours = hours;
    Preferences::graphHours.write(*_defaults, hours);
    Q_EMIT graphHoursChanged();
    if (_client) {
        refresh();
    }
}

// --- Internal state ------------------------------------------------------------------------

void GlucoseController::setState(GlucoseDisplayState state) {
    if (_state == state) {
        return;
    }
    _state = std::move(state);
    Q_EMIT stateChanged();
}

void GlucoseController::setHistory(QList<GlucoseReading> history) {
    if (_history == history) {
        return;
    }
    _history = std::move(history);
    Q_EMIT historyChanged();
}

void GlucoseController::setAccount(std::optional<QString> account) {
    if (_account == account) {
        return;
    }
    _account = std::move(account);
    Q_EMIT accountChanged();
}

void GlucoseController::setRegion(std::optional<DexcomRegion> region) {
    if (_region == region) {
        return;
    }
    _region = region;
    Q_EMIT regionChanged();
}

void GlucoseController::setClient(std::shared_ptr<ShareClient> client) {
    _client = std::move(client);
}

void GlucoseController::bumpClientGeneration() {
    // Results of a replaced or dropped client must never be applied.
    ++_clientGeneration;
    Q_EMIT clientGenerationChanged();
}

void GlucoseController::setLastReading(std::optional<GlucoseReading> reading) {
    if (_lastReading == reading) {
        return;
    }
    _lastReading = reading;
    Q_EMIT lastReadingChanged();
}

void GlucoseController::setLastRefreshAt(std::optional<Instant> at) {
    if (_lastRefreshAt == at) {
        return;
    }
    _lastRefreshAt = at;
    Q_EMIT lastRefreshAtChanged();
}

void GlucoseController::setAwakeSince(Instant at) {
    if (_awakeSince == at) {
        return;
    }
    _awakeSince = at;
    Q_EMIT awakeSinceChanged();
}

void GlucoseController::setNotificationPermission(
    std::optional<NotificationPermission> permission) {
    if (_notificationPermission == permission) {
        return;
    }
    _notificationPermission = permission;
    Q_EMIT notificationPermissionChanged();
}

void GlucoseController::setNotificationRequestStartedAt(std::optional<Instant> at) {
    if (_notificationRequestStartedAt == at) {
        return;
    }
    _notificationRequestStartedAt = at;
    Q_EMIT notificationRequestStartedAtChanged();
}

void GlucoseController::setAlertsDeliverable(bool deliverable) {
    if (_alertsDeliverable == deliverable) {
        return;
    }
    _alertsDeliverable = deliverable;
    Q_EMIT alertsDeliverableChanged();
}

void GlucoseController::setAlertState(AlertState state) {
    if (_alertState == state) {
        return;
    }
    _alertState = std::move(state);
    Q_EMIT alertStateChanged();
}

} // namespace dorvelle
