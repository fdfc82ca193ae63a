// dorvelle in the tray, run as processes on a private session bus (offscreen): one copy per
// session, the reopen request, Quit from the item's menu, the check without a bus, and a service
// address that cannot be used.
#include "StatusNotifierWatcherStandIn.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace dorvelle;

namespace {

const QString serviceName = QStringLiteral("com.ombrix.dorvelle");

QString binary(const QString& name) {
    return qEnvironmentVariable("DORVELLE_BIN_DIR", QStringLiteral(DORVELLE_BIN_DIR)) +
           QLatin1Char('/') + name;
}

} // namespace

class TrayAppTest : public QObject {
    Q_OBJECT

    QTemporaryDir _profile;
    QTemporaryDir _runtime;
    std::unique_ptr<StatusNotifierWatcherStandIn> _watcher;

    QProcessEnvironment environment() const {
        auto env = QProcessEnvironment::systemEnvironment();
        // A profile without an account: nothing is fetched.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), _profile.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), _runtime.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }
    void start(QProcess& process, const QProcessEnvironment& env) const {
        process.setProcessEnvironment(env);
        process.start(binary(QStringLiteral("dorvelle")), {});
    }
    static void stop(QProcess& process) {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(10000)) {
                process.kill();
                process.waitForFinished();
            }
        }
    }
    static qint64 ownerPid() {
        const auto bus = QDBusConnection::sessionBus().interface();
        const QDBusReply<uint> pid = bus->servicePid(serviceName);
        return pid.isValid() ? qint64(pid.value()) : -1;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(_profile.isValid() && _runtime.isValid());
        QFile::setPermissions(_runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner);
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        _watcher = std::make_unique<StatusNotifierWatcherStandIn>(QStringLiteral("watcher"));
    }
    void cleanupTestCase() { _watcher.reset(); }

    // Started in the same moment, exactly one copy stays; the other leaves at once, with 0 and
    // without a word.
    void twoCopiesStartedTogetherLeaveOne() {
        QProcess first;
        QProcess second;
        start(first, environment());
        start(second, environment());
        QVERIFY(first.waitForStarted() && second.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(
            first.state() == QProcess::NotRunning || second.state() == QProcess::NotRunning, 20000);
        QProcess& gone = first.state() == QProcess::NotRunning ? first : second;
        QProcess& kept = &gone == &first ? second : first;
        QCOMPARE(gone.exitStatus(), QProcess::NormalExit);
        QCOMPARE(gone.exitCode(), 0);
        QCOMPARE(gone.readAllStandardOutput(), QByteArray());
        QCOMPARE(gone.readAllStandardError(), QByteArray());

        // The one kept owns the name and shows its item.
        QTRY_COMPARE(ownerPid(), kept.processId());
        QTRY_VERIFY(!_watcher->registrations().isEmpty());
        QTest::qWait(500);
        QCOMPARE(kept.state(), QProcess::Running);
        stop(kept);
        QCOMPARE(kept.exitCode(), 0);
    }

    // Opening Dorvelle again while it runs shows its settings: the new copy asks the running one
    // over the bus before it leaves, even one whose own service address is unusable.
    void aSecondLaunchAsksTheFirstToShowSettings_data() {
        QTest::addColumn<QString>("secondShareUrl");
        QTest::newRow("same environment") << QString();
        QTest::newRow("unusable address")
            << QStringLiteral("http://share.example.com/ShareWebServices/Services/");
    }
    void aSecondLaunchAsksTheFirstToShowSettings() {
        QFETCH(QString, secondShareUrl);
        QProcess running;
        start(running, environment());
        QTRY_COMPARE_WITH_TIMEOUT(ownerPid(), running.processId(), 20000);

        // Line-buffered, or the monitor's lines wait in its buffer.
        QProcess monitor;
        monitor.start(QStringLiteral("stdbuf"),
                      {QStringLiteral("-oL"), QStringLiteral("dbus-monitor"),
                       QStringLiteral("--session"),
                       QStringLiteral("interface='com.ombrix.dorvelle',member='ShowSettings'")});
        QVERIFY(monitor.waitForStarted());
        QByteArray seen;
        QTRY_VERIFY((seen += monitor.readAllStandardOutput()).contains("NameAcquired"));

        QProcess again;
        auto againEnv = environment();
        if (!secondShareUrl.isEmpty()) {
            againEnv.insert(QStringLiteral("DORVELLE_SHARE_URL"), secondShareUrl);
        }
        start(again, againEnv);
        QVERIFY(again.waitForFinished(20000));
        QCOMPARE(again.exitCode(), 0);
        QTRY_VERIFY((seen += monitor.readAllStandardOutput()).contains("member=ShowSettings"));
        QCOMPARE(running.state(), QProcess::Running);
        stop(monitor);
        stop(running);
    }

    // Quit in the item's menu ends the process with 0.
    void quitFromTheMenu() {
        const qsizetype before = _watcher->registrations().size();
        QProcess running;
        start(running, environment());
        QTRY_VERIFY_WITH_TIMEOUT(_watcher->registrations().size() > before, 20000);
        const QString item = _watcher->registrations().last().service;

        QDBusMessage quit = QDBusMessage::createMethodCall(item, QStringLiteral("/MenuBar"),
                                                           QStringLiteral("com.canonical.dbusmenu"),
                                                           QStringLiteral("Event"));
        quit << 5 << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0u;
        QDBusConnection::sessionBus().call(quit, QDBus::Block, 5000);
        QVERIFY(running.waitForFinished(10000));
        QCOMPARE(running.exitStatus(), QProcess::NormalExit);
        QCOMPARE(running.exitCode(), 0);
    }

    // A service address that could never be used stops the tray at start with the reason, and
    // it never shows up in the tray.
    void unusableServiceAddressIsRefused() {
        auto env = environment();
        env.insert(QStringLiteral("DORVELLE_SHARE_URL"),
                   QStringLiteral("http://share.example.com/ShareWebServices/Services/"));
        const qsizetype before = _watcher->registrations().size();
        QProcess tray;
        start(tray, env);
        QVERIFY(tray.waitForFinished(20000));
        QCOMPARE(tray.exitCode(), 2);
        QCOMPARE(QString::fromUtf8(tray.readAllStandardError()),
                 QStringLiteral("dorvelle: DORVELLE_SHARE_URL "
                                "\"http://share.example.com/ShareWebServices/Services/\" cannot be "
                                "used: plain http is only allowed for a loopback host\n"));
        QCOMPARE(_watcher->registrations().size(), before);
        QCOMPARE(ownerPid(), -1);
    }

    // Without a session bus the running processes decide: a later copy leaves, and once the
    // first has gone a new one stays.
    void withoutABusTheOlderProcessWins() {
        auto env = environment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=") + _runtime.filePath(QStringLiteral("no-bus")));
        QProcess first;
        start(first, env);
        QVERIFY(first.waitForStarted());
        // Let the first get past its own check.
        QTest::qWait(1500);
        QCOMPARE(first.state(), QProcess::Running);

        QProcess later;
        start(later, env);
        QVERIFY(later.waitForFinished(20000));
        QCOMPARE(later.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);

        stop(first);
        QProcess next;
        start(next, env);
        QTest::qWait(1500);
        QCOMPARE(next.state(), QProcess::Running);
        stop(next);
    }
};

QTEST_GUILESS_MAIN(TrayAppTest)
#include "TrayAppTest.moc"
