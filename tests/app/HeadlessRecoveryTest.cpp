// dorvelle --headless in the conditions a status bar meets: a keyring that starts after it (the
// tray meets it too), a reader that goes away, and damaged settings (which every command
// mentions). Runs the built
// dorvelle with a private profile, the Share simulator in this process and gnome-keyring on the
// test's own session bus (tests/support/with-keyring).
#include "ShareSimulator.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace dorvelle;

namespace {

const QString secretsName = QStringLiteral("org.freedesktop.secrets");
const QString controlName = QStringLiteral("com.ombrix.dorvelle");

QString dorvelleBinary() {
    return qEnvironmentVariable("DORVELLE_BIN_DIR", QStringLiteral(DORVELLE_BIN_DIR)) +
           QStringLiteral("/dorvelle");
}

// What the running tray answers to "Current Glucose".
QString currentGlucose() {
    const QDBusMessage call =
        QDBusMessage::createMethodCall(controlName, QStringLiteral("/com/ombrix/dorvelle"),
                                       controlName, QStringLiteral("CurrentGlucose"));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toString()
                                                      : reply.errorMessage();
}

bool secretsServiceRuns() {
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(secretsName);
}

// Every line a process has printed so far, waiting up to `timeout` for the first `count`.
QStringList readLines(QProcess& process, int count, int timeout = 20000) {
    QStringList lines;
    QDeadlineTimer deadline(timeout);
    while (lines.size() < count && !deadline.hasExpired()) {
        if (!process.canReadLine() && !process.waitForReadyRead(100)) {
            continue;
        }
        while (process.canReadLine()) {
            lines.append(QString::fromUtf8(process.readLine()).chopped(1));
        }
    }
    return lines;
}

} // namespace

class HeadlessRecoveryTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ShareSimulator> _sim;
    std::unique_ptr<QTemporaryDir> _profile;

    QProcessEnvironment environment() const {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DORVELLE_SHARE_URL"), _sim->baseUrl().toString());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), _profile->path());
        return env;
    }
    void start(QProcess& process, const QStringList& args) const {
        process.setProcessEnvironment(environment());
        process.start(dorvelleBinary(), args);
    }
    QString preferencesPath() const {
        return _profile->path() + QStringLiteral("/dorvelle/preferences.json");
    }

    // Signs in to the simulated account, then stops the keyring; a keyring started later
    // (startKeyring) opens the same keyring file, with the password in it.
    void signInThenStopKeyring() {
        QProcess started;
        if (!secretsServiceRuns()) {
            startKeyring(started);
        }
        QProcess signIn;
        start(signIn,
              {QStringLiteral("sign-in"), QStringLiteral("--account"), QStringLiteral("demo")});
        signIn.write("demo\n");
        signIn.closeWriteChannel();
        QVERIFY(signIn.waitForFinished(30000));
        QCOMPARE(signIn.exitCode(), 0);

        const uint daemon =
            QDBusConnection::sessionBus().interface()->servicePid(secretsName).value();
        QVERIFY(daemon > 0);
        QVERIFY(::kill(pid_t(daemon), SIGTERM) == 0);
        QTRY_VERIFY_WITH_TIMEOUT(!secretsServiceRuns(), 10000);
        started.waitForFinished(10000);
    }
    static void startKeyring(QProcess& keyring) {
        keyring.start(QStringLiteral("gnome-keyring-daemon"),
                      {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                       QStringLiteral("--components=secrets")});
        keyring.write("\n");
        keyring.closeWriteChannel();
        QTRY_VERIFY_WITH_TIMEOUT(secretsServiceRuns(), 10000);
    }
    static void stopKeyring(QProcess& keyring) {
        keyring.terminate();
        keyring.waitForFinished(10000);
        QTRY_VERIFY_WITH_TIMEOUT(!secretsServiceRuns(), 10000);
    }

private Q_SLOTS:
    void initTestCase() {
        ShareSimulator::Options options;
        options.seed = 9;
        options.frozen = true;
        _sim = std::make_unique<ShareSimulator>(options);
        QVERIFY2(_sim->start(), qPrintable(_sim->errorString()));
    }
    void init() { _profile = std::make_unique<QTemporaryDir>(); }

    // At login a status bar may start before the keyring: the signed-out line it then shows
    // gives way to the reading as soon as the keyring is there.
    void keyringThatStartsLaterIsUsed() {
        signInThenStopKeyring();
        if (QTest::currentTestFailed()) {
            return;
        }
        QProcess headless;
        start(headless, {QStringLiteral("--headless")});
        QCOMPARE(readLines(headless, 1), QStringList{QStringLiteral("DV")});

        QProcess keyring;
        startKeyring(keyring);
        const QStringList lines = readLines(headless, 2);
        headless.terminate();
        QVERIFY(headless.waitForFinished(10000));
        stopKeyring(keyring);
        QVERIFY2(lines.size() == 2, qPrintable(lines.join(u'|')));
        // The loading line, then the reading.
        QCOMPARE(lines.first(), QStringLiteral("…"));
        QVERIFY2(lines.last().front().isDigit(), qPrintable(lines.last()));
    }

    // The tray, started from autostart, meets the same keyring: it signs in once it is there.
    void trayUsesAKeyringThatStartsLater() {
        signInThenStopKeyring();
        if (QTest::currentTestFailed()) {
            return;
        }
        QProcess tray;
        start(tray, {});
        QDBusConnectionInterface& bus = *QDBusConnection::sessionBus().interface();
        QTRY_VERIFY_WITH_TIMEOUT(bus.isServiceRegistered(controlName), 20000);
        QVERIFY2(!currentGlucose().contains(u"mg/dL"), qPrintable(currentGlucose()));

        QProcess keyring;
        startKeyring(keyring);
        QTRY_VERIFY_WITH_TIMEOUT(currentGlucose().contains(u"mg/dL"), 20000);
        tray.terminate();
        QVERIFY(tray.waitForFinished(10000));
        QCOMPARE(tray.exitCode(), 0);
        stopKeyring(keyring);
    }

    // A status bar that restarts closes its end of the pipe: the old process ends quietly
    // instead of polling on for no one.
    void closedOutputEndsTheRun() {
        // head leaves after the first line and so closes the pipe's reading end; bash then
        // reports how dorvelle ended (a process that polls on would keep bash waiting).
        QProcess pipeline;
        pipeline.setProcessEnvironment(environment());
        pipeline.start(QStringLiteral("bash"),
                       {QStringLiteral("-c"),
                        QStringLiteral("\"$0\" --headless | head -n 1; echo \"ended "
                                       "${PIPESTATUS[0]}\""),
                        dorvelleBinary()});
        QVERIFY(pipeline.waitForFinished(20000));
        QCOMPARE(QString::fromUtf8(pipeline.readAllStandardOutput()),
                 QStringLiteral("DV\nended 0\n"));
    }

    // Settings that could not be read look like "not signed in"; every command says why, once.
    void damagedPreferencesAreReported_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<bool>("folder");
        QTest::newRow("status") << QStringList{QStringLiteral("status")} << QByteArray() << false;
        QTest::newRow("--headless")
            << QStringList{QStringLiteral("--headless")} << QByteArray() << false;
        QTest::newRow("current-glucose")
            << QStringList{QStringLiteral("current-glucose")} << QByteArray() << false;
        QTest::newRow("sign-out") << QStringList{QStringLiteral("sign-out")} << QByteArray()
                                  << false;
        QTest::newRow("sign-in") << QStringList{QStringLiteral("sign-in"),
                                                QStringLiteral("--account"), QStringLiteral("demo")}
                                 << QByteArray("wrong\n") << false;
        // A folder at the path is not kept aside: the warning must not promise that.
        QTest::newRow("status, folder")
            << QStringList{QStringLiteral("status")} << QByteArray() << true;
    }
    void damagedPreferencesAreReported() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(bool, folder);
        QVERIFY(QDir().mkpath(_profile->path() + QStringLiteral("/dorvelle")));
        if (folder) {
            QVERIFY(QDir().mkpath(preferencesPath()));
        } else {
            QFile file(preferencesPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("{\"dexcom.account\": \"demo\", ");
            file.close();
        }

        QProcess process;
        start(process, args);
        process.write(input);
        process.closeWriteChannel();
        if (args.first() == QLatin1String("--headless")) {
            QCOMPARE(readLines(process, 1).size(), 1);
            process.terminate();
        }
        QVERIFY(process.waitForFinished(30000));
        const QStringList warnings =
            QString::fromUtf8(process.readAllStandardError()).split(u'\n').filter(u"warning");
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().contains(preferencesPath()), qPrintable(warnings.first()));
        QCOMPARE(warnings.first().contains(u"kept aside"), !folder);
    }
};

QTEST_GUILESS_MAIN(HeadlessRecoveryTest)
#include "HeadlessRecoveryTest.moc"
