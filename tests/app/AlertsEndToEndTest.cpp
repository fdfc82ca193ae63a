// Alerts end to end: the built dorvelle --headless, signed in to the simulator's falling account
// (already below the urgent-low level), posting to a notification server stand-in on the test's
// private session bus.
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>

namespace {

// The build-time directory can be overridden with DORVELLE_BIN_DIR, as in the other app tests.
QString binary(const QString& name) {
    return qEnvironmentVariable("DORVELLE_BIN_DIR", QStringLiteral(DORVELLE_BIN_DIR)) +
           QLatin1Char('/') + name;
}

// Matched with endsWith, so the path prefix in the simulator's log does not matter.
const QString readingsPath = QStringLiteral("ReadPublisherLatestGlucoseValues");

} // namespace

class AlertsEndToEndTest : public QObject {
    Q_OBJECT

    QProcess _sim;
    // Read from the first line the simulator prints; it ends in "/ShareWebServices/Services/".
    QString _baseUrl;
    // Shared by every test: the sign-in and preferences set in initTestCase, and the alert memory
    // saved by one headless run, carry over to the next run.
    QTemporaryDir _profile;
    QTemporaryDir _scratch;
    QString _log;

    QProcessEnvironment environment() const {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DORVELLE_SHARE_URL"), _baseUrl);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), _profile.path());
        return env;
    }

    // Runs a one-shot command to its end; its exit code, or -1.
    int run(const QStringList& args, const QByteArray& input = {}) const {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(binary(QStringLiteral("dorvelle")), args);
        if (!p.waitForStarted()) {
            return -1;
        }
        p.write(input);
        p.closeWriteChannel();
        if (!p.waitForFinished(60000)) {
            return -1;
        }
        if (p.exitCode() != 0) {
            qWarning().noquote() << "dorvelle" << args.join(u' ')
                                 << "failed:" << p.readAllStandardError();
        }
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // The control URL replaces the service path with "_sim/" plus the request, e.g.
    // ".../ShareWebServices/Services/" with "requests" gives ".../_sim/requests".
    QByteArray simGet(const QString& what) const {
        QProcess curl;
        curl.start(QStringLiteral("curl"),
                   {QStringLiteral("-s"),
                    QString(_baseUrl).replace(QStringLiteral("ShareWebServices/Services/"),
                                              QStringLiteral("_sim/") + what)});
        curl.waitForFinished();
        return curl.readAllStandardOutput();
    }

    // How many readings requests the simulator has answered.
    int readingsRequests() const {
        int count = 0;
        // Invalid or empty output parses to an empty array, which counts as 0.
        const auto log = QJsonDocument::fromJson(simGet(QStringLiteral("requests"))).array();
        for (const auto& entry : log) {
            if (entry.toObject().value(QLatin1String("path")).toString().endsWith(readingsPath)) {
                ++count;
            }
        }
        return count;
    }

    // Asks for at most one reading from the last 30 minutes; -1 when there is none.
    int newestValue() const {
        const auto array =
            QJsonDocument::fromJson(simGet(QStringLiteral("readings?minutes=30&maxCount=1")))
                .array();
        return array.isEmpty() ? -1
                               : array.first().toObject().value(QLatin1String("Value")).toInt();
    }

    // Every Notify call the stand-in received.
    QList<QJsonObject> posted() const { return posted(_log); }
    static QList<QJsonObject> posted(const QString& log) {
        QList<QJsonObject> calls;
        QFile file(log);
        if (!file.open(QIODevice::ReadOnly)) {
            return calls;
        }
        while (!file.atEnd()) {
            const QByteArray line = file.readLine().trimmed();
            if (!line.isEmpty()) {
                calls.append(QJsonDocument::fromJson(line).object());
            }
        }
        return calls;
    }

    bool startStandIn(QProcess& standIn) const { return startStandIn(standIn, _log); }
    static bool startStandIn(QProcess& standIn, const QString& log) {
        standIn.start(binary(QStringLiteral("dorvelle-notification-stand-in")), {log});
        if (!standIn.waitForStarted() || !standIn.waitForReadyRead(10000)) {
            return false;
        }
        return standIn.readLine().trimmed() == "ready";
    }

    // JSON output lets the test find "class":"low" on stdout.
    void startHeadless(QProcess& headless) const {
        headless.setProcessEnvironment(environment());
        headless.start(binary(QStringLiteral("dorvelle")),
                       {QStringLiteral("--headless"), QStringLiteral("--format=json")});
    }

    // SIGTERM instead of QProcess::kill gives the app a normal exit, which the tests check with
    // exit code 0; a process that is not running is left alone.
    static void stop(QProcess& process) {
        if (process.state() == QProcess::NotRunning) {
            return;
        }
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        process.waitForFinished(10000);
    }

    // Waits for `more` further polls of the running app; false when they do not come in time.
    bool waitForPolls(int more) const {
        // The target counts from now, e.g. 7 requests so far and more = 2 waits for 9, checking
        // every 200 ms for at most 30 s.
        const int target = readingsRequests() + more;
        QDeadlineTimer deadline(30000);
        while (readingsRequests() < target) {
            if (deadline.hasExpired()) {
                return false;
            }
            QTest::qWait(200);
        }
        return true;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(_profile.isValid());
        QVERIFY(_scratch.isValid());
        _log = _scratch.filePath(QStringLiteral("notifications.jsonl"));
        // Frozen: the newest reading stays the same, below 55 mg/dL, for the whole test.
        _sim.start(binary(QStringLiteral("dorvelle-share-sim")),
                   {QStringLiteral("--scenario"), QStringLiteral("falling"),
                    QStringLiteral("--seed"), QStringLiteral("3"), QStringLiteral("--frozen")});
        QVERIFY(_sim.waitForStarted());
        QVERIFY(_sim.waitForReadyRead(10000));
        _baseUrl = QString::fromUtf8(_sim.readLine()).trimmed();
        QVERIFY(_baseUrl.endsWith(QLatin1String("/ShareWebServices/Services/")));
        const int value = newestValue();
        // The tests depend on the newest reading being below the urgent-low level from the start.
        QVERIFY2(value > 0 && value < 55, qPrintable(QString::number(value)));

        QCOMPARE(
            run({QStringLiteral("sign-in"), QStringLiteral("--account"), QStringLiteral("demo")},
                "demo\n"),
            0);
        QCOMPARE(
            run({QStringLiteral("prefs"), QStringLiteral("set"), QStringLiteral("alerts.enabled"),
                 QStringLiteral("true"), QStringLiteral("--type"), QStringLiteral("bool")}),
            0);
        // The shortest poll wait, so that repeated polls come quickly.
        QCOMPARE(run({QStringLiteral("prefs"), QStringLiteral("set"),
                      QStringLiteral("poll.intervalSeconds"), QStringLiteral("5"),
                      QStringLiteral("--type"), QStringLiteral("int")}),
                 0);
    }

    void cleanupTestCase() { stop(_sim); }

    // No notification server: the app goes on polling, says why no alert can be shown, and
    // alerts as soon as a server appears - once for the reading, however often it is polled.
    void urgentLowWaitsForANotificationServiceThenArrivesOnce() {
        QProcess headless;
        startHeadless(headless);
        QVERIFY(headless.waitForStarted());
        QString err;
        // readAllStandardError consumes what it returns, so each retry appends to err until the
        // message shows up or 20 s pass.
        QTRY_VERIFY_WITH_TIMEOUT(
            (err += QString::fromUtf8(headless.readAllStandardError()))
                .contains(QLatin1String("no desktop notification service is answering")),
            20000);
        // Two more polls show that the app keeps polling without a notification server.
        QVERIFY(waitForPolls(2));
        QVERIFY(headless.state() == QProcess::Running);
        QVERIFY(posted().isEmpty());
        QString out = QString::fromUtf8(headless.readAllStandardOutput());
        QVERIFY2(out.contains(QLatin1String("\"class\":\"low\"")), qPrintable(out));

        QProcess standIn;
        QVERIFY(startStandIn(standIn));
        QTRY_VERIFY_WITH_TIMEOUT(!posted().isEmpty(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT((err += QString::fromUtf8(headless.readAllStandardError()))
                                     .contains(QLatin1String("alerts can be shown again")),
                                 10000);
        // Further polls of the same frozen reading must not add a second notification.
        QVERIFY(waitForPolls(2));
        const QList<QJsonObject> calls = posted();
        QCOMPARE(calls.size(), 1);
        const QString value = QString::number(newestValue());
        QCOMPARE(calls[0].value(QLatin1String("app_name")).toString(), QStringLiteral("Dorvelle"));
        QCOMPARE(calls[0].value(QLatin1String("summary")).toString(),
                 QStringLiteral("Urgent Low Glucose"));
        QCOMPARE(calls[0].value(QLatin1String("body")).toString(),
                 value + QStringLiteral(" mg/dL, below your urgent-low alert level."));
        stop(headless);
        QCOMPARE(headless.exitCode(), 0);

        // The alert memory was stored: the next run does not repeat the alert for this reading.
        QProcess again;
        // Same profile and same frozen reading, so the stored alert memory must stop a repeat.
        startHeadless(again);
        QVERIFY(again.waitForStarted());
        QVERIFY(waitForPolls(3));
        QCOMPARE(posted().size(), 1);
        stop(again);
        stop(standIn);
    }

    void demoAlertsToo() {
        // A log of its own keeps the demo's notifications apart from the first test's.
        const QString log = _scratch.filePath(QStringLiteral("demo.jsonl"));
        QProcess standIn;
        QVERIFY(startStandIn(standIn, log));
        QTemporaryDir emptyProfile;
        auto env = environment();
        // Without the simulator URL and with an empty profile, --demo runs on its own, and the URL
        // in its banner answers the _sim controls.
        env.remove(QStringLiteral("DORVELLE_SHARE_URL"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), emptyProfile.path());
        QProcess demo;
        demo.setProcessEnvironment(env);
        demo.start(binary(QStringLiteral("dorvelle")), {QStringLiteral("--demo")});
        QVERIFY(demo.waitForStarted());
        // The banner is the first line on stderr.
        demo.setReadChannel(QProcess::StandardError);
        QTRY_VERIFY_WITH_TIMEOUT(demo.canReadLine(), 10000);
        const QString banner = QString::fromUtf8(demo.readLine());
        const auto at = banner.indexOf(QLatin1String("http://"));
        QVERIFY2(at >= 0, qPrintable(banner));
        const QString root = banner.mid(at, banner.indexOf(u' ', at) - at);

        // Send the demo account's glucose down, an hour on: well below the urgent-low level.
        for (const QString& control : {QStringLiteral("_sim/scenario?name=falling"),
                                       QStringLiteral("_sim/time/advance?seconds=3600")}) {
            QProcess curl;
            curl.start(QStringLiteral("curl"),
                       {QStringLiteral("-s"), QStringLiteral("-d"), QString(), root + control});
            QVERIFY(curl.waitForFinished());
            QCOMPARE(curl.exitCode(), 0);
        }
        const auto urgentLowPosted = [&log] {
            const QList<QJsonObject> calls = posted(log);
            return std::any_of(calls.cbegin(), calls.cend(), [](const QJsonObject& call) {
                return call.value(QLatin1String("summary")).toString() ==
                       QLatin1String("Urgent Low Glucose");
            });
        };
        // Up to 30 s for the demo's next polls to pick up the falling reading and alert.
        QTRY_VERIFY_WITH_TIMEOUT(urgentLowPosted(), 30000);
        stop(demo);
        QCOMPARE(demo.exitCode(), 0);
        stop(standIn);
    }
};

QTEST_GUILESS_MAIN(AlertsEndToEndTest)
#include "AlertsEndToEndTest.moc"
