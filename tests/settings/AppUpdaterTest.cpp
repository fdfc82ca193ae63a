// The update check against a feed served on loopback.

#include "AppUpdater.h"
#include "CurlHttpTransport.h"
#include "InMemoryPreferencesStore.h"

#include <httplib.h>

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <atomic>
#include <mutex>
#include <thread>

using namespace dorvelle;

// Registers the result type so QSignalSpy can hold checkFinished arguments as QVariant and
// value<UpdateCheckResult>() can read them back; the qRegisterMetaType call in initTestCase
// completes this at run time.
Q_DECLARE_METATYPE(dorvelle::UpdateCheckResult)

namespace {

// Its time moves only when a test assigns at, so the once-a-day rule can be checked without
// waiting; init gives each test a fresh one.
class ManualClock final : public Clock {
public:
    Instant now() const override { return at; }
    // A fixed starting instant; automaticChecksHappenAtMostOnceADay rebuilds times from this same
    // literal, so changing it here means changing it there too, and value() assumes the conversion
    // succeeds.
    Instant at = instantFromUnixMilliseconds(1'800'000'000'000.0).value();
};

// A feed server: answers GET /appcast.xml with whatever the test sets, counts the requests.
class FeedServer {
public:
    // Binds a loopback port first and only then listens on its own thread; spinning until
    // is_running() keeps tests from sending a request before the listener is up.
    FeedServer() {
        // Runs on the server thread: the counter is atomic, so it is bumped outside the lock,
        // while body and status are read under the mutex because serve() writes them from the test
        // thread.
        _server.Get("/appcast.xml", [this](const httplib::Request&, httplib::Response& response) {
            ++requests;
            std::lock_guard lock(_mutex);
            response.status = _status;
            response.set_content(_body, "application/rss+xml");
        });
        // The port picked here is kept for url(), so every test talks to the same address for the
        // whole run.
        _port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
        while (!_server.is_running()) {
            std::this_thread::yield();
        }
    }
    // stop() makes listen_after_bind return; without it first, join would block forever.
    ~FeedServer() {
        _server.stop();
        _thread.join();
    }
    // Changes what every later request gets, e.g. serve("oops", 503) makes the next fetch see
    // status 503 with that body.
    void serve(std::string body, int status = 200) {
        std::lock_guard lock(_mutex);
        _body = std::move(body);
        _status = status;
    }
    QByteArray url() const {
        return QByteArrayLiteral("http://127.0.0.1:") + QByteArray::number(_port) +
               QByteArrayLiteral("/appcast.xml");
    }
    // Counts requests since init reset it, so tests can compare exact totals.
    std::atomic<int> requests{0};

private:
    httplib::Server _server;
    std::thread _thread;
    int _port = 0;
    std::mutex _mutex;
    std::string _body;
    int _status = 200;
};

// Builds a feed with a fixed 0.0.5 item and a newest item; feedWith("0.2.0", "0.2") gives link
// /releases/0.2.0 and short version 0.2, matching the "newer" row's text and download page.
std::string feedWith(const std::string& version, const std::string& shortVersion = {}) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/"
           "sparkle\">\n<channel><title>Dorvelle</title>\n"
           "<item><title>Old</title><sparkle:version>0.0.5</sparkle:version>"
           "<link>https://dorvelle.app/releases/0.0.5</link></item>\n"
           "<item><title>Newest</title><sparkle:version>" +
           version + "</sparkle:version>" +
           (shortVersion.empty()
                ? ""
                : "<sparkle:shortVersionString>" + shortVersion + "</sparkle:shortVersionString>") +
           "<link>https://dorvelle.app/releases/" + version + "</link></item>\n</channel></rss>\n";
}

} // namespace

// One feed server serves the whole run, but init resets the store, clock, counter and feed
// variable before each test, so every test starts with no remembered check and automatic checks
// off.
class AppUpdaterTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FeedServer> _feed;
    // Shared by every updater a test makes, so a second makeUpdater sees what the first stored;
    // that is how a next run and the kept switch are tested.
    std::shared_ptr<InMemoryPreferencesStore> _store;
    std::shared_ptr<ManualClock> _clock;

    // Each updater gets its own transport but the shared store and clock; the current version
    // 0.1.0 is what the expected texts quote.
    std::unique_ptr<AppUpdater> makeUpdater() {
        return std::make_unique<AppUpdater>(std::make_shared<CurlHttpTransport>(), _store, _clock,
                                            QStringLiteral("0.1.0"));
    }

private Q_SLOTS:
    void initTestCase() {
        qRegisterMetaType<UpdateCheckResult>();
        _feed = std::make_unique<FeedServer>();
    }
    void init() {
        // Set again before each test because some tests point the variable elsewhere.
        qputenv("DORVELLE_UPDATE_FEED", _feed->url());
        _store = std::make_shared<InMemoryPreferencesStore>();
        _clock = std::make_shared<ManualClock>();
        _feed->requests = 0;
    }

    void checkNowSaysWhatTheFeedHolds_data();
    void checkNowSaysWhatTheFeedHolds();
    void anUnreachableFeedIsAFailedCheck();
    void automaticChecksHappenAtMostOnceADay();
    void anAutomaticCheckSpeaksOnlyOfANewVersion();
    void theSwitchIsKeptInThePreferences();
    void aBadFeedAddressInTheEnvironmentIsIgnored();
    void feedsWithVersionsOnTheEnclosure();
    void versionsCompareByNumber_data();
    void versionsCompareByNumber();
};

// An empty text means only the start of the failure text is checked, since parser wording varies;
// an empty button means the message offers none.
void AppUpdaterTest::checkNowSaysWhatTheFeedHolds_data() {
    QTest::addColumn<QByteArray>("feed");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("button");
    const QString upToDate = QStringLiteral("Dorvelle 0.1.0 is the newest version available.");
    QTest::newRow("newer") << QByteArray::fromStdString(feedWith("0.2.0", "0.2")) << 200
                           << QStringLiteral("A new version of Dorvelle is available.")
                           << QStringLiteral("Dorvelle 0.2 is available; you have 0.1.0.  Install "
                                             "it with your package manager, or get it from its "
                                             "download page.")
                           << QStringLiteral("Open Download Page");
    QTest::newRow("same") << QByteArray::fromStdString(feedWith("0.1.0")) << 200
                          << QStringLiteral("You\u2019re up to date.") << upToDate << QString();
    // "0.1" counts as equal to 0.1.0, so this is up to date rather than older.
    QTest::newRow("same, written shorter")
        << QByteArray::fromStdString(feedWith("0.1")) << 200
        << QStringLiteral("You\u2019re up to date.") << upToDate << QString();
    // An older feed version gets the same up-to-date message.
    QTest::newRow("older") << QByteArray::fromStdString(feedWith("0.0.9")) << 200
                           << QStringLiteral("You\u2019re up to date.") << upToDate << QString();
    // Unclosed tags make the body invalid XML; its text column is empty so only the prefix is
    // compared.
    QTest::newRow("malformed") << QByteArrayLiteral(
                                      "<rss><channel><item><sparkle:version>0.3</item>")
                               << 200 << QStringLiteral("Couldn\u2019t check for updates.")
                               << QString() << QString();
    QTest::newRow("not a feed") << QByteArrayLiteral("<html><body>Moved</body></html>") << 200
                                << QStringLiteral("Couldn\u2019t check for updates.")
                                << QStringLiteral("The update check failed - the update feed is "
                                                  "not an RSS feed.")
                                << QString();
    QTest::newRow("no versions")
        << QByteArrayLiteral("<rss><channel><item><title>x</title></item></channel></rss>") << 200
        << QStringLiteral("Couldn\u2019t check for updates.")
        << QStringLiteral("The update check failed - the update feed lists no version.")
        << QString();
    // A non-200 status fails the check with the code in the text, whatever the body says.
    QTest::newRow("server error") << QByteArrayLiteral("oops") << 503
                                  << QStringLiteral("Couldn\u2019t check for updates.")
                                  << QStringLiteral("The update check failed - the update server "
                                                    "answered with status 503.")
                                  << QString();
}

void AppUpdaterTest::checkNowSaysWhatTheFeedHolds() {
    QFETCH(QByteArray, feed);
    QFETCH(int, status);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QString, button);
    _feed->serve(feed.toStdString(), status);
    const auto updater = makeUpdater();
    QSignalSpy finished(updater.get(), &AppUpdater::checkFinished);
    updater->checkNow();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
    const auto result = finished.at(0).at(0).value<UpdateCheckResult>();
    // The second signal argument is true for a check started by checkNow; automatic checks send
    // false.
    QCOMPARE(finished.at(0).at(1).toBool(), true);
    const UpdateCheckMessage message = updateCheckMessage(result, updater->currentVersion());
    QCOMPARE(message.title, title);
    if (!text.isEmpty()) {
        QCOMPARE(message.text, text);
    } else {
        QVERIFY2(message.text.startsWith(
                     QStringLiteral("The update check failed - the update feed is not valid XML")),
                 qPrintable(message.text));
    }
    QCOMPARE(message.buttonTitle, button);
    if (result.kind == UpdateCheckResult::Kind::available) {
        // The download page is the newest item's link, so it carries 0.2.0 even though the shown
        // version is 0.2.
        QCOMPARE(result.release.downloadPage,
                 QUrl(QStringLiteral("https://dorvelle.app/releases/0.2.0")));
    }
    // One check makes exactly one request.
    QCOMPARE(_feed->requests.load(), 1);
}

// Listening on port 0 picks a free port; leaving the block closes the probe, so the connection is
// refused.
void AppUpdaterTest::anUnreachableFeedIsAFailedCheck() {
    // A port that was just free: nothing listens there.
    quint16 port = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    qputenv("DORVELLE_UPDATE_FEED",
            QByteArrayLiteral("http://127.0.0.1:") + QByteArray::number(port) + "/appcast.xml");
    const auto updater = makeUpdater();
    QSignalSpy finished(updater.get(), &AppUpdater::checkFinished);
    updater->checkNow();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
    const auto result = finished.at(0).at(0).value<UpdateCheckResult>();
    QCOMPARE(result.kind, UpdateCheckResult::Kind::failed);
    // Only the start is compared because the part in parentheses carries transport error text.
    QVERIFY2(result.reason.startsWith(QStringLiteral("the update server could not be reached (")),
             qPrintable(result.reason));
}

// The clock stays at the starting instant during the first check, so the offsets below count from
// that check.
void AppUpdaterTest::automaticChecksHappenAtMostOnceADay() {
    _feed->serve(feedWith("0.1.0"));
    const auto updater = makeUpdater();
    updater->setAutomaticallyChecks(true);
    updater->startIfNeeded();
    QTRY_VERIFY_WITH_TIMEOUT(!updater->isChecking(), 10000);
    QCOMPARE(_feed->requests.load(), 1);
    // Starting again, an hour later, or a minute short of a day: no new look.
    updater->startIfNeeded();
    // One hour and 23 h 59 min after the last check are both too early.
    for (const double hours : {1.0, 23.0 + 59.0 / 60}) {
        _clock->at =
            addSeconds(instantFromUnixMilliseconds(1'800'000'000'000.0).value(), hours * 3600);
        QVERIFY(!updater->isCheckDue());
    }
    // 23 h 59 min plus 60 s is exactly 24 h, which already counts as due.
    _clock->at = addSeconds(_clock->at, 60);
    QVERIFY(updater->isCheckDue());
    updater->checkIfDue();
    QTRY_VERIFY_WITH_TIMEOUT(!updater->isChecking(), 10000);
    QCOMPARE(_feed->requests.load(), 2);

    // A new run of the program remembers the last look.
    const auto nextRun = makeUpdater();
    // The new updater reads the last check time from the shared store; that check happened at this
    // very instant, so nothing starts.
    nextRun->startIfNeeded();
    QVERIFY(!nextRun->isChecking());
    // A clock set back by more than a day does not silence the checks for good.
    _clock->at = addSeconds(_clock->at, -3 * 86400);
    QVERIFY(nextRun->isCheckDue());

    // Switched off: never due.
    nextRun->setAutomaticallyChecks(false);
    // Switching off wins over the due state just seen, and the count stays 2.
    QVERIFY(!nextRun->isCheckDue());
    QCOMPARE(_feed->requests.load(), 2);
}

// The first automatic check fails on an invalid body yet emits no checkFinished, so automatic
// checks stay silent about failures.
void AppUpdaterTest::anAutomaticCheckSpeaksOnlyOfANewVersion() {
    const auto updater = makeUpdater();
    updater->setAutomaticallyChecks(true);
    QSignalSpy finished(updater.get(), &AppUpdater::checkFinished);
    _feed->serve("not xml at all");
    updater->startIfNeeded();
    QTRY_VERIFY_WITH_TIMEOUT(!updater->isChecking(), 10000);
    QCOMPARE(_feed->requests.load(), 1);
    QVERIFY(finished.isEmpty());

    _feed->serve(feedWith("1.0.0"));
    // A full day later the check is due; a newer version is announced with false as the second
    // argument.
    _clock->at = addSeconds(_clock->at, 86400);
    updater->checkIfDue();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
    QCOMPARE(finished.at(0).at(1).toBool(), false);
    QCOMPARE(finished.at(0).at(0).value<UpdateCheckResult>().release.version,
             QStringLiteral("1.0.0"));
}

// Two identical calls must give one snapshotChanged; the value goes to the store under this key
// and a fresh updater reads it back.
void AppUpdaterTest::theSwitchIsKeptInThePreferences() {
    const auto updater = makeUpdater();
    QSignalSpy changed(updater.get(), &AppUpdater::snapshotChanged);
    QCOMPARE(updater->snapshot(), UpdaterSnapshot{false});
    updater->setAutomaticallyChecks(true);
    updater->setAutomaticallyChecks(true);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(_store->boolean(QStringLiteral("updates.automaticallyCheck")), true);
    QCOMPARE(makeUpdater()->snapshot(), UpdaterSnapshot{true});
    // Not started: nothing was fetched.
    QCOMPARE(_feed->requests.load(), 0);
}

void AppUpdaterTest::aBadFeedAddressInTheEnvironmentIsIgnored() {
    qputenv("DORVELLE_UPDATE_FEED", "file:///etc/passwd");
    // ignoreMessage also makes the test fail if the warning is not issued; the unsupported address
    // falls back to the default feed.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("Ignoring DORVELLE_UPDATE_FEED")));
    QCOMPARE(AppUpdater::feedUrl(), AppUpdater::defaultFeedUrl());
}

// The first item carries its versions as enclosure attributes, the second as an element; against
// 1.9, judgeAppcast must pick 1.10, which a text comparison would rank below 1.9.
void AppUpdaterTest::feedsWithVersionsOnTheEnclosure() {
    const QByteArray feed = QByteArrayLiteral(
        "<rss xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel>"
        "<item><link>https://dorvelle.app/r/12</link>"
        "<enclosure url=\"https://dorvelle.app/d.tar.gz\" sparkle:version=\"1.2\" "
        "sparkle:shortVersionString=\"1.2 beta\"/></item>"
        "<item><link>https://dorvelle.app/r/110</link><sparkle:version>1.10</sparkle:version>"
        "</item></channel></rss>");
    const auto judged = judgeAppcast(feed, QStringLiteral("1.9"));
    QCOMPARE(judged.kind, UpdateCheckResult::Kind::available);
    QCOMPARE(judged.release.version, QStringLiteral("1.10"));
    // std::get throws if parsing gave the other alternative, failing the test.
    const auto items = std::get<QList<AppcastItem>>(parseAppcast(feed));
    QCOMPARE(items.first().displayVersion(), QStringLiteral("1.2 beta"));
}

// order is the sign of compareVersions(a, b); the test also swaps the arguments and expects
// -order, so rows with 0 check symmetry.
void AppUpdaterTest::versionsCompareByNumber_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("order");
    QTest::newRow("tens after nines") << QStringLiteral("1.10") << QStringLiteral("1.9") << 1;
    QTest::newRow("missing parts are zero") << QStringLiteral("2") << QStringLiteral("2.0.0") << 0;
    QTest::newRow("older") << QStringLiteral("0.0.9") << QStringLiteral("0.1.0") << -1;
}

void AppUpdaterTest::versionsCompareByNumber() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, order);
    QCOMPARE(compareVersions(a, b), order);
    QCOMPARE(compareVersions(b, a), -order);
}

QTEST_MAIN(AppUpdaterTest)
#include "AppUpdaterTest.moc"
