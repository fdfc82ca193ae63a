/*
 * Checks an RSS update feed for a release newer than the running version and turns the outcome
 * into a message. An hourly timer and startup call checkIfDue, which consults the stored switch
 * and last-check time. checkNow starts the schedule if needed and forces a check. runCheck stamps
 * the time, awaits check, which fetches and judges the feed, and then emits checkFinished. The
 * _checking and _userWaiting flags let a "Check Now" that arrives during an automatic check join
 * that check instead of starting a second one.
 */
#include "AppUpdater.h"

#include "PreferencesStore.h"

#include <cmath>

namespace dorvelle {

UpdateCheckMessage updateCheckMessage(const UpdateCheckResult& result,
                                      const QString& currentVersion) {
    switch (result.kind) {
    case UpdateCheckResult::Kind::upToDate:
        return {QStringLiteral("You\u2019re up to date."),
                QStringLiteral("Dorvelle ") + currentVersion +
                    QStringLiteral(" is the newest version available."),
                {}};
    case UpdateCheckResult::Kind::available:
        return {QStringLiteral("A new version of Dorvelle is available."),
                QStringLiteral("Dorvelle ") + result.release.displayVersion() +
                    QStringLiteral(" is available; you have ") + currentVersion +
                    QStringLiteral(".  Install it with your package manager, or get it from "
                                   "its download page."),
                result.release.downloadPage.isValid() ? QStringLiteral("Open Download Page")
                                                      : QString()};
    case UpdateCheckResult::Kind::failed:
        return {QStringLiteral("Couldn\u2019t check for updates."),
                QStringLiteral("The update check failed - ") + result.reason + QLatin1Char('.'),
                {}};
    }
    // Reached only for a kind outside the enum, and gives an empty message.
    return {};
}

UpdateCheckResult judgeAppcast(const QByteArray& document, const QString& currentVersion) {
    const auto parsed = parseAppcast(document);
    if (const auto* error = std::get_if<AppcastError>(&parsed)) {
        return {UpdateCheckResult::Kind::failed, {}, error->reason};
    }
    const auto& items = std::get<QList<AppcastItem>>(parsed);
    const AppcastItem* newest = &items.front();
    // The strict comparison keeps the first of several items with equal versions.
    for (const auto& item : items) {
        if (compareVersions(item.version, newest->version) > 0) {
            newest = &item;
        }
    }
    // A feed whose newest version equals the running one counts as up to date.
    if (compareVersions(newest->version, currentVersion) > 0) {
        return {UpdateCheckResult::Kind::available, *newest, {}};
    }
    return {UpdateCheckResult::Kind::upToDate, {}, {}};
}

AppUpdater::AppUpdater(std::shared_ptr<HttpTransport> transport,
                       std::shared_ptr<PreferencesStore> store, std::shared_ptr<const Clock> clock,
                       QString currentVersion, QObject* parent)
    : QObject(parent)
    , _transport(std::move(transport))
    , _store(std::move(store))
    , _clock(std::move(clock))
    , _currentVersion(std::move(currentVersion)) {
    _dueTimer.setInterval(duePollInterval);
    // The timer does not run until startSchedule, so nothing is polled before the first start. The
    // returned task is discarded and runs on its own.
    connect(&_dueTimer, &QTimer::timeout, this, [this] { checkIfDue(); });
}

QUrl AppUpdater::defaultFeedUrl() {
    return QUrl(QStringLiteral("https://dorvelle.app/updates/appcast.xml"));
}

QUrl AppUpdater::feedUrl() {
    const QString text = qEnvironmentVariable("DORVELLE_UPDATE_FEED");
    if (!text.isEmpty()) {
        // Strict parsing rejects malformed text instead of repairing it, and only http and https
        // schemes pass. Anything else logs a warning and falls back to the default, as an unset
        // variable does.
        const QUrl url(text, QUrl::StrictMode);
        if (url.isValid() &&
            (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"))) {
            return url;
        }
        qWarning("Ignoring DORVELLE_UPDATE_FEED \"%s\": not an http(s) address",
                 qUtf8Printable(text));
    }
    return defaultFeedUrl();
}

void AppUpdater::startIfNeeded() {
    // The _started flag makes every later call a no-op, including calls after checkNow has already
    // started the schedule.
    if (_started) {
        return;
    }
    startSchedule();
    checkIfDue();
}

void AppUpdater::startSchedule() {
    _started = true;
    _dueTimer.start();
}

UpdaterSnapshot AppUpdater::snapshot() const {
    return {Preferences::updatesAutomaticallyCheck.read(*_store)};
}

void AppUpdater::setAutomaticallyChecks(bool on) {
    // Setting the same value writes nothing and emits no signal.
    if (snapshot().automaticallyChecks == on) {
        return;
    }
    Preferences::updatesAutomaticallyCheck.write(*_store, on);
    Q_EMIT snapshotChanged();
    // Switching on after start checks at once when a day has passed, rather than waiting for the
    // next hourly tick.
    if (on && _started) {
        checkIfDue();
    }
}

bool AppUpdater::isCheckDue() const {
    if (!snapshot().automaticallyChecks) {
        return false;
    }
    const auto last = instantFromReferenceSeconds(Preferences::updatesLastCheckAt.read(*_store));
    // The contains test tells a store that has never been checked apart from one holding the
    // default 0, and a stored value that cannot be converted also counts as due.
    if (!_store->contains(QString(Preferences::updatesLastCheckAt.name)) || !last) {
        return true;
    }
    // A last check in the future (the clock was set back) counts from now on.
    return std::fabs(secondsBetween(*last, _clock->now())) >= checkIntervalSeconds;
}

void AppUpdater::checkNow() {
    if (!_started) {
        startSchedule();
    }
    if (_checking) {
        // No second request is made: the running check sees this flag when it finishes and reports
        // to the user.
        _userWaiting = true;
        return;
    }
    // The task is not awaited. It runs until its first suspension, by which point _checking is
    // already set.
    runCheck(true);
}

QCoro::Task<void> AppUpdater::checkIfDue() {
    if (_checking || !isCheckDue()) {
        co_return;
    }
    co_await runCheck(false);
}

QCoro::Task<void> AppUpdater::runCheck(bool userInitiated) {
    _checking = true;
    // An automatic check clears any stale request from the user. A "Check Now" that arrives later
    // still sets the flag through checkNow.
    _userWaiting = userInitiated;
    // Stamped before the request, so a server that never answers is not asked again at once.
    Preferences::updatesLastCheckAt.write(*_store, referenceSeconds(_clock->now()));
    QPointer<AppUpdater> self(this);
    const UpdateCheckResult result = co_await check();
    // The updater may have been destroyed during the await, and then none of its members can be
    // touched.
    if (!self) {
        co_return;
    }
    _checking = false;
    // The flag is read and cleared in one step, so the next check starts without it.
    const bool report = std::exchange(_userWaiting, false);
    if (report || result.kind == UpdateCheckResult::Kind::available) {
        Q_EMIT checkFinished(result, report);
    }
}

QCoro::Task<UpdateCheckResult> AppUpdater::check() {
    HttpRequest request;
    request.method = HttpMethod::get;
    request.url = feedUrl();
    request.headers = {{QByteArrayLiteral("Accept"),
                        QByteArrayLiteral("application/rss+xml, application/xml, text/xml")}};
    request.transferTimeout = std::chrono::seconds(20);
    // Kept alive for the whole exchange even if the updater goes away meanwhile.
    const std::shared_ptr<HttpTransport> transport = _transport;
    const QString currentVersion = _currentVersion;
    // The token comes from a source that is never cancelled, so only the 20-second transfer
    // timeout ends a request that hangs.
    CancelSource never;
    const HttpResult answer = co_await transport->post(std::move(request), never.token());
    if (const auto* failure = std::get_if<HttpTransferError>(&answer)) {
        co_return UpdateCheckResult{UpdateCheckResult::Kind::failed,
                                    {},
                                    QStringLiteral("the update server could not be reached (") +
                                        failure->text + QLatin1Char(')')};
    }
    const auto& response = std::get<HttpResponse>(answer);
    // Every status other than 200, including redirects that reach this point, counts as a failure,
    // and the status number becomes the reason.
    if (response.status != 200) {
        co_return UpdateCheckResult{
            UpdateCheckResult::Kind::failed,
            {},
            QStringLiteral("the update server answered with status %1").arg(response.status)};
    }
    co_return judgeAppcast(response.body, currentVersion);
}

} // namespace dorvelle
