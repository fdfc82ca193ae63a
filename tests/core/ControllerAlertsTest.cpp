// The controller's alert wiring: the permission step before each fetch, the alert pass after it,
// snoozing, re-evaluation after a settings change, the test notifications and the reset of the
// alert memory on account changes, against an in-memory notification center.
#include "ControllerHarness.h"

#include "../alerts/AlertTestPrinting.h"

#include <QSignalSpy>
#include <QTest>

using namespace dorvelle;
using namespace dorvelle::testing;

namespace {

using namespace std::chrono_literals;

// Reduces the posted requests to their titles in posting order, so a test can check which alerts
// went out and how often without matching identifiers or bodies.
QStringList titles(const QList<NotificationRequest>& requests) {
    QStringList result;
    for (const auto& request : requests) {
        result.append(request.content.title);
    }
    return result;
}

// Reads the persisted alert memory back for comparison with the controller's in-memory copy. A
// missing key gives nullopt; undecodable data gives whatever AlertState::fromJson returns for it.
std::optional<AlertState> storedAlertState(const PreferencesStore& prefs) {
    const auto data = prefs.data(alertStateKey);
    return data ? AlertState::fromJson(*data) : std::nullopt;
}

// Switches alerts on through the preference the controller reads, before make(), so the very first
// refresh already runs the permission step and the alert pass.
void enableAlerts(PreferencesStore& prefs) {
    prefs.set(QStringLiteral("alerts.enabled"), true);
}

} // namespace

// Every slot builds its own Harness, so preferences, clock, clients and notification center are
// never shared between tests.
class ControllerAlertsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A poll loop cancelled when its controller went away ends on the event loop.
    void cleanup() { settle(); }

    // Checks that a reading is judged once: the first pass posts, and later polls or a restart
    // with the same reading post nothing and write nothing.
    void urgentLowPostsOnceForTheSameReading() {
        Harness h;
        h.storeAccount();
        enableAlerts(*h.prefs);
        // 50 mg/dL, 60 seconds before start and falling. As the fallback, it is what every fetch
        // returns, so each poll sees the same timestamp.
        const GlucoseReading low = reading(50, 60, GlucoseTrend::singleDown);
        h.lineUp()->fallback = QList{low};
        auto& c = h.make();
        settle();

        QCOMPARE(c.alertsDeliverable(), true);
        QCOMPARE(c.notificationPermission(), std::optional{NotificationPermission::allowed});
        // The identifier is the kind plus the reading's time in Unix seconds: start is
        // 1'800'000'000 and the reading is 60 s earlier, giving 1799999940.
        const QList<NotificationRequest> expected{
            {QStringLiteral("urgentLow.1799999940"),
             {QStringLiteral("Urgent Low Glucose"),
              QStringLiteral("50 mg/dL, below your urgent-low alert level."),
              QStringLiteral("urgentLow"), NotificationInterruptionLevel::timeSensitive, true}}};
        QCOMPARE(h.notifications().added(), expected);
        // After the post arrived, the stored memory must match the in-memory one exactly.
        QCOMPARE(storedAlertState(*h.prefs), std::optional{c.alertState()});
        QCOMPARE(c.alertState().lastZone, std::optional{AlertKind::urgentLow});
        // The fired time is the time of the pass (start), not the reading's timestamp, which is 60
        // s earlier.
        QCOMPARE(c.alertState().lastFiredAt.value(AlertKind::urgentLow), start);

        // The next polls bring the same reading: nothing new is posted or stored.
        QSignalSpy stateSpy(&c, &GlucoseController::alertStateChanged);
        const int writes = h.prefs->writeCount();
        h.advance(30);
        h.advance(30);
        // Three fetches: the one at creation plus one per 30-second advance. So polls did run, yet
        // added nothing.
        QCOMPARE(h.made[0]->requests.size(), 3);
        QCOMPARE(h.notifications().added(), expected);
        QCOMPARE(stateSpy.count(), 0);
        QCOMPARE(h.prefs->writeCount(), writes);

        // Nor after a restart: the memory was stored.
        Harness again;
        again.prefs = h.prefs;
        again.credentials = std::make_shared<CredentialsStore>(*again.prefs, *h.keychain);
        // Its own clock is 90 s past start. Only the stored memory can now stop the same reading
        // from posting again.
        again.time->advance(90);
        again.lineUp()->fallback = QList{low};
        again.make();
        settle();
        // One fetch and no post: the duplicate was caught by the memory loaded from preferences.
        QCOMPARE(again.made[0]->requests.size(), 1);
        QVERIFY(again.notifications().added().isEmpty());
    }

    // The notification server went away after the permission was read: the alert is not
    // recorded as fired, so each refresh posts it again until it arrives, and then only once.
    void failedPostIsRetriedUntilItArrives_data() {
        // Two rows: a threshold alert decided from a reading, and a signal-lost alert decided
        // after fetches keep failing.
        QTest::addColumn<bool>("signalLost");
        QTest::addColumn<QString>("title");
        QTest::newRow("urgent low") << false << QStringLiteral("Urgent Low Glucose");
        QTest::newRow("signal lost") << true << QStringLiteral("Glucose Signal Lost");
    }
    // Posts fail for a while. Each try is recorded by the center but nothing is shown, and the
    // alert memory must stay as it was until a post gets through.
    void failedPostIsRetriedUntilItArrives() {
        QFETCH(bool, signalLost);
        QFETCH(QString, title);
        Harness h;
        h.storeAccount();
        enableAlerts(*h.prefs);
        // Memory of an earlier low episode, to show that it is left as it was.
        AlertState earlier;
        // An older low alert, two hours before start. It must survive both the failed tries and
        // the later successful one.
        earlier.lastFiredAt.insert(AlertKind::low, addSeconds(start, -7200));
        earlier.lastEvaluatedReadingTimestamp = addSeconds(start, -7200);
        h.prefs->set(alertStateKey, earlier.toJson());
        auto client = h.lineUp();
        if (signalLost) {
            // Signal-lost row: one 120 mg/dL reading at start, then every later fetch fails
            // offline, so no newer reading ever arrives.
            client->queue(QList{reading(120, 0)});
            client->fallback = DexcomError::network(QStringLiteral("offline"));
        } else {
            client->fallback = QList{reading(50, 60, GlucoseTrend::singleDown)};
        }
        // From here, every post reaches the center's list of added requests but fails, so nothing
        // shows.
        h.notifications().setPostsFail(true);
        auto& c = h.make();
        settle();
        // For the signal-lost row, this memory has the first fetch's reading in it.
        const AlertState before = c.alertState();
        if (!signalLost) {
            QCOMPARE(before, earlier);
        }

        // 31 minutes is past the signal-lost limit, so that row makes its first try here. The
        // urgent-low row only polls once more.
        h.advance(signalLost ? 31 * 60 : 30);
        h.advance(30);
        const qsizetype tried = h.notifications().added().size();
        // Urgent low: the first pass plus two polls make 3 tries. Signal lost: the first pass had
        // a fresh reading, so only the 31-minute poll and the one after it make 2.
        QCOMPARE(tried, signalLost ? 2 : 3);
        QCOMPARE(titles(h.notifications().added()), QStringList(tried, title));
        QVERIFY(h.notifications().shown().isEmpty());
        // Failed posts change neither the memory in use nor the stored copy.
        QCOMPARE(c.alertState(), before);
        QCOMPARE(storedAlertState(*h.prefs), std::optional{before});

        // With the server working again, the next poll posts once more and the notification
        // finally shows.
        h.notifications().setPostsFail(false);
        h.advance(30);
        QCOMPARE(h.notifications().added().size(), tried + 1);
        QCOMPARE(titles(h.notifications().shown()), QStringList{title});
        QVERIFY(c.alertState() != before);
        if (signalLost) {
            QVERIFY(c.alertState().lastSignalLostAt.has_value());
        } else {
            // Fired at start+90, the time of the third 30-second poll, when the post got through.
            // The older low entry is untouched.
            QCOMPARE(c.alertState().lastFiredAt.value(AlertKind::urgentLow), addSeconds(start, 90));
            QCOMPARE(c.alertState().lastFiredAt.value(AlertKind::low), addSeconds(start, -7200));
        }
        QCOMPARE(storedAlertState(*h.prefs), std::optional{c.alertState()});

        // Once the post has arrived, further polls post nothing.
        h.advance(30);
        h.advance(30);
        QCOMPARE(h.notifications().added().size(), tried + 1);
    }

    // While a post waits on the server its alert already counts as fired, but the stored memory
    // leaves it out until the server has taken it; what happens meanwhile decides what is kept.
    void memoryIsStoredOnceThePostArrives_data() {
        // What happens while the urgent-low post is held at the gate: nothing, a snooze, a
        // sign-out, or the server failing the held post.
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("nothing") << QStringLiteral("nothing");
        QTest::newRow("snoozed") << QStringLiteral("snooze");
        QTest::newRow("signed out") << QStringLiteral("signOut");
        QTest::newRow("the post fails") << QStringLiteral("fail");
    }
    void memoryIsStoredOnceThePostArrives() {
        QFETCH(QString, meanwhile);
        Harness h;
        // The held center blocks each post on postGate until release(). Its inner in-memory center
        // records what finally arrives.
        auto held = std::make_shared<HeldNotificationCenter>(AuthorizationStatus::authorized);
        held->postGate = std::make_shared<Gate>();
        h.center = held;
        h.storeAccount();
        enableAlerts(*h.prefs);
        h.lineUp()->fallback = QList{reading(50, 60)};
        auto& c = h.make();
        settle();
        // The first pass's post is now waiting. The alert already counts as fired in memory, but
        // nothing has been stored yet.
        QVERIFY(held->postGate->hasWaiters());
        QCOMPARE(c.alertState().lastFiredAt.value(AlertKind::urgentLow), start);
        QVERIFY(!h.prefs->contains(alertStateKey));

        if (meanwhile == QLatin1String("snooze")) {
            // A 30-minute snooze during the wait is stored at once. The stored memory holds only
            // the snooze (start+1800 s), without the pending urgent-low mark.
            c.snooze(30);
            AlertState snoozedOnly;
            snoozedOnly.snoozedUntil = addSeconds(start, 1800);
            QCOMPARE(storedAlertState(*h.prefs), std::optional{snoozedOnly});
        } else if (meanwhile == QLatin1String("signOut")) {
            // Signing out while the post is held.
            c.signOut();
        } else if (meanwhile == QLatin1String("fail")) {
            // The inner center will fail the post when the gate opens.
            held->inner.setPostsFail(true);
        }
        // Letting the held post go through to the inner center.
        held->postGate->release();
        settle();

        if (meanwhile == QLatin1String("fail")) {
            // Not seen, so not remembered: the next refresh decides it again.
            QCOMPARE(c.alertState(), AlertState{});
            QVERIFY(!h.prefs->contains(alertStateKey));
            return;
        }
        // In the three remaining rows the released post reaches the user, even after a sign-out.
        QCOMPARE(titles(held->inner.shown()), QStringList{QStringLiteral("Urgent Low Glucose")});
        if (meanwhile == QLatin1String("signOut")) {
            // The old account's alert must not come back as the memory of no account.
            QCOMPARE(c.alertState(), AlertState{});
            QVERIFY(!h.prefs->contains(alertStateKey));
            return;
        }
        // The fired time stays start, when the post was made, not the release time.
        QCOMPARE(c.alertState().lastFiredAt.value(AlertKind::urgentLow), start);
        const std::optional<Instant> snoozedUntil = meanwhile == QLatin1String("snooze")
                                                        ? std::optional{addSeconds(start, 1800)}
                                                        : std::nullopt;
        // Only the snooze row keeps a snooze. In the other rows snoozedUntil must be unset.
        QCOMPARE(c.alertState().snoozedUntil, snoozedUntil);
        // Once the post has arrived, the stored memory catches up with the in-memory one.
        QCOMPARE(storedAlertState(*h.prefs), std::optional{c.alertState()});
    }

    // Urgent low and falling fast decided in one pass; only the urgent-low post fails. The next
    // refresh posts urgent low again, but not the rate alert the user has already seen (its
    // identifier carries the time, so a repeat would be a second notification).
    void onlyTheAlertWhosePostFailedIsDecidedAgain() {
        Harness h;
        h.storeAccount();
        enableAlerts(*h.prefs);
        // A rate alert at 2 mg/dL a minute. The readings fall from 80 mg/dL 900 s before start to
        // 50 at start: 30 mg/dL in 15 minutes, exactly 2 a minute.
        h.prefs->set(QStringLiteral("alerts.rateAlertMgdlPerMin"), qint64{2});
        // Falling 2 mg/dL a minute, now below the urgent-low level.
        h.lineUp()->fallback =
            QList{reading(50, 0), reading(60, 300), reading(70, 600), reading(80, 900)};
        // Only the first post fails. The order at 224 shows urgent low is posted before falling
        // fast.
        h.notifications().failNextPosts(1);
        auto& c = h.make();
        settle();
        const QString urgentLow = QStringLiteral("Urgent Low Glucose");
        const QString fallingFast = QStringLiteral("Glucose Falling Fast");
        QCOMPARE(titles(h.notifications().added()), (QStringList{urgentLow, fallingFast}));
        QCOMPARE(titles(h.notifications().shown()), QStringList{fallingFast});
        // The failed urgent low is not recorded as fired, while the rate alert that arrived is
        // recorded at start and stored.
        QVERIFY(!c.alertState().lastFiredAt.contains(AlertKind::urgentLow));
        QCOMPARE(c.alertState().lastRateFiredAt, std::optional{start});
        QCOMPARE(storedAlertState(*h.prefs), std::optional{c.alertState()});

        // Two polls: the first reposts urgent low and it arrives; the second adds nothing.
        h.advance(30);
        h.advance(30);
        QCOMPARE(titles(h.notifications().added()),
                 (QStringList{urgentLow, fallingFast, urgentLow}));
        QCOMPARE(titles(h.notifications().shown()), (QStringList{fallingFast, urgentLow}));
        // Fired at start+30, the poll where the repost arrived. The rate alert keeps its first
        // time, so it was not decided again.
        QCOMPARE(c.alertState().lastFiredAt.value(AlertKind::urgentLow), addSeconds(start, 30));
        QCOMPARE(c.alertState().lastRateFiredAt, std::optional{start});
        QCOMPARE(storedAlertState(*h.prefs), std::optional{c.alertState()});
    }

    // A settings change re-runs the pass while the signal-lost post still waits on the server:
    // that alert is not decided a second time.
    void settingChangeWhileAPostIsUnderWayDoesNotRepeatIt() {
        Harness h;
        auto held = std::make_shared<HeldNotificationCenter>(AuthorizationStatus::authorized);
        h.center = held;
        h.storeAccount();
        enableAlerts(*h.prefs);
        auto client = h.lineUp();
        client->queue(QList{reading(120, 0)});
        client->fallback = DexcomError::network(QStringLiteral("offline"));
        auto& c = h.make();
        settle();
        // The gate is installed only after the first pass, so that fresh-reading pass runs freely.
        // The 31-minute poll's signal-lost post is then the one held.
        held->postGate = std::make_shared<Gate>();
        h.advance(31 * 60);
        QVERIFY(held->postGate->hasWaiters());

        // Two seconds later the settings change. setAlertConfig re-runs the pass while the post is
        // still at the gate.
        h.time->advance(2);
        AlertConfig config = c.alertConfig();
        config.kindEnabled[AlertKind::low] = true;
        c.setAlertConfig(config);
        settle();
        // After the release exactly one signal-lost post exists, so the re-run did not add a
        // second.
        held->postGate->release();
        settle();
        const QStringList signalLost{QStringLiteral("Glucose Signal Lost")};
        QCOMPARE(titles(held->inner.added()), signalLost);

        h.advance(30);
        QCOMPARE(titles(held->inner.added()), signalLost);
        // The recorded time is the 31-minute poll, not the settings change at start+31*60+2.
        QCOMPARE(c.alertState().lastSignalLostAt, std::optional{addSeconds(start, 31 * 60)});
        QCOMPARE(storedAlertState(*h.prefs), std::optional{c.alertState()});
    }

    // A server that answers after the time allowed but shows the notification anyway: the alert
    // counts as shown, not as one to post again on every poll.
    void slowServerGetsTheAlertOnce() {
        Harness h;
        h.storeAccount();
        enableAlerts(*h.prefs);
        h.notifications().setPostsUnanswered(true);
        h.lineUp()->fallback = QList{reading(50, 60)};
        auto& c = h.make();
        settle();
        h.advance(30);
        h.advance(30);
        QCOMPARE(titles(h.notifications().added()),
                 QStringList{QStringLiteral("Urgent Low Glucose")});
        QCOMPARE(c.alertState().lastFiredAt.value(AlertKind::urgentLow), start);
        QCOMPARE(storedAlertState(*h.prefs), std::optional{c.alertState()});
    }

    // When fetches fail, the pass still runs without a reading, so signal loss can be detected.
    void failedRefreshChecksTheSignalWithoutAReading() {
        Harness h;
        h.storeAccount();
        enableAlerts(*h.prefs);
        auto client = h.lineUp();
        client->queue(QList{reading(120, 0)});
        client->fallback = DexcomError::network(QStringLiteral("offline"));
        h.make();
        settle();
        // The first fetch succeeds with 120 mg/dL at start, so nothing is due yet.
        QVERIFY(h.notifications().added().isEmpty());

        // 31 minutes of failed fetches after that reading. The body gives the gap in minutes and
        // the last value.
        h.advance(31 * 60);
        QCOMPARE(titles(h.notifications().added()),
                 QStringList{QStringLiteral("Glucose Signal Lost")});
        QCOMPARE(h.notifications().added().first().content.body,
                 QStringLiteral("No new readings for 31 minutes.  Last reading was 120 mg/dL."));
    }

    // Columns: the status the center starts with, the status after a permission request, and the
    // permission the controller should then report.
    void withoutPermissionNothingChanges_data() {
        QTest::addColumn<AuthorizationStatus>("status");
        QTest::addColumn<AuthorizationStatus>("answer");
        QTest::addColumn<NotificationPermission>("permission");
        QTest::newRow("denied") << AuthorizationStatus::denied << AuthorizationStatus::denied
                                << NotificationPermission::denied;
        QTest::newRow("not determined, user declines")
            << AuthorizationStatus::notDetermined << AuthorizationStatus::denied
            << NotificationPermission::denied;
        QTest::newRow("not determined, no answer")
            << AuthorizationStatus::notDetermined << AuthorizationStatus::notDetermined
            << NotificationPermission::notAsked;
    }
    // Whatever the permission outcome, the reading is still shown, but no alert memory is created,
    // signalled or stored, and nothing is posted.
    void withoutPermissionNothingChanges() {
        QFETCH(AuthorizationStatus, status);
        QFETCH(AuthorizationStatus, answer);
        QFETCH(NotificationPermission, permission);
        Harness h;
        // A fresh center replaces the default authorized one. It starts at the row's status and
        // switches to the row's answer once asked.
        h.center = std::make_shared<InMemoryNotificationCenter>(status);
        h.notifications().setStatusAfterRequest(answer);
        h.storeAccount();
        enableAlerts(*h.prefs);
        h.lineUp()->fallback = QList{reading(50, 60)};
        auto& c = h.make();
        settle();

        QCOMPARE(c.state(), GlucoseDisplayState::loaded(reading(50, 60)));
        QCOMPARE(c.alertsDeliverable(), false);
        // An unanswered request stays undetermined and is reported as notAsked. A refusal, at
        // start or after asking, is reported as denied.
        QCOMPARE(c.notificationPermission(), std::optional{permission});
        QCOMPARE(c.alertState(), AlertState{});
        QVERIFY(!h.prefs->contains(alertStateKey));

        QSignalSpy stateSpy(&c, &GlucoseController::alertStateChanged);
        // Neither a manual re-evaluation nor a later poll may touch the memory without permission.
        c.reevaluateAlerts();
        h.advance(30);
        QCOMPARE(stateSpy.count(), 0);
        QVERIFY(!h.prefs->contains(alertStateKey));
        QVERIFY(h.notifications().added().isEmpty());
    }

    // Alerts are never switched on here.
    void alertsOffAskNothingAndMakeNoCenter() {
        Harness h;
        h.storeAccount();
        h.lineUp()->fallback = QList{reading(50, 60)};
        auto& c = h.make();
        // Two fetches: the one at creation plus one poll. Yet the center factory was never called
        // and no permission was read.
        h.advance(30);
        QCOMPARE(h.made[0]->requests.size(), 2);
        QCOMPARE(h.centersMade, 0);
        QCOMPARE(c.notificationPermission(), std::nullopt);
        QCOMPARE(c.alertState(), AlertState{});
        QVERIFY(!h.prefs->contains(alertStateKey));
    }

    // The automatic request happens once per run, even if the question is dismissed. Switching
    // alerts on asks each time.
    void automaticRequestOncePerRunSwitchingOnAsksEveryTime() {
        Harness h;
        h.center = std::make_shared<InMemoryNotificationCenter>(AuthorizationStatus::notDetermined);
        // The user dismisses the question: it stays undetermined and could be asked again.
        h.notifications().setStatusAfterRequest(AuthorizationStatus::notDetermined);
        h.storeAccount();
        enableAlerts(*h.prefs);
        auto& c = h.make();
        settle();
        // The permission request asks for alert and sound, never the badge.
        const QList<AuthorizationOptions> alertAndSound{
            AuthorizationOptions{.alert = true, .sound = true, .badge = false}};
        QCOMPARE(h.notifications().authorizationRequests(), alertAndSound);
        // The request counts as made even though the answer left the status undetermined. The
        // start time is cleared once it returned.
        QVERIFY(c.hasRequestedNotificationAuthorization());
        QCOMPARE(c.notificationRequestStartedAt(), std::nullopt);

        // Two more polls while still undetermined: the count stays at one.
        h.advance(30);
        h.advance(30);
        QCOMPARE(h.made[0]->requests.size(), 3);
        QCOMPARE(h.notifications().authorizationRequests().size(), 1);

        // Each switch-on asks again, even when alerts are already on: 1 + 2 makes 3 requests.
        awaitVoid(c.setAlertsEnabled(true));
        awaitVoid(c.setAlertsEnabled(true));
        QCOMPARE(h.notifications().authorizationRequests().size(), 3);
        // Switching off asks nothing, and it is saved as false in the preferences.
        awaitVoid(c.setAlertsEnabled(false));
        QCOMPARE(h.notifications().authorizationRequests().size(), 3);
        QCOMPARE(c.alertConfig().enabled, false);
        QCOMPARE(h.prefs->boolean(QStringLiteral("alerts.enabled")), std::optional{false});
        QCOMPARE(c.notificationRequestStartedAt(), std::nullopt);

        // A refresh with alerts off asks nothing and leaves the permission as it was.
        h.advance(30);
        QCOMPARE(h.notifications().authorizationRequests().size(), 3);
    }

    // While a permission request is open, its start time is exposed. It is cleared once the
    // request returns.
    void requestStartTimeIsSetWhileTheQuestionIsOpen() {
        Harness h;
        auto held = std::make_shared<HeldNotificationCenter>(AuthorizationStatus::notDetermined);
        held->requestGate = std::make_shared<Gate>();
        h.center = held;
        auto& c = h.make();
        // The request starts 5 s after start, so the recorded start time can be told apart from
        // start.
        h.time->advance(5);
        c.setAlertsEnabled(true);
        settle();
        QCOMPARE(c.notificationRequestStartedAt(), std::optional{addSeconds(start, 5)});
        // While the question is open, no permission is reported yet.
        QCOMPARE(c.notificationPermission(), std::nullopt);
        held->requestGate->release();
        settle();
        // After the answer, the start time is gone and alerts are deliverable.
        QCOMPARE(c.notificationRequestStartedAt(), std::nullopt);
        QCOMPARE(c.notificationPermission(), std::optional{NotificationPermission::allowed});
        QCOMPARE(c.alertsDeliverable(), true);
    }

    // Rows: the account changes while the permission is being asked, or while the status is being
    // read.
    void accountChangeDuringPermissionStepDropsTheRefresh_data() {
        QTest::addColumn<bool>("holdRequest");
        QTest::newRow("while asking") << true;
        QTest::newRow("while reading the status") << false;
    }
    void accountChangeDuringPermissionStepDropsTheRefresh() {
        QFETCH(bool, holdRequest);
        Harness h;
        auto held = std::make_shared<HeldNotificationCenter>(AuthorizationStatus::authorized);
        // The same gate goes into whichever step the row picks, so one release ends that wait.
        const auto gate = std::make_shared<Gate>();
        (holdRequest ? held->requestGate : held->statusGate) = gate;
        h.center = held;
        h.storeAccount();
        enableAlerts(*h.prefs);
        auto client = h.lineUp();
        client->fallback = QList{reading(50, 60)};
        auto& c = h.make();
        settle();
        // The first refresh is stuck in the permission step, before any fetch.
        QVERIFY(gate->hasWaiters());

        // Signing out before the permission step finishes must drop that refresh entirely.
        c.signOut();
        gate->release();
        settle();
        // No fetch, no refresh time, signed-out display, no post and no stored memory.
        QCOMPARE(client->requests.size(), 0);
        QCOMPARE(c.lastRefreshAt(), std::nullopt);
        QCOMPARE(c.state(), GlucoseDisplayState::signedOut());
        QVERIFY(h.notifications().added().isEmpty());
        QVERIFY(!h.prefs->contains(alertStateKey));
    }

    // Changing accounts must not carry the snooze or fired marks over. A sign-out removes the
    // memory entirely.
    void accountChangesForgetTheAlertMemory() {
        Harness h;
        h.storeAccount();
        enableAlerts(*h.prefs);
        // Snoozed for an hour, and urgent low fired 60 s before start.
        AlertState stored;
        stored.snoozedUntil = addSeconds(start, 3600);
        stored.lastFiredAt.insert(AlertKind::urgentLow, addSeconds(start, -60));
        h.prefs->set(alertStateKey, stored.toJson());
        h.lineUp()->fallback = QList{reading(50, 0)};
        auto& c = h.make();
        settle();
        // Snoozed: the stored memory is kept as it was and nothing is posted.
        QCOMPARE(c.alertState(), stored);
        QCOMPARE(c.activeSnoozeUntil(), stored.snoozedUntil);
        QVERIFY(h.notifications().added().isEmpty());

        // Signing in to another account must not carry the snooze over to its lows.
        auto bob = h.lineUp();
        bob->fallback = QList{reading(52, 0)};
        // signIn yields nullopt when it succeeds.
        QCOMPARE(await(c.signIn(QStringLiteral("bob"), QStringLiteral("pw"), DexcomRegion::ous)),
                 std::nullopt);
        settle();
        QCOMPARE(titles(h.notifications().added()),
                 QStringList{QStringLiteral("Urgent Low Glucose")});
        QCOMPARE(c.alertState().snoozedUntil, std::nullopt);
        // The new account's memory is stored.
        QVERIFY(h.prefs->contains(alertStateKey));

        // A snooze under the new account, then a sign-out: memory emptied, stored key removed, no
        // snooze left.
        c.snooze(30);
        QVERIFY(c.activeSnoozeUntil());
        c.signOut();
        QCOMPARE(c.alertState(), AlertState{});
        QVERIFY(!h.prefs->contains(alertStateKey));
        QCOMPARE(c.activeSnoozeUntil(), std::nullopt);
    }

    // Undecodable stored memory loads as empty, and the next save overwrites it.
    void undecodableStoredMemoryStartsEmpty() {
        Harness h;
        enableAlerts(*h.prefs);
        h.prefs->set(alertStateKey, QByteArray("{not json"));
        auto& c = h.make();
        QCOMPARE(c.alertState(), AlertState{});
        // Replaced by the next save.
        c.snooze(10);
        QCOMPARE(storedAlertState(*h.prefs), std::optional{c.alertState()});
    }

    // Snooze length is clamped to between one minute and one day. 5000 minutes would be 300000 s,
    // so it becomes 86400 s.
    void snoozeClampsItsLength_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<double>("seconds");
        // Zero and negative lengths both become 60 s.
        QTest::newRow("0 is one minute") << true << qint64{0} << 60.0;
        QTest::newRow("negative is one minute") << true << qint64{-5} << 60.0;
        QTest::newRow("30 minutes") << true << qint64{30} << 1800.0;
        QTest::newRow("5000 is a day") << true << qint64{5000} << 86400.0;
        // With alerts off, a snooze changes nothing.
        QTest::newRow("alerts off: nothing") << false << qint64{30} << 0.0;
    }
    // Checks the clamped end time in memory and in storage. The snooze ends once the clock reaches
    // that time.
    void snoozeClampsItsLength() {
        QFETCH(bool, enabled);
        QFETCH(qint64, minutes);
        QFETCH(double, seconds);
        Harness h;
        if (enabled) {
            enableAlerts(*h.prefs);
        }
        auto& c = h.make();
        // Baseline for proving that a snooze with alerts off writes nothing.
        const int writes = h.prefs->writeCount();
        c.snooze(minutes);
        if (!enabled) {
            QCOMPARE(c.alertState(), AlertState{});
            QCOMPARE(h.prefs->writeCount(), writes);
            QCOMPARE(c.activeSnoozeUntil(), std::nullopt);
            return;
        }
        const Instant until = addSeconds(start, seconds);
        QCOMPARE(c.alertState().snoozedUntil, std::optional{until});
        QCOMPARE(storedAlertState(*h.prefs), std::optional{c.alertState()});
        QCOMPARE(c.activeSnoozeUntil(), std::optional{until});
        // Advancing exactly the snooze length ends it: at the end time, the snooze is no longer
        // active.
        h.time->advance(seconds);
        QCOMPARE(c.activeSnoozeUntil(), std::nullopt);
        QVERIFY(h.notifications().added().isEmpty());
    }

    // Ending a snooze posts the current reading's alert only when a snooze was active.
    void endSnoozeJudgesTheReadingAgain_data() {
        QTest::addColumn<bool>("snoozed");
        QTest::addColumn<QStringList>("posted");
        QTest::newRow("snoozed") << true << QStringList{QStringLiteral("Urgent Low Glucose")};
        QTest::newRow("not snoozed: nothing happens") << false << QStringList();
    }
    // The stored memory marks the low reading as already judged, so only endSnooze can make it
    // post.
    void endSnoozeJudgesTheReadingAgain() {
        QFETCH(bool, snoozed);
        QFETCH(QStringList, posted);
        Harness h;
        h.storeAccount();
        enableAlerts(*h.prefs);
        const GlucoseReading low = reading(50, 60);
        // The reading was judged before: the refresh's pass posts nothing for it.
        AlertState stored;
        // Same timestamp as the fetched reading, so the refresh's pass treats it as evaluated and
        // posts nothing.
        stored.lastEvaluatedReadingTimestamp = low.timestamp;
        if (snoozed) {
            stored.snoozedUntil = addSeconds(start, 600);
        }
        h.prefs->set(alertStateKey, stored.toJson());
        h.lineUp()->fallback = QList{low};
        auto& c = h.make();
        settle();
        QVERIFY(h.notifications().added().isEmpty());

        QSignalSpy stateSpy(&c, &GlucoseController::alertStateChanged);
        const int writes = h.prefs->writeCount();
        // In the snoozed row, ending the snooze judges the reading again and posts urgent low. In
        // the other row, nothing is signalled or written.
        c.endSnooze();
        QCOMPARE(titles(h.notifications().added()), posted);
        QCOMPARE(c.alertState().snoozedUntil, std::nullopt);
        if (!snoozed) {
            QCOMPARE(stateSpy.count(), 0);
            QCOMPARE(h.prefs->writeCount(), writes);
        } else {
            QCOMPARE(storedAlertState(*h.prefs), std::optional{c.alertState()});
        }
    }

    // Switching alerts on judges the shown reading. A settings change judges it again even though
    // it was already evaluated.
    void settingChangesJudgeTheCurrentReadingAgain() {
        Harness h;
        h.storeAccount();
        // 65 is low, but low alerts are off by default, and so are alerts.
        h.lineUp()->fallback = QList{reading(65, 60)};
        auto& c = h.make();
        settle();

        // 65 mg/dL is low, but the low kind is off, so nothing posts. The reading is still
        // recorded as evaluated.
        awaitVoid(c.setAlertsEnabled(true));
        QCOMPARE(c.alertsDeliverable(), true);
        QVERIFY(h.notifications().added().isEmpty());
        QCOMPARE(c.alertState().lastEvaluatedReadingTimestamp,
                 std::optional{reading(65, 60).timestamp});

        QSignalSpy configSpy(&c, &GlucoseController::alertConfigChanged);
        AlertConfig config = c.alertConfig();
        config.kindEnabled[AlertKind::low] = true;
        // Turning the low kind on re-judges the same reading, posts Low Glucose and saves the
        // normalized configuration.
        c.setAlertConfig(config);
        QCOMPARE(configSpy.count(), 1);
        QCOMPARE(AlertConfig::load(*h.prefs), config.normalized());
        QCOMPARE(titles(h.notifications().added()), QStringList{QStringLiteral("Low Glucose")});

        // The same configuration again changes and posts nothing.
        c.setAlertConfig(config);
        QCOMPARE(configSpy.count(), 1);
        QCOMPARE(h.notifications().added().size(), 1);
    }

    // Switching alerts on makes the center on the spot and alerts at once for the reading already
    // shown.
    void switchingAlertsOnAlertsForTheShownReadingAtOnce() {
        Harness h;
        h.storeAccount();
        h.lineUp()->fallback = QList{reading(45, 60)};
        auto& c = h.make();
        settle();
        // No center was made while alerts were off.
        QCOMPARE(h.centersMade, 0);
        awaitVoid(c.setAlertsEnabled(true));
        QCOMPARE(titles(h.notifications().added()),
                 QStringList{QStringLiteral("Urgent Low Glucose")});
        QCOMPARE(h.prefs->boolean(QStringLiteral("alerts.enabled")), std::optional{true});
    }

    // 08:00 UTC: daytime here, 23:00 in a zone nine hours behind, inside quiet hours there. The
    // zone is read on every pass, so moving it while the app runs counts from the next reading.
    void quietHoursFollowTheCurrentTimeZone_data() {
        QTest::addColumn<int>("offsetHours");
        QTest::addColumn<int>("laterOffsetHours");
        QTest::addColumn<QStringList>("posted");
        QTest::addColumn<QStringList>("postedLater");
        const QStringList low{QStringLiteral("Low Glucose")};
        QTest::newRow("day") << 0 << 0 << low << QStringList();
        QTest::newRow("night") << -9 << -9 << QStringList() << QStringList();
        QTest::newRow("moved out of the night") << -9 << 0 << QStringList() << low;
    }
    // Quiet hours are judged in whatever zone the environment reports at each pass, so a zone
    // change applies from the next reading.
    void quietHoursFollowTheCurrentTimeZone() {
        QFETCH(int, offsetHours);
        QFETCH(int, laterOffsetHours);
        QFETCH(QStringList, posted);
        QFETCH(QStringList, postedLater);
        Harness h;
        // A fixed-offset zone in seconds: -9 hours is -32400.
        h.timeZone = QTimeZone(offsetHours * 3600);
        h.storeAccount();
        AlertConfig config;
        config.enabled = true;
        config.kindEnabled[AlertKind::low] = true;
        // Default quiet hours. The test expects 23:00 to fall inside them and 08:00 outside.
        config.quietHours = QuietHours{};
        config.save(*h.prefs);
        auto client = h.lineUp();
        client->fallback = QList{reading(65, 60)};
        auto& c = h.make();
        settle();
        QCOMPARE(c.alertConfig().quietHours.has_value(), true);
        QCOMPARE(titles(h.notifications().added()), posted);
        // The zone is recorded as low even when quiet hours held the post back.
        QCOMPARE(c.alertState().lastZone, std::optional{AlertKind::low});

        h.timeZone = QTimeZone(laterOffsetHours * 3600);
        // A newer reading, 64 mg/dL at 240 s after start. The 300-second advance polls after its
        // time, so there is a new reading to judge.
        client->fallback = QList{reading(64, -240)};
        h.advance(300);
        QCOMPARE(titles(h.notifications().added()), posted + postedLater);
    }

    // Each sample kind, with the title and the mmol/L body it produces.
    void sampleAlerts_data() {
        QTest::addColumn<AlertSample>("sample");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::newRow("threshold")
            << AlertSample::threshold << QStringLiteral("Urgent High Glucose")
            << QStringLiteral("13.9 mmol/L, above your urgent-high alert "
                              "level.");
        QTest::newRow("signal lost")
            << AlertSample::signalLost << QStringLiteral("Glucose Signal Lost")
            << QStringLiteral("No new readings for 30 minutes.  Last reading was 6.7 mmol/L.");
        QTest::newRow("rate") << AlertSample::rateOfChange << QStringLiteral("Glucose Falling Fast")
                              << QStringLiteral("Falling quickly - now 5.3 mmol/L.");
        QTest::newRow("predicted low")
            << AlertSample::predictedLow << QStringLiteral("Urgent Low Predicted")
            << QStringLiteral("Trending toward your urgent-low level - now 4.9 mmol/L.");
    }
    // Samples ask for permission when it is undetermined, and use the sound and interruption-level
    // preferences. They leave the alert memory untouched.
    void sampleAlerts() {
        QFETCH(AlertSample, sample);
        QFETCH(QString, title);
        QFETCH(QString, body);
        Harness h;
        h.center = std::make_shared<InMemoryNotificationCenter>(AuthorizationStatus::notDetermined);
        // Sound off and a critical interruption level must carry into the sample's content.
        h.prefs->set(QStringLiteral("alerts.soundEnabled"), false);
        h.prefs->set(QStringLiteral("alerts.interruptionLevel"), QStringLiteral("critical"));
        auto& c = h.make();
        // The unit set here makes the sample bodies read in mmol/L.
        c.setUnit(GlucoseUnit::mmol);
        awaitVoid(c.sendSampleAlert(sample));
        QCOMPARE(h.notifications().authorizationRequests().size(), 1);
        QCOMPARE(c.notificationPermission(), std::optional{NotificationPermission::allowed});
        QCOMPARE(h.notifications().added().size(), 1);
        const NotificationContent content = h.notifications().added().first().content;
        QCOMPARE(content.title, title);
        QCOMPARE(content.body, body);
        QCOMPARE(content.interruptionLevel, NotificationInterruptionLevel::critical);
        QCOMPARE(content.sound, false);
        // A sample is not remembered as a fired alert.
        QCOMPARE(c.alertState(), AlertState{});
        QVERIFY(!h.prefs->contains(alertStateKey));

        // Refused: asked again, nothing posted.
        Harness denied;
        denied.center = std::make_shared<InMemoryNotificationCenter>(AuthorizationStatus::denied);
        auto& d = denied.make();
        awaitVoid(d.sendSampleAlert(sample));
        QCOMPARE(denied.notifications().authorizationRequests().size(), 1);
        QCOMPARE(d.notificationPermission(), std::optional{NotificationPermission::denied});
        QVERIFY(denied.notifications().added().isEmpty());
    }

    // Without a center factory, no alert can be delivered. The reading is shown and permission is
    // reported as never asked.
    void noNotificationCenterMeansNothingCanBeShown() {
        Harness h;
        h.storeAccount();
        enableAlerts(*h.prefs);
        h.lineUp()->fallback = QList{reading(50, 60)};
        // Built directly instead of through Harness::make, so makeNotificationCenter and timeZone
        // are left unset, and the wake source is null.
        ControllerEnvironment environment{h.time, h.time, nullptr, {}};
        // The factory hands out the front lined client without removing it.
        GlucoseController c(
            h.credentials, h.prefs,
            [&h](DexcomRegion, const QString&, const QString&) { return h.lined.front(); },
            std::move(environment));
        settle();
        QCOMPARE(c.state(), GlucoseDisplayState::loaded(reading(50, 60)));
        QCOMPARE(c.alertsDeliverable(), false);
        QCOMPARE(c.notificationPermission(), std::optional{NotificationPermission::notAsked});
        QVERIFY(!h.prefs->contains(alertStateKey));
    }

    // The controller is destroyed while the permission request is held. After the release, the
    // queued test notification must not be posted.
    void controllerGoneWhileAskingIsSafe() {
        Harness h;
        auto held = std::make_shared<HeldNotificationCenter>(AuthorizationStatus::notDetermined);
        held->requestGate = std::make_shared<Gate>();
        h.center = held;
        auto& c = h.make();
        c.setAlertsEnabled(true);
        c.sendTestNotification();
        settle();
        // Destroying the controller before the gate opens. cleanup() then settles whatever that
        // leaves on the event loop.
        h.controller.reset();
        held->requestGate->release();
        settle();
        QVERIFY(held->inner.added().isEmpty());
    }
};

// Runs the slots with a non-GUI application, so settle() can drive coroutines and timers on its
// event loop.
QTEST_GUILESS_MAIN(ControllerAlertsTest)
#include "ControllerAlertsTest.moc"
