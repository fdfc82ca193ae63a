#pragma once

#include "CancelToken.h"
#include "Clock.h"
#include "CredentialsStore.h"
#include "DexcomError.h"
#include "DexcomRegion.h"
#include "GlucoseDisplayState.h"
#include "GlucoseRange.h"
#include "GlucoseReading.h"
#include "GlucoseUnit.h"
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

#include <functional>
#include <memory>
#include <optional>

namespace dorvelle {

// Result of one refresh: the next poll waits 600 s after a rate-limited answer.
enum class RefreshOutcome { normal, rateLimited };

class GlucoseController;

// The two places in refresh() where the alert pass attaches, and the reset of the alert memory
// on sign-in and sign-out. Any of them may be left empty.
struct ControllerAlertHooks {
    // Before the fetch; may suspend. The refresh ends without fetching when the client
    // generation changed meanwhile.
    std::function<QCoro::Task<void>(GlucoseController&)> beforeFetch;
    // After a result or failure has been applied: the newest reading, or none after an empty
    // answer or a failure.
    std::function<void(GlucoseController&, const std::optional<GlucoseReading>&)> afterRefresh;
    // Sign-in and sign-out start the alert memory afresh.
    std::function<void(GlucoseController&)> resetAlertMemory;
};

// What the controller reads time and wake-ups from. Tests pass fakes; the application passes
// the system clock, the boot-time sleeper and the logind wake source.
struct ControllerEnvironment {
    std::shared_ptr<const Clock> clock;
    std::shared_ptr<Sleeper> sleeper;
    // Not owned; may be null (no wake notices). Must outlive the controller or be its child.
    WakeSource* wakeSource = nullptr;
    ControllerAlertHooks alertHooks;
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

    bool hasClient() const { return _client != nullptr; }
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
    QCoro::Task<RefreshOutcome> refresh();
    QCoro::Task<void> refreshIfStale(double olderThanSeconds);
    // Tries the credentials with a fresh client and switches to them only when they work.
    // Absent on success.
    QCoro::Task<std::optional<DexcomError>> signIn(QString account, QString password,
                                                   DexcomRegion region);
    void signOut();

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

    void setState(GlucoseDisplayState state);
    void setHistory(QList<GlucoseReading> history);
    void setAccount(std::optional<QString> account);
    void setRegion(std::optional<DexcomRegion> region);
    void setClient(std::shared_ptr<ShareClient> client);
    void bumpClientGeneration();
    void setLastReading(std::optional<GlucoseReading> reading);
    void setLastRefreshAt(std::optional<Instant> at);
    void setAwakeSince(Instant at);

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
    std::optional<QString> _account;
    std::optional<DexcomRegion> _region;
    std::shared_ptr<CredentialsStore> _store;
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

    std::shared_ptr<const Clock> _clock;
    std::shared_ptr<Sleeper> _sleeper;
    ControllerAlertHooks _alertHooks;
};

} // namespace dorvelle
