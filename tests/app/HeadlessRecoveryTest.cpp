// dorvelle --headless in the conditions a status bar meets: a keyring that starts after it, a
// reader that goes away, and damaged settings (which every command mentions). Runs the built
// dorvelle with a private profile, the Share simulator in this process and gnome-keyring on the
// test's own session bus (tests/support/with-keyring).
#include "ShareSimulator.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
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

QString dorvelleBinary() {
    return qEnvironmentVariable("DORVELLE_BIN_DIR", QStringLiteral(DORVELLE_BIN_DIR)) +
           QStringLiteral("/dorvelle");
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
        QProcess signIn;
        start(signIn,
              {QStringLiteral("sign-in"), QStringLiteral("--account"), QStringLiteral("demo")});
        signIn.write("demo\n");
        signIn.closeWriteChannel();
        QVERIFY(signIn.waitForFinished(30000));
        QCOMPARE(signIn.exitCode(), 0);

        // Stop the keyring with-keyring started; a new one opens the same keyring file.
        const uint daemon =
            QDBusConnection::sessionBus().interface()->servicePid(secretsName).value();
        QVERIFY(daemon > 0);
        QVERIFY(::kill(pid_t(daemon), SIGTERM) == 0);
        QTRY_VERIFY_WITH_TIMEOUT(!secretsServiceRuns(), 10000);

        QProcess headless;
        start(headless, {QStringLiteral("--headless")});
        QCOMPARE(readLines(headless, 1), QStringList{QStringLiteral("DV")});

        QProcess keyring;
        keyring.start(QStringLiteral("gnome-keyring-daemon"),
                      {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                       QStringLiteral("--components=secrets")});
        keyring.write("\n");
        keyring.closeWriteChannel();
        QTRY_VERIFY_WITH_TIMEOUT(secretsServiceRuns(), 10000);

        const QStringList lines = readLines(headless, 2);
        headless.terminate();
        QVERIFY(headless.waitForFinished(10000));
        keyring.terminate();
        keyring.waitForFinished(10000);
        QVERIFY2(lines.size() == 2, qPrintable(lines.join(u'|')));
        // The loading line, then the reading.
        QCOMPARE(lines.first(), QStringLiteral("…"));
        QVERIFY2(lines.last().front().isDigit(), qPrintable(lines.last()));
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
