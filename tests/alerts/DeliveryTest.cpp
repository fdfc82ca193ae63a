// The scheduler and the permission guidance against an in-memory notification center.
#include "AlertNotificationCopy.h"
#include "InMemoryNotificationCenter.h"
#include "NotificationScheduler.h"
#include "PermissionGuidance.h"

#include <QCoroTask>
#include <QTest>

#include <memory>

using namespace dorvelle;
using Step = PermissionGuidance::NotificationStep;

namespace {

// Fixed clock for notificationStep; request start times are built as offsets from it.
const Instant now = instantFromUnixSeconds(1733390000);

// Only the identifier and the body vary between tests; the title and thread are fixed low-alert
// values.
AlertNotificationCopy copy(const QString& identifier, const QString& body = QStringLiteral("B")) {
    return AlertNotificationCopy{.title = QStringLiteral("Low Glucose"),
                                 .body = body,
                                 .identifier = identifier,
                                 .threadIdentifier = QStringLiteral("low")};
}

// Builds an enabled config with the given interruption level and sound setting; other fields keep
// AlertConfig defaults.
AlertConfig config(AlertConfig::InterruptionLevel level, bool sound) {
    AlertConfig c;
    c.enabled = true;
    c.interruptionLevel = level;
    c.soundEnabled = sound;
    return c;
}

// A scheduler whose center the test can look into.
struct Fixture {
    // Shared with the scheduler through the factory, so the test can inspect what the scheduler
    // posted and requested.
    std::shared_ptr<InMemoryNotificationCenter> center;
    // Counts factory calls, to show when and how often the scheduler asks for a center.
    int made = 0;
    // Declared after center and made, so both are initialised before the scheduler and its factory
    // exist. The factory captures this, so a Fixture must stay where it was built and must not be
    // copied or moved.
    NotificationScheduler scheduler;

    explicit Fixture(AuthorizationStatus status = AuthorizationStatus::authorized)
        : center(std::make_shared<InMemoryNotificationCenter>(status))
        , scheduler([this] {
            // Every call hands back the same center, so made counts requests for a center, not
            // distinct centers.
            ++made;
            return center;
        }) {}
};

} // namespace

class DeliveryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Building the scheduler leaves the factory unused. The status query, a delivery and an
    // authorization request then share one center, and the scheduler sets itself as that center's
    // delegate.
    void centerIsMadeOnFirstUseOnly() {
        Fixture f;
        QCOMPARE(f.made, 0);

        QCOMPARE(QCoro::waitFor(f.scheduler.authorizationStatus()),
                 AuthorizationStatus::authorized);
        // The task returned by deliver is not awaited; the test only needs the call to have asked
        // for the center.
        f.scheduler.deliver(copy(QStringLiteral("low.1")), AlertConfig{});
        QVERIFY(QCoro::waitFor(f.scheduler.requestAuthorization()));

        QCOMPARE(f.made, 1);
        QCOMPARE(f.center->delegate(), &f.scheduler);
    }

    // platformLevel is the integer of the interruption level the center receives, so the rows pin
    // active to 1, timeSensitive to 2 and critical to 3.
    void deliveryCarriesCopyAndSettings_data() {
        QTest::addColumn<AlertConfig::InterruptionLevel>("level");
        QTest::addColumn<bool>("sound");
        QTest::addColumn<int>("platformLevel");

        QTest::newRow("active with sound") << AlertConfig::InterruptionLevel::active << true << 1;
        QTest::newRow("time sensitive, silent")
            << AlertConfig::InterruptionLevel::timeSensitive << false << 2;
        QTest::newRow("critical") << AlertConfig::InterruptionLevel::critical << true << 3;
    }

    void deliveryCarriesCopyAndSettings() {
        QFETCH(AlertConfig::InterruptionLevel, level);
        QFETCH(bool, sound);
        QFETCH(int, platformLevel);

        Fixture f;
        // The task is not awaited; the checks below rely on the in-memory center having recorded
        // the post by the time deliver returns.
        f.scheduler.deliver(copy(QStringLiteral("low.1733390000"), QStringLiteral("62 mg/dL")),
                            config(level, sound));

        QCOMPARE(f.center->added().size(), 1);
        const auto& posted = f.center->added().constFirst();
        QCOMPARE(posted.identifier, QStringLiteral("low.1733390000"));
        QCOMPARE(posted.content.title, QStringLiteral("Low Glucose"));
        QCOMPARE(posted.content.body, QStringLiteral("62 mg/dL"));
        QCOMPARE(posted.content.threadIdentifier, QStringLiteral("low"));
        // Cast to int so the row's plain integer can be compared with the posted level.
        QCOMPARE(static_cast<int>(posted.content.interruptionLevel), platformLevel);
        QCOMPARE(posted.content.sound, sound);
    }

    // Deliveries go out as low.1, low.2 and low.1 again. The third replaces the first in its own
    // slot instead of adding a new one, so two remain and the first slot now holds the body
    // second.
    void sameIdentifierLeavesOneNotification() {
        Fixture f;
        const auto settings = config(AlertConfig::InterruptionLevel::timeSensitive, true);
        f.scheduler.deliver(copy(QStringLiteral("low.1"), QStringLiteral("first")), settings);
        f.scheduler.deliver(copy(QStringLiteral("low.2")), settings);
        f.scheduler.deliver(copy(QStringLiteral("low.1"), QStringLiteral("second")), settings);

        QCOMPARE(f.center->shown().size(), 2);
        QCOMPARE(f.center->shown()[0].content.body, QStringLiteral("second"));
    }

    // The caller learns whether the post reached the service: a failed one must not count as
    // an alert the user has seen.
    void deliveryReportsWhetherItArrived_data() {
        QTest::addColumn<AuthorizationStatus>("status");
        QTest::addColumn<bool>("postsFail");
        QTest::addColumn<PostOutcome>("outcome");
        QTest::newRow("allowed") << AuthorizationStatus::authorized << false
                                 << PostOutcome::delivered;
        QTest::newRow("provisional")
            << AuthorizationStatus::provisional << false << PostOutcome::delivered;
        QTest::newRow("service went away")
            << AuthorizationStatus::authorized << true << PostOutcome::failed;
        QTest::newRow("not allowed") << AuthorizationStatus::denied << false << PostOutcome::failed;
    }

    // added records every attempt, even a refused or failing one, while shown holds only accepted
    // notifications. The returned PostOutcome must agree with shown.
    void deliveryReportsWhetherItArrived() {
        QFETCH(AuthorizationStatus, status);
        QFETCH(bool, postsFail);
        QFETCH(PostOutcome, outcome);
        Fixture f(status);
        f.center->setPostsFail(postsFail);
        const auto low = copy(QStringLiteral("low.1"));
        const AlertConfig settings = config(AlertConfig::InterruptionLevel::timeSensitive, true);

        QCOMPARE(QCoro::waitFor(f.scheduler.deliver(low, settings)), outcome);
        QCOMPARE(f.center->added().size(), 1);
        QCOMPARE(f.center->shown().size(), outcome == PostOutcome::delivered ? 1 : 0);

        // Once the service takes posts again, the same copy goes through.
        f.center->setPostsFail(false);
        f.center->setStatus(AuthorizationStatus::authorized);
        // In rows that already delivered, this post reuses low.1 and replaces it, so shown holds
        // exactly one notification in every row.
        QCOMPARE(QCoro::waitFor(f.scheduler.deliver(low, settings)), PostOutcome::delivered);
        QCOMPARE(f.center->shown().size(), 1);
    }

    // While Dorvelle is in front a notification still shows, with sound only when it has one.
    void presentationWhileFrontmost_data() {
        QTest::addColumn<bool>("sound");
        QTest::newRow("sound on") << true;
        QTest::newRow("sound off") << false;
    }

    void presentationWhileFrontmost() {
        QFETCH(bool, sound);
        Fixture f;
        f.scheduler.deliver(copy(QStringLiteral("low.1")),
                            config(AlertConfig::InterruptionLevel::active, sound));

        // The center looks the options up by the identifier of a delivered post. Both rows expect
        // a banner, with sound matching the setting the copy was delivered with.
        const auto options = f.center->presentWhileFrontmost(QStringLiteral("low.1"));
        QVERIFY(options.has_value());
        QCOMPARE(*options, (PresentationOptions{.banner = true, .sound = sound}));
    }

    // Not allowed yet: nothing shows until the request is granted.
    void requestAuthorizationAsksForAlertsAndSound() {
        // With notDetermined, the delivery is not shown. After the request the center has recorded
        // exactly one request, for alerts and sound but no badge, and reports authorized.
        Fixture f(AuthorizationStatus::notDetermined);
        f.scheduler.deliver(copy(QStringLiteral("low.1")), AlertConfig{});
        QVERIFY(f.center->shown().isEmpty());

        QVERIFY(QCoro::waitFor(f.scheduler.requestAuthorization()));

        const QList<AuthorizationOptions> expected{
            AuthorizationOptions{.alert = true, .sound = true, .badge = false}};
        QCOMPARE(f.center->authorizationRequests(), expected);
        QCOMPARE(QCoro::waitFor(f.scheduler.authorizationStatus()),
                 AuthorizationStatus::authorized);
    }

    // A request that fails with an error reads as not granted. It leaves the status at
    // notDetermined instead of turning it to denied.
    void failingRequestReadsAsNotGranted() {
        Fixture f(AuthorizationStatus::notDetermined);
        f.center->setRequestFailure(QStringLiteral("service unavailable"));

        QCOMPARE(QCoro::waitFor(f.scheduler.requestAuthorization()), false);
        QCOMPARE(QCoro::waitFor(f.scheduler.authorizationStatus()),
                 AuthorizationStatus::notDetermined);
    }

    // Provisional counts as allowed and deliverable; ephemeral is treated like notDetermined,
    // neither deliverable nor asked.
    void permissionFromStatus_data() {
        QTest::addColumn<AuthorizationStatus>("status");
        QTest::addColumn<bool>("deliverable");
        QTest::addColumn<NotificationPermission>("permission");

        QTest::newRow("authorized")
            << AuthorizationStatus::authorized << true << NotificationPermission::allowed;
        QTest::newRow("provisional")
            << AuthorizationStatus::provisional << true << NotificationPermission::allowed;
        QTest::newRow("denied") << AuthorizationStatus::denied << false
                                << NotificationPermission::denied;
        QTest::newRow("not determined")
            << AuthorizationStatus::notDetermined << false << NotificationPermission::notAsked;
        QTest::newRow("ephemeral")
            << AuthorizationStatus::ephemeral << false << NotificationPermission::notAsked;
    }

    void permissionFromStatus() {
        QFETCH(AuthorizationStatus, status);
        QFETCH(bool, deliverable);
        QFETCH(NotificationPermission, permission);

        QCOMPARE(notificationPermissionState(status),
                 (NotificationPermissionState{.alertsDeliverable = deliverable,
                                              .permission = permission}));
    }

    // The rows follow which check wins first. Alerts off or an unread permission give none
    // whatever else holds, and allowed gives none even mid-request. notAsked becomes asking once a
    // request has started, and denied shows asking only while the request is younger than 120
    // seconds.
    void notificationStep_data() {
        using P = std::optional<NotificationPermission>;
        using T = std::optional<Instant>;
        QTest::addColumn<bool>("alertsEnabled");
        QTest::addColumn<P>("permission");
        QTest::addColumn<T>("requestStartedAt");
        QTest::addColumn<Step>("step");

        const T noRequest;
        const T started30sAgo = addSeconds(now, -30);
        const T started120sAgo = addSeconds(now, -120);
        // At 119.9 seconds the request still counts as asking, while exactly 120 seconds gives
        // turnedOff, so the window is open below 120 and closed at it.
        const T startedJustUnder120sAgo = addSeconds(now, -119.9);

        // Turning alerts off hides all guidance, even when permission is denied.
        QTest::newRow("alerts off")
            << false << P(NotificationPermission::denied) << noRequest << Step::none;
        // A nullopt permission means it has not been read yet; that gives none even while a
        // request is running.
        QTest::newRow("permission not read yet") << true << P() << started30sAgo << Step::none;
        QTest::newRow("allowed") << true << P(NotificationPermission::allowed) << noRequest
                                 << Step::none;
        QTest::newRow("allowed while asking")
            << true << P(NotificationPermission::allowed) << started30sAgo << Step::none;
        QTest::newRow("not asked")
            << true << P(NotificationPermission::notAsked) << noRequest << Step::notAsked;
        QTest::newRow("not asked while asking")
            << true << P(NotificationPermission::notAsked) << started30sAgo << Step::asking;
        QTest::newRow("denied") << true << P(NotificationPermission::denied) << noRequest
                                << Step::turnedOff;
        QTest::newRow("denied, request 30 s old")
            << true << P(NotificationPermission::denied) << started30sAgo << Step::asking;
        QTest::newRow("denied, request just under 120 s old")
            << true << P(NotificationPermission::denied) << startedJustUnder120sAgo << Step::asking;
        QTest::newRow("denied, request 120 s old")
            << true << P(NotificationPermission::denied) << started120sAgo << Step::turnedOff;
    }

    void notificationStep() {
        QFETCH(bool, alertsEnabled);
        QFETCH(std::optional<NotificationPermission>, permission);
        QFETCH(std::optional<Instant>, requestStartedAt);
        QFETCH(Step, step);

        QCOMPARE(
            PermissionGuidance::notificationStep(alertsEnabled, permission, requestStartedAt, now),
            step);
    }

    // none has no text at all, asking has a heading but an empty button title, and turnedOff's
    // detail is exactly the settings path from notificationsPath.
    void stepTexts() {
        using PermissionGuidance::stepText;
        QVERIFY(!stepText(Step::none));

        const auto notAsked = stepText(Step::notAsked);
        QVERIFY(notAsked);
        QCOMPARE(notAsked->heading, QStringLiteral("Dorvelle can\u2019t send notifications yet"));
        QCOMPARE(notAsked->buttonTitle, QStringLiteral("Allow Notifications"));
        QCOMPARE(notAsked->buttonToolTip,
                 QStringLiteral("Look again for your desktop\u2019s notification service."));

        const auto asking = stepText(Step::asking);
        QVERIFY(asking);
        QCOMPARE(asking->heading,
                 QStringLiteral("Looking for your desktop\u2019s notification service"));
        QVERIFY(asking->buttonTitle.isEmpty());

        const auto turnedOff = stepText(Step::turnedOff);
        QVERIFY(turnedOff);
        QCOMPARE(turnedOff->detail, PermissionGuidance::notificationsPath());
        QCOMPARE(turnedOff->buttonToolTip,
                 QStringLiteral("Open System Settings at Dorvelle\u2019s notification settings."));
    }

    // Names of settings items keep their words together; the text around them does not.
    void settingsPathsKeepItemNamesTogether() {
        // U+00A0 no-break spaces join the words inside each item name, while each U+203A separator
        // has ordinary spaces around it. A wrapped line can therefore break between items but
        // never inside one.
        QCOMPARE(PermissionGuidance::notificationsPath(),
                 QStringLiteral("System\u00A0Settings \u203A Notifications \u203A Dorvelle: turn "
                                "on Allow\u00A0notifications."));
        QCOMPARE(PermissionGuidance::focusGuidance(),
                 QStringLiteral("Time-Sensitive alerts can break through a Focus once it allows "
                                "them.  System\u00A0Settings \u203A Focus \u203A "
                                "Do\u00A0Not\u00A0Disturb \u203A Allowed\u00A0Apps: turn on "
                                "Time\u00A0Sensitive\u00A0Notifications, and the same in any "
                                "other Focus you use."));
    }

    // Only OS major versions 26 and 27 are pinned: 26 names the Focus pane, 27 names Do Not
    // Disturb.
    void focusButtonHint_data() {
        QTest::addColumn<int>("osMajorVersion");
        QTest::addColumn<QString>("hint");
        QTest::newRow("26") << 26
                            << QStringLiteral(
                                   "Open System Settings at Focus, to let Time-Sensitive alerts "
                                   "through.");
        QTest::newRow("27") << 27
                            << QStringLiteral("Open System Settings at Do Not Disturb, to let "
                                              "Time-Sensitive alerts through.");
    }

    void focusButtonHint() {
        QFETCH(int, osMajorVersion);
        QFETCH(QString, hint);
        QCOMPARE(PermissionGuidance::focusButtonHint(osMajorVersion), hint);
    }

    void backgroundActivity_data() {
        QTest::addColumn<int>("osMajorVersion");
        QTest::addColumn<QString>("text");
        // Builds the expected text from a pane name and a section label, each already holding its
        // no-break spaces.
        const auto path = [](const char16_t* items, const char16_t* label) {
            return QStringLiteral("System\u00A0Settings \u203A General \u203A ") +
                   QString::fromUtf16(items) + QStringLiteral(": under ") +
                   QString::fromUtf16(label) + QStringLiteral(", turn on Dorvelle.");
        };
        // The rows pin only 15 to Login Items & Extensions, with 14 and 25 back to plain Login
        // Items. The section label changes at 26 and again at 27.
        QTest::newRow("14") << 14
                            << path(u"Login\u00A0Items", u"Allow\u00A0in\u00A0the\u00A0Background");
        QTest::newRow("15") << 15
                            << path(u"Login\u00A0Items\u00A0&\u00A0Extensions",
                                    u"Allow\u00A0in\u00A0the\u00A0Background");
        QTest::newRow("25") << 25
                            << path(u"Login\u00A0Items", u"Allow\u00A0in\u00A0the\u00A0Background");
        QTest::newRow("26") << 26
                            << path(u"Login\u00A0Items", u"App\u00A0Background\u00A0Activity");
        QTest::newRow("27") << 27
                            << path(u"Login\u00A0Items", u"Background\u00A0App\u00A0Activity");
    }

    void backgroundActivity() {
        QFETCH(int, osMajorVersion);
        QFETCH(QString, text);
        QCOMPARE(PermissionGuidance::backgroundActivity(osMajorVersion), text);
    }

    // Only the applies row expects the tip. Each other row changes one input from it, showing that
    // each condition alone blocks the tip.
    void focusTip_data() {
        QTest::addColumn<bool>("paneVisible");
        QTest::addColumn<bool>("sheetOpen");
        QTest::addColumn<bool>("alertsEnabled");
        QTest::addColumn<NotificationPermission>("permission");
        QTest::addColumn<AlertConfig::InterruptionLevel>("level");
        QTest::addColumn<bool>("tipShown");
        QTest::addColumn<bool>("show");

        const auto allowed = NotificationPermission::allowed;
        const auto timeSensitive = AlertConfig::InterruptionLevel::timeSensitive;
        QTest::newRow("applies") << true << false << true << allowed << timeSensitive << false
                                 << true;
        QTest::newRow("shown before")
            << true << false << true << allowed << timeSensitive << true << false;
        QTest::newRow("sheet open")
            << true << true << true << allowed << timeSensitive << false << false;
        QTest::newRow("pane hidden")
            << false << false << true << allowed << timeSensitive << false << false;
        QTest::newRow("alerts off")
            << true << false << false << allowed << timeSensitive << false << false;
        QTest::newRow("denied") << true << false << true << NotificationPermission::denied
                                << timeSensitive << false << false;
        // With critical style the tip is not shown; in these rows only time-sensitive gets it.
        QTest::newRow("critical style")
            << true << false << true << allowed << AlertConfig::InterruptionLevel::critical << false
            << false;
    }

    void focusTip() {
        QFETCH(bool, paneVisible);
        QFETCH(bool, sheetOpen);
        QFETCH(bool, alertsEnabled);
        QFETCH(NotificationPermission, permission);
        QFETCH(AlertConfig::InterruptionLevel, level);
        QFETCH(bool, tipShown);
        QFETCH(bool, show);

        // enabled is set after config() because config() always turns it on; sound stays on in
        // every row.
        AlertConfig c = config(level, true);
        c.enabled = alertsEnabled;
        QCOMPARE(
            PermissionGuidance::shouldShowFocusTip(paneVisible, sheetOpen, c, permission, tipShown),
            show);
    }
};

// Runs every private slot under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(DeliveryTest)
#include "DeliveryTest.moc"
