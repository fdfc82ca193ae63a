// The controller's polling, refresh, sign-in and settings behaviour against a scripted account
// and hand-driven time.
#include "ControllerHarness.h"

#include "GlucoseSnapshot.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

using namespace dorvelle;
using namespace dorvelle::testing;

// Each test builds its own Harness with its own fake time, store and scripted clients, so nothing
// carries from one test function to the next except coroutines still queued on the event loop,
// which cleanup drains.
class ControllerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A poll loop cancelled when its controller went away ends on the event loop.
    void cleanup() { settle(); }

    // With no stored account no client is made, so the controller starts signed out and idle, and
    // refresh reports the normal outcome without creating any client.
    void startsSignedOutWithoutCredentials() {
        Harness h;
        auto& c = h.make();
        QCOMPARE(c.state(), GlucoseDisplayState::signedOut());
        QVERIFY(!c.hasClient());
        QVERIFY(!c.isPolling());
        QCOMPARE(c.menuBarTitle(), QStringLiteral("DV"));
        // await drives the refresh task to completion; h.made staying empty afterwards shows that
        // refresh did not sign in by itself.
        QCOMPARE(await(c.refresh()), RefreshOutcome::normal);
        QVERIFY(h.made.isEmpty());
    }

    void firstPollLoadsNewestFirstAndSavesSnapshot() {
        Harness h;
        h.storeAccount();
        // Out of order, with two equal timestamps that must keep the service's order.
        const auto newest = reading(120, 60);
        const auto tieA = reading(110, 360, GlucoseTrend::singleUp);
        const auto tieB = reading(111, 360, GlucoseTrend::singleDown);
        const auto oldest = reading(100, 660);
        // Queued as tieA, oldest, newest, tieB, the expected history below is newest, tieA, tieB,
        // oldest: sorted newest first, with tieA kept ahead of tieB as the service gave them.
        h.lineUp()->queue(QList{tieA, oldest, newest, tieB});
        auto& c = h.make();

        // The client is made once, at construction, from the stored account's region, name and
        // password joined by slashes.
        QCOMPARE(h.madeFor, QStringList{QStringLiteral("us/alice/secret")});
        // The first fetch asks for 1440 minutes with a cap of 288 readings.
        QCOMPARE(h.made[0]->requests, (QList<std::pair<int, int>>{{1440, 288}}));
        QCOMPARE(c.history(), (QList{newest, tieA, tieB, oldest}));
        QCOMPARE(c.lastReading(), std::optional{newest});
        QCOMPARE(c.state(), GlucoseDisplayState::loaded(newest));
        // No time has passed since the harness start, so the refresh stamp equals start.
        QCOMPARE(c.lastRefreshAt(), std::optional{start});
        QCOMPARE(c.account(), std::optional{QStringLiteral("alice")});

        // Only the newest reading is persisted, as a snapshot under this key, readable back with
        // GlucoseSnapshot::fromJson.
        const auto stored = h.prefs->data(QStringLiteral("intent.latestReading"));
        QVERIFY(stored.has_value());
        QCOMPARE(GlucoseSnapshot::fromJson(*stored), std::optional{GlucoseSnapshot::from(newest)});
        // FakeTime records each sleep as deadline minus the current monotonic time, so one entry
        // of 30 means the loop went to sleep for the default interval after one fetch.
        QCOMPARE(h.time->requestedWaits, QList<double>{30});
    }

    void rateLimitedPollWaitsTenMinutesThenTheInterval() {
        Harness h;
        h.storeAccount();
        auto client = h.lineUp();
        client->queue(DexcomError::rateLimited());
        client->fallback = QList{reading(100, 0)};
        auto& c = h.make();
        // The failure is shown at once; there is no earlier reading to fall back on.
        QCOMPARE(c.state().failure(), std::optional{DexcomError::rateLimited()});
        // A rate-limited answer stretches the next sleep to 600 s instead of the usual 30.
        QCOMPARE(h.time->requestedWaits, QList<double>{600});

        // At 599 s the second fetch has not been made; one more second reaches the 600 s deadline.
        // That second fetch gets the fallback readings and succeeds, so the following wait is back
        // to 30 s, and 30 s later the third fetch runs.
        h.advance(599);
        QCOMPARE(client->requests.size(), 1);
        h.advance(1);
        QCOMPARE(client->requests.size(), 2);
        QCOMPARE(h.time->requestedWaits, (QList<double>{600, 30}));
        h.advance(30);
        QCOMPARE(client->requests.size(), 3);
    }

    // Each row is the second answer the client gives after a good first fetch, paired with the
    // error the controller is expected to show.
    void failuresShowTheLastGoodReadingAndKeepPolling_data() {
        QTest::addColumn<ScriptedShareClient::Result>("second");
        QTest::addColumn<DexcomError>("shown");
        // An empty list is not shown as "no readings" in the state; the controller turns it into a
        // server NoData error with this exact message.
        QTest::newRow("empty answer")
            << ScriptedShareClient::Result{QList<GlucoseReading>{}}
            << DexcomError::server(
                   QStringLiteral("NoData"),
                   QStringLiteral("No readings.  Check the sensor is active and Share is on."));
        QTest::newRow("network failure")
            << ScriptedShareClient::Result{DexcomError::network(QStringLiteral("offline"))}
            << DexcomError::network(QStringLiteral("offline"));
        QTest::newRow("session expired")
            << ScriptedShareClient::Result{DexcomError::sessionExpired()}
            << DexcomError::sessionExpired();
    }
    void failuresShowTheLastGoodReadingAndKeepPolling() {
        QFETCH(ScriptedShareClient::Result, second);
        QFETCH(DexcomError, shown);
        Harness h;
        h.storeAccount();
        const QList good{reading(130, 30), reading(125, 330)};
        auto client = h.lineUp();
        client->queue(good);
        client->queue(second);
        auto& c = h.make();
        // The snapshot written by the first, good fetch; the failed fetch must leave it
        // byte-for-byte unchanged.
        const QByteArray snapshot = *h.prefs->data(QStringLiteral("intent.latestReading"));

        // Advancing by the 30 s interval triggers the second fetch, which gives this row's
        // failure.
        h.advance(30);
        QCOMPARE(client->requests.size(), 2);
        // The error state carries the last good reading, so the view can go on showing 130 with
        // the failure.
        QCOMPARE(c.state(), GlucoseDisplayState::error(shown, good.first()));
        QCOMPARE(c.history(), good);
        QCOMPARE(c.lastReading(), std::optional{good.first()});
        QCOMPARE(*h.prefs->data(QStringLiteral("intent.latestReading")), snapshot);
        // The readout goes on showing the reading; the loop goes on at the normal interval.
        QCOMPARE(c.menuBarTitle(), QStringLiteral("130→ +5"));
        // These failures do not stretch the wait: unlike a rate limit, the next sleep is again 30
        // s.
        QCOMPARE(h.time->requestedWaits, (QList<double>{30, 30}));
    }

    void foreignExceptionsBecomeNetworkErrors() {
        // A client that throws something other than a DexcomError.
        struct Throwing final : ShareClient {
            QCoro::Task<void> authenticate(bool, CancelToken) override { co_return; }
            QCoro::Task<QList<GlucoseReading>> latestReadings(int, int, CancelToken) override {
                // The co_return below makes this a coroutine, so the throw is stored in the
                // returned task and surfaces where the controller awaits it, not at the call.
                throw std::runtime_error("socket closed");
                co_return {};
            }
        };
        Harness h;
        h.storeAccount();
        auto prefs = h.prefs;
        // Built directly instead of through the harness, so the factory can return the throwing
        // client; h.time serves as both the Clock and the Sleeper.
        GlucoseController c(
            h.credentials, prefs,
            [](DexcomRegion, const QString&, const QString&) {
                return std::make_shared<Throwing>();
            },
            ControllerEnvironment{h.time, h.time, nullptr, {}});
        // The state is checked straight after construction: the first fetch runs during
        // construction up to the throw, and the exception's message becomes a network error.
        QCOMPARE(c.state(),
                 GlucoseDisplayState::error(DexcomError::network(QStringLiteral("socket closed"))));
    }

    void signOutDuringFetchDropsItsResult_data() {
        QTest::addColumn<bool>("fails");
        QTest::newRow("readings") << false;
        QTest::newRow("error") << true;
    }
    void signOutDuringFetchDropsItsResult() {
        QFETCH(bool, fails);
        Harness h;
        h.storeAccount();
        auto client = h.lineUp();
        // The answer is held behind a gate, so the fetch is still in flight when signOut runs. The
        // row decides whether it later yields readings or an error.
        auto gate = fails ? client->queue(DexcomError::rateLimited(), true)
                          : client->queue(QList{reading(100, 0)}, true);
        auto& c = h.make();
        QCOMPARE(c.state(), GlucoseDisplayState::loading());

        // signOut drops the client, the account name and the stored credentials at once, without
        // waiting for the pending fetch.
        c.signOut();
        QVERIFY(!c.hasClient());
        QCOMPARE(c.account(), std::nullopt);
        QVERIFY(!h.credentials->load().has_value());
        // Releasing the gate lets the stale fetch finish; settle runs its queued continuation.
        gate->release();
        settle();

        // Whether it carried readings or an error, the late result changes neither the state, the
        // history nor the stored snapshot.
        QCOMPARE(c.state(), GlucoseDisplayState::signedOut());
        QVERIFY(c.history().isEmpty());
        QCOMPARE(c.lastReading(), std::nullopt);
        QVERIFY(!h.prefs->contains(QStringLiteral("intent.latestReading")));
        // The loop ended: no sleep was requested and time brings no more fetches.
        QVERIFY(h.time->requestedWaits.isEmpty());
        // An hour of fake time brings no second request, so the loop did not sleep and poll again.
        h.advance(3600);
        QCOMPARE(client->requests.size(), 1);
    }

    void signInSwitchesOnlyAfterTheNewAccountWorks() {
        Harness h;
        h.storeAccount(QStringLiteral("alice"));
        // Clients are handed out in lineUp order: old serves the stored alice account, fresh
        // serves the sign-in candidate.
        auto old = h.lineUp();
        old->fallback = QList{reading(100, 0)};
        auto fresh = h.lineUp();
        // Holding authenticate keeps the sign-in attempt in progress so the test can check the old
        // account meanwhile.
        fresh->authenticationGate = std::make_shared<Gate>();
        fresh->fallback = QList{reading(200, 0)};
        auto& c = h.make();
        // The generation must grow by exactly one when the new client takes over.
        const qint64 generation = c.clientGeneration();

        // The outer optional stays empty until signIn finishes; an empty inner optional means it
        // succeeded.
        std::optional<std::optional<DexcomError>> result;
        // The lambda lives until the end of the test, so its by-reference captures are still valid
        // when the coroutine resumes after the gate.
        auto attempt = [&]() -> QCoro::Task<void> {
            result =
                co_await c.signIn(QStringLiteral("bob"), QStringLiteral("pw"), DexcomRegion::ous);
        };
        // The call runs until authenticate waits on the gate; the returned task is not kept, and
        // the coroutine writes result when it finishes.
        attempt();
        // While the candidate is tried, the old account goes on as it was.
        QCOMPARE(c.account(), std::optional{QStringLiteral("alice")});
        QCOMPARE(c.state(), GlucoseDisplayState::loaded(reading(100, 0)));
        QCOMPARE(h.credentials->load()->accountName, QStringLiteral("alice"));
        fresh->authenticationGate->release();
        settle();

        QVERIFY(result.has_value());
        QCOMPARE(*result, std::optional<DexcomError>{});
        // The candidate is authenticated once, with retrying set to true.
        QCOMPARE(fresh->authenticateRetrying, QList<bool>{true});
        QCOMPARE(c.account(), std::optional{QStringLiteral("bob")});
        QCOMPARE(c.region(), std::optional{DexcomRegion::ous});
        QCOMPARE(c.clientGeneration(), generation + 1);
        const auto stored = h.credentials->load();
        QVERIFY(stored.has_value());
        QCOMPARE(stored->accountName, QStringLiteral("bob"));
        QCOMPARE(stored->password, QStringLiteral("pw"));
        // The new loop fetched at once; the old loop is gone.
        QCOMPARE(c.state(), GlucoseDisplayState::loaded(reading(200, 0)));
        QCOMPARE(c.history(), QList{reading(200, 0)});
        // Both loops would fire 30 s on. Old staying at one request shows its loop was stopped;
        // fresh has its immediate fetch plus this one.
        h.advance(30);
        QCOMPARE(old->requests.size(), 1);
        QCOMPARE(fresh->requests.size(), 2);
    }

    // Rows for a sign-in that fails with no account yet, and while another account is signed in.
    void failedSignIn_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("no account yet") << false;
        QTest::newRow("another account signed in") << true;
    }
    void failedSignIn() {
        QFETCH(bool, signedIn);
        Harness h;
        if (signedIn) {
            h.storeAccount(QStringLiteral("alice"));
            h.lineUp()->fallback = QList{reading(100, 0)};
        }
        auto& c = h.make();
        const auto stateBefore = c.state();
        const qint64 generation = c.clientGeneration();
        // A failed attempt must add no preference keys, so the key list is taken before it.
        const auto keysBefore = h.prefs->keys();
        auto candidate = h.lineUp();
        candidate->authenticationError = DexcomError::invalidCredentials();
        candidate->authenticationGate = std::make_shared<Gate>();

        std::optional<std::optional<DexcomError>> error;
        auto attempt = [&]() -> QCoro::Task<void> {
            error =
                co_await c.signIn(QStringLiteral("bob"), QStringLiteral("wrong"), DexcomRegion::us);
        };
        attempt();
        // While the attempt runs, a signed-out controller shows that it is loading.
        QCOMPARE(c.state(), signedIn ? stateBefore : GlucoseDisplayState::loading());
        candidate->authenticationGate->release();
        settle();

        QVERIFY(error.has_value());
        QCOMPARE(*error, std::optional{DexcomError::invalidCredentials()});
        // The generation does not move, because no client switch took place.
        QCOMPARE(c.clientGeneration(), generation);
        QCOMPARE(h.prefs->keys(), keysBefore);
        if (signedIn) {
            QCOMPARE(c.state(), stateBefore);
            QCOMPARE(c.account(), std::optional{QStringLiteral("alice")});
            QCOMPARE(h.credentials->load()->accountName, QStringLiteral("alice"));
            QVERIFY(c.isPolling());
        } else {
            // Without an earlier account, the failed attempt's error becomes the shown state and
            // no client is kept.
            QCOMPARE(c.state(), GlucoseDisplayState::error(DexcomError::invalidCredentials()));
            QCOMPARE(c.account(), std::nullopt);
            QVERIFY(!h.credentials->load().has_value());
            QVERIFY(!c.hasClient());
        }
    }

    void refreshIfStale_data() {
        QTest::addColumn<double>("after");
        QTest::addColumn<int>("fetches");
        // The loop interval is 30 s, so none of these advances triggers a loop fetch; any second
        // fetch comes from refreshIfStale.
        QTest::newRow("10 s after a refresh") << 10.0 << 1;
        // Exactly 15 s counts as stale: the 15 s limit is inclusive.
        QTest::newRow("exactly 15 s after") << 15.0 << 2;
        QTest::newRow("20 s after a refresh") << 20.0 << 2;
    }
    void refreshIfStale() {
        QFETCH(double, after);
        QFETCH(int, fetches);
        Harness h;
        h.storeAccount();
        auto client = h.lineUp();
        client->fallback = QList{reading(100, 0)};
        auto& c = h.make();
        h.advance(after);
        awaitVoid(c.refreshIfStale(15));
        QCOMPARE(client->requests.size(), fetches);
    }

    void pollIntervalChangeRestartsTheLoop() {
        Harness h;
        h.storeAccount();
        auto client = h.lineUp();
        client->fallback = QList{reading(100, 0)};
        auto& c = h.make();
        QSignalSpy changed(&c, &GlucoseController::pollIntervalSecondsChanged);
        const int writes = h.prefs->writeCount();

        // 30 equals the current interval, so there is no signal, no write and no restart.
        c.setPollIntervalSeconds(30);
        settle();
        QCOMPARE(changed.count(), 0);
        QCOMPARE(h.prefs->writeCount(), writes);
        QCOMPARE(client->requests.size(), 1);

        // Set 10 s into the first 30 s sleep; the new interval triggers an immediate fetch and a
        // fresh 120 s sleep.
        h.advance(10);
        c.setPollIntervalSeconds(120);
        settle();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(h.prefs->integer(QStringLiteral("poll.intervalSeconds")),
                 std::optional<qint64>{120});
        QCOMPARE(client->requests.size(), 2); // at once
        // The old loop's deadline, 20 s after the change, passes without a fetch. 119 s in there
        // is still no fetch; the 120th second brings it.
        h.advance(119);
        QCOMPARE(client->requests.size(), 2); // the old 30 s loop is gone
        h.advance(1);
        QCOMPARE(client->requests.size(), 3);
    }

    void nonPositiveIntervalDoesNotFloodTheService() {
        Harness h;
        h.storeAccount();
        // A stored interval of zero.
        h.prefs->set(QStringLiteral("poll.intervalSeconds"), qint64{0});
        h.lineUp()->fallback = QList{reading(100, 0)};
        auto& c = h.make();
        // The zero is reported as the setting, but the loop sleeps 5 s rather than zero.
        QCOMPARE(c.pollIntervalSeconds(), qint64{0});
        QCOMPARE(h.time->requestedWaits, QList<double>{5});
    }

    void wakeRefreshesAtOnceAndNotesTheTime() {
        Harness h;
        h.storeAccount();
        auto client = h.lineUp();
        client->fallback = QList{reading(100, 0)};
        auto& c = h.make();
        QCOMPARE(c.awakeSince(), start);
        // Moving only the fake clock brings no fetch; it is the wake signal below that triggers
        // one.
        h.time->advance(7);
        Q_EMIT h.wake.woke();
        settle();
        // awakeSince is stamped with the wall time at the wake, 7 s after start.
        QCOMPARE(c.awakeSince(), addSeconds(start, 7));
        QCOMPARE(client->requests.size(), 2);
        // The loop keeps its own schedule.
        h.advance(23);
        QCOMPARE(client->requests.size(), 3);
    }

    void graphHoursChangeRefreshesWhileSignedIn() {
        Harness h;
        h.storeAccount();
        auto client = h.lineUp();
        auto& c = h.make();
        // 3 hours is already the value in effect, so this assignment triggers no refresh.
        c.setGraphHours(3);
        settle();
        QCOMPARE(client->requests.size(), 1);
        // A real change refreshes at once and persists the new value under graph.hours.
        c.setGraphHours(6);
        settle();
        QCOMPARE(client->requests.size(), 2);
        QCOMPARE(h.prefs->integer(QStringLiteral("graph.hours")), std::optional<qint64>{6});
    }

    void equalAssignmentsNotifyNobodyAndWriteNothing_data() {
        QTest::addColumn<QByteArray>("signal");
        // assignSame sets the value already in effect; assignOther sets a different one.
        QTest::addColumn<std::function<void(GlucoseController&)>>("assignSame");
        QTest::addColumn<std::function<void(GlucoseController&)>>("assignOther");
        QTest::addColumn<QString>("key");
        using F = std::function<void(GlucoseController&)>;
        // Each row gives the old-style SIGNAL() signature string, since the spy here is built from
        // a signature rather than a member pointer.
        QTest::newRow("unit") << QByteArray(SIGNAL(unitChanged()))
                              << F([](auto& c) { c.setUnit(GlucoseUnit::mgdl); })
                              << F([](auto& c) { c.setUnit(GlucoseUnit::mmol); })
                              << QStringLiteral("display.unit");
        QTest::newRow("low") << QByteArray(SIGNAL(lowThresholdMgdlChanged()))
                             << F([](auto& c) { c.setLowThresholdMgdl(70); })
                             << F([](auto& c) { c.setLowThresholdMgdl(80); })
                             << QStringLiteral("range.lowMgdl");
        QTest::newRow("high") << QByteArray(SIGNAL(highThresholdMgdlChanged()))
                              << F([](auto& c) { c.setHighThresholdMgdl(180); })
                              << F([](auto& c) { c.setHighThresholdMgdl(200); })
                              << QStringLiteral("range.highMgdl");
        QTest::newRow("colour mode")
            << QByteArray(SIGNAL(menuBarColorModeChanged()))
            << F([](auto& c) { c.setMenuBarColorMode(MenuBarColorMode::all); })
            << F([](auto& c) { c.setMenuBarColorMode(MenuBarColorMode::mono); })
            << QStringLiteral("menubar.colorMode");
        QTest::newRow("accent") << QByteArray(SIGNAL(dropdownAccentChanged()))
                                << F([](auto& c) { c.setDropdownAccent(DropdownAccent::blue); })
                                << F([](auto& c) { c.setDropdownAccent(DropdownAccent::pink); })
                                << QStringLiteral("menubar.dropdownAccent");
        QTest::newRow("font size")
            << QByteArray(SIGNAL(menuBarFontSizeChanged()))
            << F([](auto& c) { c.setMenuBarFontSize(16); })
            << F([](auto& c) { c.setMenuBarFontSize(18); }) << QStringLiteral("menubar.fontSize");
        QTest::newRow("delta") << QByteArray(SIGNAL(showDeltaChanged()))
                               << F([](auto& c) { c.setShowDelta(true); })
                               << F([](auto& c) { c.setShowDelta(false); })
                               << QStringLiteral("display.showDelta");
        QTest::newRow("arrow") << QByteArray(SIGNAL(showTrendArrowChanged()))
                               << F([](auto& c) { c.setShowTrendArrow(true); })
                               << F([](auto& c) { c.setShowTrendArrow(false); })
                               << QStringLiteral("menubar.showArrow");
        QTest::newRow("mini graph") << QByteArray(SIGNAL(showMiniGraphChanged()))
                                    << F([](auto& c) { c.setShowMiniGraph(false); })
                                    << F([](auto& c) { c.setShowMiniGraph(true); })
                                    << QStringLiteral("menubar.showMiniGraph");
        QTest::newRow("graph hours")
            << QByteArray(SIGNAL(graphHoursChanged())) << F([](auto& c) { c.setGraphHours(3); })
            << F([](auto& c) { c.setGraphHours(12); }) << QStringLiteral("graph.hours");
    }
    void equalAssignmentsNotifyNobodyAndWriteNothing() {
        QFETCH(QByteArray, signal);
        QFETCH(std::function<void(GlucoseController&)>, assignSame);
        QFETCH(std::function<void(GlucoseController&)>, assignOther);
        QFETCH(QString, key);
        Harness h;
        auto& c = h.make();
        QSignalSpy spy(&c, signal.constData());
        const int writes = h.prefs->writeCount();

        // Setting the value already in effect emits nothing, writes nothing and leaves the key
        // absent, so defaults are not stored.
        assignSame(c);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(h.prefs->writeCount(), writes);
        QVERIFY(!h.prefs->contains(key));

        // Called twice: only the first call changes the value, giving one signal and one write.
        assignOther(c);
        assignOther(c);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(h.prefs->writeCount(), writes + 1);
        QVERIFY(h.prefs->contains(key));

        // A new controller over the same store reads the setting back.
        Harness again;
        again.prefs = h.prefs;
        again.credentials = std::make_shared<CredentialsStore>(*again.prefs, *again.keychain);
        auto& reloaded = again.make();
        QSignalSpy reloadedSpy(&reloaded, signal.constData());
        // The reloaded controller already holds the new value, so assigning it again emits
        // nothing.
        assignOther(reloaded);
        QCOMPARE(reloadedSpy.count(), 0);
    }

    // What the controller waited on when it went away ends later without touching it.
    void controllerGoneDuringAWait_data() {
        QTest::addColumn<QString>("wait");
        QTest::newRow("fetch answering readings") << QStringLiteral("readings");
        QTest::newRow("fetch failing") << QStringLiteral("failure");
        QTest::newRow("sleep between polls") << QStringLiteral("sleep");
        QTest::newRow("sign-in") << QStringLiteral("sign-in");
    }
    void controllerGoneDuringAWait() {
        QFETCH(QString, wait);
        Harness h;
        // Stays null in the sleep row, where the loop is simply sleeping after its first fetch.
        std::shared_ptr<Gate> gate;
        std::optional<std::optional<DexcomError>> signInResult;
        // Outlives the wait: the coroutine reads its captures when it resumes.
        auto attempt = [&](GlucoseController& c) -> QCoro::Task<void> {
            signInResult =
                co_await c.signIn(QStringLiteral("bob"), QStringLiteral("pw"), DexcomRegion::us);
        };
        if (wait == QLatin1String("sign-in")) {
            // The sign-in row stores no account, so the only client made is the gated candidate.
            auto candidate = h.lineUp();
            candidate->authenticationGate = gate = std::make_shared<Gate>();
            attempt(h.make());
        } else {
            h.storeAccount();
            auto client = h.lineUp();
            client->fallback = QList{reading(100, 0)};
            if (wait == QLatin1String("readings")) {
                gate = client->queue(QList{reading(120, 0)}, true);
            } else if (wait == QLatin1String("failure")) {
                gate = client->queue(DexcomError::rateLimited(), true);
            }
            h.make();
        }
        // Lets the controller reach the wait under test before the preference keys are recorded.
        settle();
        const auto keys = h.prefs->keys();

        // Destroying the controller comes before releasing the gate, so the held work resumes with
        // its owner already gone.
        h.controller.reset();
        if (gate) {
            gate->release();
        }
        // 600 s covers the 30 s poll interval and the rate-limit delay.
        h.advance(600);

        // Nothing more was fetched, stored or signed in by a controller that is gone.
        for (const auto& client : h.made) {
            // Each client made keeps its single request, or none for the sign-in candidate.
            QVERIFY(client->requests.size() <= 1);
        }
        QCOMPARE(h.prefs->keys(), keys);
        if (wait == QLatin1String("sign-in")) {
            // The sign-in coroutine did finish and wrote its result, but no credentials were
            // stored.
            QVERIFY(signInResult.has_value());
            QVERIFY(!h.credentials->load().has_value());
        }
    }

    void identicalFetchesNotifyNobody() {
        Harness h;
        h.storeAccount();
        auto client = h.lineUp();
        // The fallback answers every fetch with the same two readings.
        client->fallback = QList{reading(100, 0), reading(95, 300)};
        auto& c = h.make();
        QSignalSpy state(&c, &GlucoseController::stateChanged);
        QSignalSpy history(&c, &GlucoseController::historyChanged);
        QSignalSpy last(&c, &GlucoseController::lastReadingChanged);
        const int writes = h.prefs->writeCount();
        // The second fetch returns data identical to the first.
        h.advance(30);
        QCOMPARE(client->requests.size(), 2);
        QCOMPARE(state.count(), 0);
        QCOMPARE(history.count(), 0);
        QCOMPARE(last.count(), 0);
        // Because the readings are identical, state, history and last reading emit no change
        // signals and no preference is written.
        QCOMPARE(h.prefs->writeCount(), writes); // the same snapshot is not rewritten
    }
};

QTEST_GUILESS_MAIN(ControllerTest)
#include "ControllerTest.moc"
