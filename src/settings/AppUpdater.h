#pragma once

#include "Appcast.h"
#include "Clock.h"
#include "HttpTransport.h"
#include "Preferences.h"

#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <optional>

namespace dorvelle {

class PreferencesStore;

// What the About pane shows of the updater.
struct UpdaterSnapshot {
    bool automaticallyChecks = false;
    bool operator==(const UpdaterSnapshot&) const = default;
};

// The outcome of one look at the update feed.
struct UpdateCheckResult {
    enum class Kind { upToDate, available, failed };
    Kind kind = Kind::failed;
    // available: the newest release.
    AppcastItem release;
    // failed: why, in a few words.
    QString reason;
    bool operator==(const UpdateCheckResult&) const = default;
};

// The message a check ends with: a title, a sentence, and for a new version the button that
// opens its download page.
struct UpdateCheckMessage {
    QString title;
    QString text;
    QString buttonTitle; // empty: no button
    bool operator==(const UpdateCheckMessage&) const = default;
};
UpdateCheckMessage updateCheckMessage(const UpdateCheckResult& result,
                                      const QString& currentVersion);

// Which release of a parsed feed is newer than currentVersion, if any.
UpdateCheckResult judgeAppcast(const QByteArray& document, const QString& currentVersion);

// Looks for a newer version of Dorvelle in the update feed (an RSS appcast) and says so. It
// never downloads or installs anything: packages are installed by the package manager, so the
// check only tells the user where the new version is.
//
// With automatic checks on, the feed is read at most once a day: at start when the last check
// is a day old, then whenever a day has passed (tested hourly). The switch and the time of the
// last check are kept in the preferences.
class AppUpdater : public QObject {
    Q_OBJECT
public:
    static constexpr double checkIntervalSeconds = 24 * 60 * 60;
    static constexpr std::chrono::hours duePollInterval{1};

    AppUpdater(std::shared_ptr<HttpTransport> transport, std::shared_ptr<PreferencesStore> store,
               std::shared_ptr<const Clock> clock, QString currentVersion,
               QObject* parent = nullptr);

    // The feed: DORVELLE_UPDATE_FEED when set to a valid address, else ours.
    static QUrl feedUrl();
    static QUrl defaultFeedUrl();

    // At application start: the first call starts the daily schedule (and checks when due);
    // later calls do nothing.
    void startIfNeeded();
    bool isStarted() const { return _started; }

    UpdaterSnapshot snapshot() const;
    void setAutomaticallyChecks(bool on);

    // "Check Now": checks at once and reports the outcome, whatever it is, through
    // checkFinished(result, true).
    void checkNow();
    // An automatic check when one is due; reports only a new version.
    QCoro::Task<void> checkIfDue();
    bool isCheckDue() const;
    bool isChecking() const { return _checking; }

    // One look at the feed.
    QCoro::Task<UpdateCheckResult> check();

    const QString& currentVersion() const { return _currentVersion; }

Q_SIGNALS:
    void checkFinished(dorvelle::UpdateCheckResult result, bool userInitiated);
    void snapshotChanged();

private:
    QCoro::Task<void> runCheck(bool userInitiated);
    void startSchedule();

    std::shared_ptr<HttpTransport> _transport;
    std::shared_ptr<PreferencesStore> _store;
    std::shared_ptr<const Clock> _clock;
    QString _currentVersion;
    QTimer _dueTimer;
    bool _started = false;
    bool _checking = false;
    // A "Check Now" arrived while an automatic check ran: that one reports to the user.
    bool _userWaiting = false;
};

namespace Preferences {
// Off until the user turns it on: no request goes to our server unasked.
inline constexpr PreferenceKey<bool> updatesAutomaticallyCheck{
    QLatin1String("updates.automaticallyCheck"), false};
// Seconds since 2001-01-01 UTC of the last look at the feed.
inline constexpr PreferenceKey<double> updatesLastCheckAt{QLatin1String("updates.lastCheckAt"),
                                                          0.0};
} // namespace Preferences

} // namespace dorvelle
