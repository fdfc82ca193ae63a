#pragma once

#include "AlertConfig.h"
#include "AlertEvaluation.h"
#include "AlertNotificationCopy.h"
#include "AlertState.h"
#include "CancelToken.h"
#include "Clock.h"
#include "CredentialsStore.h"
#include "DexcomError.h"
#include "DexcomRegion.h"
#include "GlucoseDisplayState.h"
#include "GlucoseRange.h"
#include "GlucoseReading.h"
#include "GlucoseUnit.h"
#include "NotificationScheduler.h"
#include "PermissionGuidance.h"
#include "Preferences.h"
#include "PreferencesStore.h"
#include "ShareClient.h"
#include "Sleeper.h"
#include "Sparkline.h"
#include "TimeInRangeStats.h"
#include "WakeSource.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <memory>
#include <optional>

namespace dorvelle {

// Result of one refresh: the next poll waits 600 s after a rate-limited answer.
enum class RefreshOutcome { normal, rateLimited };

// What the controller reads time and wake-ups from, and where its alerts go. Tests pass fakes;
// the application passes the system clock, the boot-time sleeper, the logind wake source and
// the desktop's notification center.
struct ControllerEnvironment {
    std::shared_ptr<const Clock> clock;
    std::shared_ptr<Sleeper> sleeper;
    // Not owned; may be null (no wake notices). Must outlive the controller or be its child.
    WakeSource* wakeSource = nullptr;
    // Makes the notification center on first use. Without one no notification can be shown:
    // the permission reads as not asked and the alert pass never fires.
    NotificationScheduler::CenterFactory makeNotificationCenter;
    // The zone quiet hours are minutes of the day in, asked on every alert pass: the system's
    // zone may change while the app runs. Null: the system's zone.
    std::function<QTimeZone()> timeZone = {};
};

// The application state: owns the Share client of the signed-in account, runs the polling
// loop, keeps the history and the settings, and publishes what the views show. Lives on the
// main thread. Every property notifies only when its value really changed; every persisted
// setting is written by its setter, only on change.
class GlucoseController : public QObject {
    Q_OBJECT
    Q_PROPERTY(dorvelle::GlucoseDisplayState state READ state NOTIFY stateChanged)
    Q_PROPERTY(dorvelle::GlucoseUnit unit READ unit WRITE setUnit NOTIFY unitChanged)
    Q_PROPERTY(qint64 lowThresholdMgdl READ lowThresholdMgdl WRITE setLowThresholdMgdl NOTIFY
                   lowThresholdMgdlChanged)
    Q_PROPERTY(qint64 highThresholdMgdl READ highThresholdMgdl WRITE setHighThresholdMgdl NOTIFY
                   highThresholdMgdlChanged)
    Q_PROPERTY(qint64 pollIntervalSeconds READ pollIntervalSeconds WRITE setPollIntervalSeconds
                   NOTIFY pollIntervalSecondsChanged)
    Q_PROPERTY(dorvelle::MenuBarColorMode menuBarColorMode READ menuBarColorMode WRITE
                   setMenuBarColorMode NOTIFY menuBarColorModeChanged)
    Q_PROPERTY(dorvelle::DropdownAccent dropdownAccent READ dropdownAccent WRITE setDropdownAccent
                   NOTIFY dropdownAccentChanged)
    Q_PROPERTY(double menuBarFontSize READ menuBarFontSize WRITE setMenuBarFontSize NOTIFY
                   menuBarFontSizeChanged)
    Q_PROPERTY(bool showDelta READ showDelta WRITE setShowDelta NOTIFY showDeltaChanged)
    Q_PROPERTY(bool showTrendArrow READ showTrendArrow WRITE setShowTrendArrow NOTIFY
                   showTrendArrowChanged)
    Q_PROPERTY(
        bool showMiniGraph READ showMiniGraph WRITE setShowMiniGraph NOTIFY showMiniGraphChanged)
    Q_PROPERTY(QList<dorvelle::GlucoseReading> history READ history NOTIFY historyChanged)
    Q_PROPERTY(qint64 graphHours READ graphHours WRITE setGraphHours NOTIFY graphHoursChanged)
    Q_PROPERTY(std::optional<QString> account READ account NOTIFY accountChanged)
    Q_PROPERTY(std::optional<dorvelle::DexcomRegion> region READ region NOTIFY regionChanged)
    Q_PROPERTY(qint64 clientGeneration READ clientGeneration NOTIFY clientGenerationChanged)
    Q_PROPERTY(std::optional<dorvelle::GlucoseReading> lastReading READ lastReading NOTIFY
                   lastReadingChanged)
    Q_PROPERTY(std::optional<dorvelle::Instant> lastRefreshAt READ lastRefreshAt NOTIFY
                   lastRefreshAtChanged)
    Q_PROPERTY(dorvelle::Instant awakeSince READ awakeSince NOTIFY awakeSinceChanged)
    Q_PROPERTY(std::optional<dorvelle::NotificationPermission> notificationPermission READ
                   notificationPermission NOTIFY notificationPermissionChanged)
    Q_PROPERTY(std::optional<dorvelle::Instant> notificationRequestStartedAt READ
                   notificationRequestStartedAt NOTIFY notificationRequestStartedAtChanged)
    Q_PROPERTY(bool alertsDeliverable READ alertsDeliverable NOTIFY alertsDeliverableChanged)
    Q_PROPERTY(dorvelle::AlertState alertState READ alertState NOTIFY alertStateChanged)
    Q_PROPERTY(dorvelle::AlertConfig alertConfig READ alertConfig WRITE setAlertConfig NOTIFY
                   alertConfigChanged)
    Q_PROPERTY(std::optional<dorvelle::Instant> activeSnoozeUntil READ activeSnoozeUntil NOTIFY
                   alertStateChanged)

public:
    // Loads every setting and the stored credentials, listens for wake-ups and, with
    // credentials, starts polling at once.
    GlucoseController(std::shared_ptr<CredentialsStore> store,
                      std::shared_ptr<PreferencesStore> defaults, ShareClientFactory makeClient,
                      ControllerEnvironment environment, QObject* parent = nullptr);
    ~GlucoseController() override;

    GlucoseController(const GlucoseController&) = delete;
    GlucoseController& operator=(const GlucoseController&) = delete;

    // Minutes and count of history asked for on every fetch.
    static constexpr int historyMinutes = 1440;
    static constexpr int historyMaxCount = 288;
    // Wait after a rate-limited answer.
    static constexpr qint64 rateLimitedWaitSeconds = 600;
    // Hours of history in the readout's mini graph.
    static constexpr qint64 menuBarGraphHours = 1;

    // Observable state.
    const GlucoseDisplayState& state() const { return _state; }
    GlucoseUnit unit() const { return _unit; }
    qint64 lowThresholdMgdl() const { return _lowThresholdMgdl; }
    qint64 highThresholdMgdl() const { return _highThresholdMgdl; }
    qint64 pollIntervalSeconds() const { return _pollIntervalSeconds; }
    MenuBarColorMode menuBarColorMode() const { return _menuBarColorMode; }
    DropdownAccent dropdownAccent() const { return _dropdownAccent; }
    double menuBarFontSize() const { return _menuBarFontSize; }
    bool showDelta() const { return _showDelta; }
    bool showTrendArrow() const { return _showTrendArrow; }
    bool showMiniGraph() const { return _showMiniGraph; }
    const QList<GlucoseReading>& history() const { return _history; }
    qint64 graphHours() const { return _graphHours; }
    const std::optional<QString>& account() const { return _account; }
    std::optional<DexcomRegion> region() const { return _region; }
    qint64 clientGeneration() const { return _clientGeneration; }
    const std::optional<GlucoseReading>& lastReading() const { return _lastReading; }
    std::optional<Instant> lastRefreshAt() const { return _lastRefreshAt; }
    Instant awakeSince() const { return _awakeSince; }

    // Alerts.
    std::optional<NotificationPermission> notificationPermission() const {
        return _notificationPermission;
    }
    // Set while a notification permission request is outstanding.
    std::optional<Instant> notificationRequestStartedAt() const {
        return _notificationRequestStartedAt;
    }
    bool alertsDeliverable() const { return _alertsDeliverable; }
    const AlertState& alertState() const { return _alertState; }
    const AlertConfig& alertConfig() const { return _alertConfig; }
    // The automatic permission request of a refresh has been made in this run.
    bool hasRequestedNotificationAuthorization() const {
        return _hasRequestedNotificationAuthorization;
    }
    NotificationScheduler& scheduler() const { return *_scheduler; }
    // The boolean preference the alerts settings set once the Focus tip has been shown.
    static const QString& focusTipShownKey() { return alertsFocusTipShownKey; }

    bool hasClient() const { return _client != nullptr; }
    // Signed out only because the keychain could not give the stored account's password
    // (locked, or its service not running yet): trying again may sign in.
    bool storedCredentialsUnreadable() const { return _storedCredentialsUnreadable; }
    bool isPolling() const { return _pollTask.has_value(); }
    GlucoseRange range() const { return {_lowThresholdMgdl, _highThresholdMgdl}; }
    Instant now() const { return _clock->now(); }
    PreferencesStore& defaults() const { return *_defaults; }

    // Settings; each writes its preference when the value changes.
    void setUnit(GlucoseUnit unit);
    void setLowThresholdMgdl(qint64 mgdl);
    void setHighThresholdMgdl(qint64 mgdl);
    // A new value restarts the polling loop, which refreshes at once.
    void setPollIntervalSeconds(qint64 seconds);
    void setMenuBarColorMode(MenuBarColorMode mode);
    void setDropdownAccent(DropdownAccent accent);
    void setMenuBarFontSize(double points);
    void setShowDelta(bool show);
    void setShowTrendArrow(bool show);
    void setShowMiniGraph(bool show);
    // A new value refreshes once while signed in.
    void setGraphHours(qint64 hours);

    // Readout texts and values, at the controller's clock or at a given time.
    QString menuBarTitle() const { return menuBarTitle(now()); }
    QString menuBarTitle(Instant now) const;
    std::optional<QString> deltaText() const { return deltaText(now()); }
    std::optional<QString> deltaText(Instant now) const;
    QString statusToolTip() const { return statusToolTip(now()); }
    QString statusToolTip(Instant now) const;
    std::optional<GlucoseRangeStatus> currentStatus() const;
    std::optional<TimeInRangeStats> timeInRangeStats() const { return timeInRangeStats(now()); }
    std::optional<TimeInRangeStats> timeInRangeStats(Instant now) const;
    std::optional<Sparkline::Layout> miniGraphLayout() const;

    void startPolling();
    // While storedCredentialsUnreadable(): reads the stored credentials again and, when they
    // load now, switches to them and starts polling. Does nothing otherwise, nor while a
    // sign-in is under way (the account being signed in to replaces the stored one).
    void retryStoredCredentials();
    QCoro::Task<RefreshOutcome> refresh();
    QCoro::Task<void> refreshIfStale(double olderThanSeconds);
    // Tries the credentials with a fresh client and switches to them only when they work.
    // Absent on success.
    QCoro::Task<std::optional<DexcomError>> signIn(QString account, QString password,
                                                   DexcomRegion region);
    void signOut();

    // Stores and saves an edited alert configuration and judges the current reading again
    // under it. Threshold and optional-alert values are kept as given; the alert pass uses
    // their normalised form.
    void setAlertConfig(const AlertConfig& config);
    // Saves the switch; switching on asks for notification permission every time, then reads
    // the permission back and judges the current reading.
    QCoro::Task<void> setAlertsEnabled(bool enabled);
    // After a settings change: the current reading is judged again (or, without one, signal
    // lost, rate and predicted low are checked). Only while alerts are on and deliverable.
    void reevaluateAlerts();
    // Silences every alert for 1 to 1440 minutes (clamped). Only while alerts are on.
    void snooze(qint64 minutes);
    // Ends a snooze and judges the current reading at once.
    void endSnooze();
    // When the snooze ends, while it has not ended yet.
    std::optional<Instant> activeSnoozeUntil() const;

    // The automatic request made by the first refresh with alerts on; at most once per run.
    QCoro::Task<void> requestNotificationAuthorizationIfNeeded();
    // Asks for permission regardless of earlier requests ("Allow Notifications"), then reads the
    // permission back.
    QCoro::Task<void> requestNotificationAuthorization();
    // Reads the permission from the notification center into notificationPermission and
    // alertsDeliverable.
    QCoro::Task<void> refreshNotificationPermission();

    // The test notifications of the alerts settings: ask for permission, then post a sample
    // built like a real alert when notifications can be shown. The alert memory is untouched.
    QCoro::Task<void> sendSampleAlert(AlertSample sample);
    QCoro::Task<void> sendTestNotification() { return sendSampleAlert(AlertSample::threshold); }
    QCoro::Task<void> sendTestSignalLostNotification() {
        return sendSampleAlert(AlertSample::signalLost);
    }
    QCoro::Task<void> sendTestRateOfChangeNotification() {
        return sendSampleAlert(AlertSample::rateOfChange);
    }
    QCoro::Task<void> sendTestPredictedLowNotification() {
        return sendSampleAlert(AlertSample::predictedLow);
    }

Q_SIGNALS:
    void stateChanged();
    void unitChanged();
    void lowThresholdMgdlChanged();
    void highThresholdMgdlChanged();
    void pollIntervalSecondsChanged();
    void menuBarColorModeChanged();
    void dropdownAccentChanged();
    void menuBarFontSizeChanged();
    void showDeltaChanged();
    void showTrendArrowChanged();
    void showMiniGraphChanged();
    void historyChanged();
    void graphHoursChanged();
    void accountChanged();
    void regionChanged();
    void clientGenerationChanged();
    void lastReadingChanged();
    void lastRefreshAtChanged();
    void awakeSinceChanged();
    void notificationPermissionChanged();
    void notificationRequestStartedAtChanged();
    void alertsDeliverableChanged();
    void alertStateChanged();
    void alertConfigChanged();
    // A sign-in succeeded but the keyring did not keep the password: it works for this run only.
    void credentialsNotSaved();
    // A refresh finished (applied or dropped); for line-oriented front ends.
    void refreshFinished(dorvelle::RefreshOutcome outcome);

private:
    void start();
    void stopPolling();
    QCoro::Task<void> pollLoop(CancelToken token);
    QCoro::Task<RefreshOutcome> refreshOnce();
    void onWake();
    void saveSnapshot(const GlucoseReading& latest);
    void forgetAccountData();
    QCoro::Task<void> askForNotificationAuthorization();
    QCoro::Task<void> runAlertPass(const std::optional<GlucoseReading>& reading);
    QCoro::Task<void> runAlertPass(const std::optional<GlucoseReading>& reading,
                                   const AlertState& from);
    void finishAlertPost(quint64 post, PostOutcome outcome);
    void saveAlertState();

    void setState(GlucoseDisplayState state);
    void setHistory(QList<GlucoseReading> history);
    void setAccount(std::optional<QString> account);
    void setRegion(std::optional<DexcomRegion> region);
    void setClient(std::shared_ptr<ShareClient> client);
    void bumpClientGeneration();
    void setLastReading(std::optional<GlucoseReading> reading);
    void setLastRefreshAt(std::optional<Instant> at);
    void setAwakeSince(Instant at);
    void setNotificationPermission(std::optional<NotificationPermission> permission);
    void setNotificationRequestStartedAt(std::optional<Instant> at);
    void setAlertsDeliverable(bool deliverable);
    void setAlertState(AlertState state);

    GlucoseDisplayState _state;
    GlucoseUnit _unit;
    qint64 _lowThresholdMgdl;
    qint64 _highThresholdMgdl;
    qint64 _pollIntervalSeconds;
    MenuBarColorMode _menuBarColorMode;
    DropdownAccent _dropdownAccent;
    double _menuBarFontSize;
    bool _showDelta;
    bool _showTrendArrow;
    bool _showMiniGraph;
    QList<GlucoseReading> _history;
    qint64 _graphHours;
    std::optional<NotificationPermission> _notificationPermission;
    std::optional<Instant> _notificationRequestStartedAt;
    // Permission requests still running; the start time is cleared when the last one ends.
    int _notificationRequestsRunning = 0;
    bool _alertsDeliverable = false;
    // Every alert decided counts as fired here at once, also while its post is under way.
    AlertState _alertState;
    // Alerts whose post is under way, oldest first. The stored memory leaves them out.
    struct AlertPostInFlight {
        quint64 id = 0;
        FiredAlert alert;
    };
    QList<AlertPostInFlight> _alertPostsInFlight;
    quint64 _alertPostsMade = 0;
    // The memory as last written under its key (or read from it at start).
    AlertState _storedAlertState;
    // Shared so that a permission request or status read in flight keeps it (and its center)
    // alive when the controller goes away meanwhile.
    std::shared_ptr<NotificationScheduler> _scheduler;
    AlertConfig _alertConfig;
    std::optional<QString> _account;
    std::optional<DexcomRegion> _region;
    std::shared_ptr<CredentialsStore> _store;
    bool _storedCredentialsUnreadable = false;
    int _signInsUnderWay = 0;
    std::shared_ptr<PreferencesStore> _defaults;
    std::shared_ptr<ShareClient> _client;
    ShareClientFactory _makeClient;
    qint64 _clientGeneration = 0;
    // The running poll loop, stopped through its token.
    std::optional<CancelSource> _pollTask;
    std::optional<GlucoseReading> _lastReading;
    std::optional<Instant> _lastRefreshAt;
    Instant _awakeSince;
    QPointer<WakeSource> _wakeObserver;
    bool _hasRequestedNotificationAuthorization = false;

    std::shared_ptr<const Clock> _clock;
    std::shared_ptr<Sleeper> _sleeper;
    std::function<QTimeZone()> _timeZone;
};

} // namespace dorvelle
