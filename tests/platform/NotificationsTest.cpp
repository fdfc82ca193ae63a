// The desktop notification center against a notification server on a private session bus. The
// server is an in-process stand-in on its own bus connection: every call still crosses the bus,
// and the test can read exactly what arrived.
#include "AlertNotificationCopy.h"
#include "FreedesktopNotificationCenter.h"
#include "NotificationScheduler.h"
#include "NotificationStandIn.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusContext>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

using namespace dorvelle;
using namespace std::chrono_literals;

namespace {

NotificationRequest request(const QString& identifier, const QString& title = QStringLiteral("T")) {
    return NotificationRequest{.identifier = identifier,
                               .content = NotificationContent{.title = title,
                                                              .body = QStringLiteral("B"),
                                                              .threadIdentifier = {},
                                                              .interruptionLevel = {},
                                                              .sound = false}};
}

// A notification server that answers but refuses every notification with an error, as a broken
// or overloaded one does.
class RefusingServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit RefusingServer(QDBusConnection connection)
        : _connection(std::move(connection)) {
        const QString path = QStringLiteral("/org/freedesktop/Notifications");
        if (!_connection.registerObject(path, this, QDBusConnection::ExportAllSlots) ||
            !_connection.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
            qFatal("refusing server: %s", qPrintable(_connection.lastError().message()));
        }
    }
    ~RefusingServer() override {
        _connection.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        _connection.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    }

    int notifyCalls = 0;

public Q_SLOTS:
    uint Notify(const QString&, uint, const QString&, const QString&, const QString&,
                const QStringList&, const QVariantMap&, int) {
        ++notifyCalls;
        sendErrorReply(QDBusError::Failed, QStringLiteral("too many notifications"));
        return 0;
    }
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
        vendor = QStringLiteral("Dorvelle tests");
        version = QStringLiteral("1.0");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("refusing");
    }

private:
    QDBusConnection _connection;
};

} // namespace

class NotificationsTest : public QObject {
    Q_OBJECT

    // The server side lives on its own connection, as a separate process would.
    std::unique_ptr<NotificationStandIn> startServer() {
        ++_serverCount;
        const QString name = QStringLiteral("stand-in-%1").arg(_serverCount);
        auto connection = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
        auto server = std::make_unique<NotificationStandIn>();
        if (!server->registerOn(connection)) {
            qFatal("stand-in: %s", qPrintable(server->error()));
        }
        return server;
    }

    // Waits until every post made so far has been answered (or has failed).
    static void waitForPosts(QSignalSpy& finished, int count) {
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), count, 5000);
    }

    int _serverCount = 0;

private Q_SLOTS:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
            QSKIP("needs a private session bus: run through tests/support/with-session-bus");
        }
    }

    void alertCopyArrivesAsNotify_data() {
        QTest::addColumn<AlertConfig::InterruptionLevel>("level");
        QTest::addColumn<bool>("sound");
        QTest::addColumn<int>("urgency");
        QTest::addColumn<int>("expireTimeout");
        QTest::addColumn<bool>("resident");

        QTest::newRow("active, sound")
            << AlertConfig::InterruptionLevel::active << true << 1 << -1 << false;
        QTest::newRow("time sensitive, silent")
            << AlertConfig::InterruptionLevel::timeSensitive << false << 2 << -1 << false;
        QTest::newRow("critical, sound")
            << AlertConfig::InterruptionLevel::critical << true << 2 << 0 << true;
    }

    // The whole way from an alert copy and the user's settings to the server's Notify call.
    void alertCopyArrivesAsNotify() {
        QFETCH(AlertConfig::InterruptionLevel, level);
        QFETCH(bool, sound);
        QFETCH(int, urgency);
        QFETCH(int, expireTimeout);
        QFETCH(bool, resident);

        const auto server = startServer();
        auto center = std::make_shared<FreedesktopNotificationCenter>();
        QSignalSpy finished(center.get(), &FreedesktopNotificationCenter::postFinished);
        NotificationScheduler scheduler([center] { return center; });
        AlertConfig config;
        config.interruptionLevel = level;
        config.soundEnabled = sound;
        const GlucoseReading reading{.valueMgdl = 54,
                                     .trend = GlucoseTrend::singleDown,
                                     .timestamp = instantFromUnixSeconds(1733390000)};
        const auto copy =
            AlertNotificationCopy::threshold(AlertKind::urgentLow, reading, GlucoseUnit::mgdl);

        auto delivered = scheduler.deliver(copy, config);
        waitForPosts(finished, 1);
        QVERIFY(delivered.isReady());
        QCOMPARE(QCoro::waitFor(delivered), PostOutcome::delivered);

        QCOMPARE(server->calls().size(), 1);
        const auto& call = server->calls().constFirst();
        QCOMPARE(call.appName, QStringLiteral("Dorvelle"));
        QCOMPARE(call.replacesId, 0u);
        QCOMPARE(call.summary, QStringLiteral("Urgent Low Glucose"));
        QCOMPARE(call.body, QStringLiteral("54 mg/dL, below your urgent-low alert level."));
        QVERIFY(call.actions.isEmpty());
        QCOMPARE(call.expireTimeout, expireTimeout);
        QCOMPARE(call.hints.value(QStringLiteral("desktop-entry")).toString(),
                 QStringLiteral("com.ombrix.dorvelle"));
        QCOMPARE(call.hintSignatures.value(QStringLiteral("urgency")), QStringLiteral("y"));
        QCOMPARE(call.hints.value(QStringLiteral("urgency")).toInt(), urgency);
        QCOMPARE(call.hints.value(QStringLiteral("resident")).toBool(), resident);
        QCOMPARE(call.hints.value(QStringLiteral("x-dorvelle-thread")).toString(),
                 QStringLiteral("urgentLow"));
        if (sound) {
            QCOMPARE(call.hints.value(QStringLiteral("sound-name")).toString(),
                     QStringLiteral("message-new-instant"));
            QVERIFY(!call.hints.contains(QStringLiteral("suppress-sound")));
        } else {
            QCOMPARE(call.hintSignatures.value(QStringLiteral("suppress-sound")),
                     QStringLiteral("b"));
            QCOMPARE(call.hints.value(QStringLiteral("suppress-sound")).toBool(), true);
            QVERIFY(!call.hints.contains(QStringLiteral("sound-name")));
        }
        QCOMPARE(finished.constFirst().at(1).toUInt(), call.id);
    }

    // Posted back to back, before the server has answered the first: the second still knows
    // the first one's id, so one notification is left and the other identifier gets its own.
    void sameIdentifierReplaces() {
        const auto server = startServer();
        FreedesktopNotificationCenter center;
        QSignalSpy finished(&center, &FreedesktopNotificationCenter::postFinished);

        center.add(request(QStringLiteral("low.1"), QStringLiteral("first")));
        center.add(request(QStringLiteral("low.1"), QStringLiteral("second")));
        center.add(request(QStringLiteral("high.2")));
        QCOMPARE(finished.count(), 0); // nothing waited for the server
        waitForPosts(finished, 3);

        const auto& calls = server->calls();
        QCOMPARE(calls.size(), 3);
        QCOMPARE(calls[0].replacesId, 0u);
        QCOMPARE(calls[1].replacesId, calls[0].id);
        QCOMPARE(calls[1].summary, QStringLiteral("second"));
        QCOMPARE(calls[2].replacesId, 0u);
        QCOMPARE(server->open().size(), 2);
    }

    void closedNotificationIsNotReplaced_data() {
        QTest::addColumn<bool>("restartServer");
        QTest::newRow("dismissed by the user") << false;
        QTest::newRow("server restarted") << true;
    }

    // Once the server has let go of an id, a later post with the same identifier is a new
    // notification: the old id may by then belong to someone else's.
    void closedNotificationIsNotReplaced() {
        QFETCH(bool, restartServer);

        auto server = startServer();
        FreedesktopNotificationCenter center;
        QSignalSpy finished(&center, &FreedesktopNotificationCenter::postFinished);
        center.add(request(QStringLiteral("signalLost.1")));
        waitForPosts(finished, 1);

        if (restartServer) {
            server.reset();
            server = startServer();
        } else {
            server->dismiss(server->calls().constFirst().id);
        }
        // A round trip on the center's connection: the bus delivers the close (or the owner
        // change) before this answer.
        QCOMPARE(QCoro::waitFor(center.authorizationStatus()), AuthorizationStatus::authorized);

        center.add(request(QStringLiteral("signalLost.1")));
        waitForPosts(finished, 2);
        QCOMPARE(server->calls().constLast().replacesId, 0u);
    }

    // A post reports whether the server took it, so that an alert the user never saw is not
    // counted as shown, and one a slow server still shows is not posted again. The permission
    // was read while the server was fine.
    void postReportsWhetherTheServerTookIt_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<PostOutcome>("outcome");
        QTest::newRow("answers") << QStringLiteral("answers") << PostOutcome::delivered;
        QTest::newRow("refuses") << QStringLiteral("refuses") << PostOutcome::failed;
        QTest::newRow("gone since") << QStringLiteral("gone") << PostOutcome::failed;
        QTest::newRow("answers after the timeout")
            << QStringLiteral("hangs") << PostOutcome::unanswered;
        // The bus answers NoReply for it at once, as it does for a timeout.
        QTest::newRow("quits without answering") << QStringLiteral("quits") << PostOutcome::failed;
    }

    void postReportsWhetherTheServerTookIt() {
        QFETCH(QString, server);
        QFETCH(PostOutcome, outcome);
        const bool delivered = outcome == PostOutcome::delivered;

        std::unique_ptr<NotificationStandIn> standIn;
        std::unique_ptr<RefusingServer> refusing;
        if (server == QLatin1String("refuses")) {
            ++_serverCount;
            refusing = std::make_unique<RefusingServer>(QDBusConnection::connectToBus(
                QDBusConnection::SessionBus, QStringLiteral("refusing-%1").arg(_serverCount)));
        } else {
            standIn = startServer();
        }
        // Long enough for a server that quits to be told from one that is too slow.
        const auto timeout = server == QLatin1String("quits") ? 10s : 200ms;
        FreedesktopNotificationCenter center(QDBusConnection::sessionBus(), timeout);
        QSignalSpy finished(&center, &FreedesktopNotificationCenter::postFinished);
        QCOMPARE(QCoro::waitFor(center.authorizationStatus()), AuthorizationStatus::authorized);
        if (server == QLatin1String("gone")) {
            standIn.reset();
        } else if (server == QLatin1String("hangs") || server == QLatin1String("quits")) {
            standIn->setAnswering(false);
        }

        auto posted = center.add(request(QStringLiteral("urgentLow.1")));
        // A post waits for the server; only one that has already left the bus may fail before
        // the call returns (the bus can have told the connection so already).
        if (server != QLatin1String("gone")) {
            QVERIFY(!posted.isReady());
        }
        if (server == QLatin1String("quits")) {
            QTRY_COMPARE(standIn->calls().size(), 1);
            standIn.reset();
            QDBusConnection::disconnectFromBus(QStringLiteral("stand-in-%1").arg(_serverCount));
        }
        QCOMPARE(QCoro::waitFor(posted), outcome);
        QCOMPARE(finished.count(), 1);
        if (delivered) {
            QCOMPARE(finished.constFirst().at(1).toUInt(), standIn->calls().constFirst().id);
        } else {
            QCOMPARE(finished.constFirst().at(1).toUInt(), 0u);
        }
        if (refusing) {
            QCOMPARE(refusing->notifyCalls, 1);
        }
    }

    void serverAnsweringMeansAuthorized() {
        const auto server = startServer();
        FreedesktopNotificationCenter center;

        QCOMPARE(QCoro::waitFor(center.authorizationStatus()), AuthorizationStatus::authorized);
        QCOMPARE(QCoro::waitFor(center.requestAuthorization({})), true);
        QCOMPARE(server->serverInformationRequests(), 2);
    }

    // Without a server the status stays undetermined (so the next request looks again), and a
    // post fails quietly.
    void noServer() {
        FreedesktopNotificationCenter center;
        QSignalSpy finished(&center, &FreedesktopNotificationCenter::postFinished);

        auto status = center.authorizationStatus();
        QVERIFY(!status.isReady());
        QCOMPARE(QCoro::waitFor(status), AuthorizationStatus::notDetermined);
        QCOMPARE(QCoro::waitFor(center.requestAuthorization({})), false);

        QCOMPARE(QCoro::waitFor(center.add(request(QStringLiteral("low.1")))), PostOutcome::failed);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.constFirst().at(1).toUInt(), 0u);

        // A server that turns up later is used.
        const auto server = startServer();
        QCOMPARE(QCoro::waitFor(center.authorizationStatus()), AuthorizationStatus::authorized);
        center.add(request(QStringLiteral("low.1")));
        waitForPosts(finished, 2);
        QCOMPARE(server->calls().size(), 1);
    }

    void noSessionBus() {
        const auto unreachable = QDBusConnection::connectToBus(
            QStringLiteral("unix:path=/nonexistent/dorvelle-bus"), QStringLiteral("unreachable"));
        QVERIFY(!unreachable.isConnected());
        FreedesktopNotificationCenter center(unreachable);
        QSignalSpy finished(&center, &FreedesktopNotificationCenter::postFinished);

        QCOMPARE(QCoro::waitFor(center.authorizationStatus()), AuthorizationStatus::notDetermined);
        QCOMPARE(QCoro::waitFor(center.add(request(QStringLiteral("low.1")))), PostOutcome::failed);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.constFirst().at(1).toUInt(), 0u);
    }

    // A server that takes calls and never answers costs at most the timeout per call, keeps
    // the event loop running meanwhile, and does not hold up posts once it answers again.
    void hungServer() {
        const auto server = startServer();
        server->setAnswering(false);
        FreedesktopNotificationCenter center(QDBusConnection::sessionBus(), 200ms);
        QSignalSpy finished(&center, &FreedesktopNotificationCenter::postFinished);
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
        ticker.start(10ms);

        auto status = center.authorizationStatus();
        QVERIFY(!status.isReady());
        QCOMPARE(QCoro::waitFor(status), AuthorizationStatus::notDetermined);
        QVERIFY2(ticks >= 3, "the event loop stalled while the server was silent");

        center.add(request(QStringLiteral("low.1")));
        center.add(request(QStringLiteral("low.2")));
        QCOMPARE(finished.count(), 0);
        waitForPosts(finished, 2);
        QCOMPARE(finished[0].at(1).toUInt(), 0u);
        QCOMPARE(finished[1].at(1).toUInt(), 0u);

        server->setAnswering(true);
        center.add(request(QStringLiteral("low.3")));
        waitForPosts(finished, 3);
        QVERIFY(finished[2].at(1).toUInt() != 0u);
    }

    // The center may go away with posts still waiting for the server's answer. They finish as
    // not delivered (on the event loop, not inside the destructor).
    void destroyedWhilePosting() {
        const auto server = startServer();
        server->setAnswering(false);
        std::optional<QCoro::Task<PostOutcome>> inFlight;
        std::optional<QCoro::Task<PostOutcome>> queued;
        {
            FreedesktopNotificationCenter center;
            inFlight.emplace(center.add(request(QStringLiteral("low.1"))));
            queued.emplace(center.add(request(QStringLiteral("low.2"))));
            QTRY_COMPARE(server->calls().size(), 1);
        }
        QVERIFY(!inFlight->isReady());
        QCOMPARE(QCoro::waitFor(*inFlight), PostOutcome::failed);
        QCOMPARE(QCoro::waitFor(*queued), PostOutcome::failed);
        server->answerHeld();
        // The late answer reaches the session connection before the answer to this call.
        server->setAnswering(true);
        FreedesktopNotificationCenter other;
        QCOMPARE(QCoro::waitFor(other.authorizationStatus()), AuthorizationStatus::authorized);
        QCOMPARE(server->calls().size(), 1);
    }
};

QTEST_GUILESS_MAIN(NotificationsTest)
#include "NotificationsTest.moc"
