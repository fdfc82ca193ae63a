// dorvelle refresh | snooze | settings against a running copy's remote control on a private
// session bus. This test process plays the running copy: it owns the name and serves the control
// over a controller with a scripted account; the commands run as the real executable.
#include "BusControl.h"

#include "ControllerHarness.h"
#include "DorvelleRun.h"

#include <QDBusConnection>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

using namespace dorvelle;
using namespace dorvelle::testing;

namespace {

using Run = DorvelleRun;

// Runs dorvelle while this process's event loop keeps serving the control.
Run runDorvelle(const QStringList& args) {
    // Where a desktop session has it; Qt warns on stderr without it.
    static const QTemporaryDir runtime;
    // Starting from this process's own environment keeps everything else the child is run with;
    // only XDG_RUNTIME_DIR is replaced, and because `runtime` is static, every run in the test
    // case shares one temporary directory.
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    return runDorvelleServing(args, env);
}

// Sets up a controller from the harness in the state a row asks for, then exports the control for
// it on the session bus. The bus name itself is not taken here; commands() registers it only
// around the child's run.
struct RunningCopy {
    Harness h;
    // Counts calls of the showSettings action, so the "settings" row can check that the command
    // reached this copy exactly once and the other rows that it never did.
    int settingsShown = 0;
    std::unique_ptr<BusControl> control;

    // An account and a fallback reading are stored before make(), so the controller starts signed
    // in. When signedIn is false nothing is stored, which is what the "refresh signed out" row
    // relies on.
    RunningCopy(bool signedIn, bool alertsOn, bool snoozed) {
        if (signedIn) {
            h.storeAccount();
            h.lineUp()->fallback = QList<GlucoseReading>{reading(112, 60)};
        }
        h.make();
        settle();
        // Only `enabled` is changed on a copy of the current config, so every other alert setting
        // stays as the controller made it.
        AlertConfig config = h.controller->alertConfig();
        config.enabled = alertsOn;
        h.controller->setAlertConfig(config);
        // Only the "end snooze" row asks for this. Its expected snoozedMinutes of -1 then checks
        // that this 45-minute snooze is gone after the command.
        if (snoozed) {
            h.controller->snooze(45);
        }
        // toggleDropdown is left empty because no command here uses it. The showSettings lambda
        // captures `this`, so the control must not outlive this object.
        control = std::make_unique<BusControl>(
            *h.controller,
            BusControl::Actions{.showSettings = [this] { ++settingsShown; }, .toggleDropdown = {}});
        QVERIFY(control->registerOn(QDBusConnection::sessionBus()));
    }
    // The control is reset before the controller because it was built on a reference to
    // *h.controller.
    ~RunningCopy() {
        control.reset();
        h.controller.reset();
        settle();
    }
};

} // namespace

class ControlCommandsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every test here talks over the session bus, so a missing bus stops the whole case at once
    // with a hint on how to run it.
    void initTestCase() {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(),
                 "run inside tests/support/with-session-bus");
    }

    // err is the exact stderr expected, and empty means nothing at all. Refused commands exit with
    // 1, while badArgumentsAreUsageErrors expects 2 for bad arguments.
    void commands_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("alertsOn");
        QTest::addColumn<bool>("snoozed");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("err");
        // Minutes from now the alerts are snoozed for afterwards; -1: no snooze.
        QTest::addColumn<int>("snoozedMinutes");
        QTest::addColumn<int>("settingsShown");

        const QStringList refresh{QStringLiteral("refresh")};
        QTest::newRow("refresh") << refresh << true << false << false << 0 << QString() << -1 << 0;
        QTest::newRow("refresh signed out")
            << refresh << false << false << false << 1
            << QStringLiteral("dorvelle: Dorvelle is not signed in to an account.\n") << -1 << 0;
        // With alerts on, "snooze 30" must leave the snooze ending exactly 30 × 60 = 1800 seconds
        // after the harness's current time.
        QTest::newRow("snooze 30") << QStringList{QStringLiteral("snooze"), QStringLiteral("30")}
                                   << true << true << false << 0 << QString() << 30 << 0;
        // 1440 is the largest accepted value; 1441 is refused in badArgumentsAreUsageErrors.
        QTest::newRow("snooze 1440")
            << QStringList{QStringLiteral("snooze"), QStringLiteral("1440")} << true << true
            << false << 0 << QString() << 1440 << 0;
        QTest::newRow("snooze with alerts off")
            << QStringList{QStringLiteral("snooze"), QStringLiteral("30")} << true << false << false
            << 1 << QStringLiteral("dorvelle: Alerts are off, so there is nothing to snooze.\n")
            << -1 << 0;
        QTest::newRow("end snooze")
            << QStringList{QStringLiteral("snooze"), QStringLiteral("--end")} << true << true
            << true << 0 << QString() << -1 << 0;
        QTest::newRow("end snooze when none runs")
            << QStringList{QStringLiteral("snooze"), QStringLiteral("--end")} << true << true
            << false << 1 << QStringLiteral("dorvelle: Alerts are not snoozed.\n") << -1 << 0;
        // The only row whose command should reach showSettings.
        QTest::newRow("settings") << QStringList{QStringLiteral("settings")} << true << false
                                  << false << 0 << QString() << -1 << 1;
    }
    void commands() {
        QFETCH(QStringList, args);
        QFETCH(bool, signedIn);
        QFETCH(bool, alertsOn);
        QFETCH(bool, snoozed);
        QFETCH(int, exitCode);
        QFETCH(QString, err);
        QFETCH(int, snoozedMinutes);
        QFETCH(int, settingsShown);
        // The copy is built and its control exported before the name is taken, so the command
        // never finds the name owned without a control behind it (the case
        // aCopyThatIsStartingSaysSo covers that).
        RunningCopy copy(signedIn, alertsOn, snoozed);
        QVERIFY(QDBusConnection::sessionBus().registerService(BusControl::serviceName));
        const Run run = runDorvelle(args);
        // The name is given up before any QCOMPARE, because a failing compare returns early and
        // would leave the name owned for the next row.
        QVERIFY(QDBusConnection::sessionBus().unregisterService(BusControl::serviceName));
        QCOMPARE(run.err, err);
        QCOMPARE(run.out, QString());
        QCOMPARE(run.exitCode, exitCode);
        // The expected end comes from copy.h.time rather than the wall clock and is compared
        // exactly. For "snooze 1440" that is now plus 86400 seconds.
        const auto until = copy.h.controller->activeSnoozeUntil();
        if (snoozedMinutes < 0) {
            QCOMPARE(until, std::nullopt);
        } else {
            QCOMPARE(until, addSeconds(copy.h.time->now(), snoozedMinutes * 60.0));
        }
        QCOMPARE(copy.settingsShown, settingsShown);
    }

    // Bad arguments are refused before anything is asked: no running copy is needed for that.
    void badArgumentsAreUsageErrors_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("firstLine");
        const QString minutes = QStringLiteral("dorvelle snooze: MINUTES must be a whole number "
                                               "from 1 to 1440, not \"%1\".");
        const QString usage =
            QStringLiteral("Usage: dorvelle snooze MINUTES | dorvelle snooze --end");
        const QString snooze = QStringLiteral("snooze");
        // The accepted range is whole numbers from 1 to 1440. 0, 1441 and -5 fall outside it, and
        // "12abc" and "1.5" are not whole numbers. The message quotes the argument exactly as
        // given.
        QTest::newRow("zero") << QStringList{snooze, QStringLiteral("0")}
                              << minutes.arg(QStringLiteral("0"));
        QTest::newRow("over a day")
            << QStringList{snooze, QStringLiteral("1441")} << minutes.arg(QStringLiteral("1441"));
        QTest::newRow("negative") << QStringList{snooze, QStringLiteral("-5")}
                                  << minutes.arg(QStringLiteral("-5"));
        QTest::newRow("not a number")
            << QStringList{snooze, QStringLiteral("12abc")} << minutes.arg(QStringLiteral("12abc"));
        QTest::newRow("fraction") << QStringList{snooze, QStringLiteral("1.5")}
                                  << minutes.arg(QStringLiteral("1.5"));
        // A wrong number of arguments gets the general usage line rather than the MINUTES message.
        QTest::newRow("nothing") << QStringList{snooze} << usage;
        QTest::newRow("two numbers")
            << QStringList{snooze, QStringLiteral("10"), QStringLiteral("20")} << usage;
        QTest::newRow("refresh with an argument")
            << QStringList{QStringLiteral("refresh"), QStringLiteral("now")}
            << QStringLiteral("Usage: dorvelle refresh");
        QTest::newRow("settings with an argument")
            << QStringList{QStringLiteral("settings"), QStringLiteral("alerts")}
            << QStringLiteral("Usage: dorvelle settings");
    }
    // No running copy or bus name is set up, so exit code 2 can only come from checking the
    // arguments. Only the first stderr line is compared, leaving any lines after it free.
    void badArgumentsAreUsageErrors() {
        QFETCH(QStringList, args);
        QFETCH(QString, firstLine);
        const Run run = runDorvelle(args);
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.err.split(QLatin1Char('\n')).constFirst(), firstLine);
        QCOMPARE(run.out, QString());
    }

    void withoutARunningCopy_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("refresh") << QStringList{QStringLiteral("refresh")};
        QTest::newRow("snooze") << QStringList{QStringLiteral("snooze"), QStringLiteral("30")};
        QTest::newRow("end snooze")
            << QStringList{QStringLiteral("snooze"), QStringLiteral("--end")};
    }
    // Nothing owns the control's name here, so each listed command must report that Dorvelle is
    // not running and exit with 1.
    void withoutARunningCopy() {
        QFETCH(QStringList, args);
        const Run run = runDorvelle(args);
        QCOMPARE(run.err, QStringLiteral("dorvelle: Dorvelle is not running.\n"));
        QCOMPARE(run.exitCode, 1);
    }

    // The name is owned but the control is not exported yet: a copy that is still starting.
    void aCopyThatIsStartingSaysSo() {
        // The name is owned, but no BusControl is exported on it; this is what tells "starting"
        // apart from "not running".
        QVERIFY(QDBusConnection::sessionBus().registerService(BusControl::serviceName));
        const Run run = runDorvelle({QStringLiteral("refresh")});
        QVERIFY(QDBusConnection::sessionBus().unregisterService(BusControl::serviceName));
        QCOMPARE(run.err,
                 QStringLiteral("dorvelle: Dorvelle is starting; try again in a moment.\n"));
        QCOMPARE(run.exitCode, 1);
    }
};

// The GUI-less main gives a core application, which is enough for the bus and child processes.
QTEST_GUILESS_MAIN(ControlCommandsTest)
#include "ControlCommandsTest.moc"
