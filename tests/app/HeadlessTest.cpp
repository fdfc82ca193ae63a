// The dorvelle commands that talk to the Share service, run as processes against the simulator
// over loopback, with a private profile and the real Secret Service of the test's session.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// Builds the path to one of the built programs, so every test runs the binaries of this build.
// DORVELLE_BIN_DIR in the environment overrides the directory compiled in. For example, "/b/bin"
// and "dorvelle" give "/b/bin/dorvelle".
QString binary(const QString& name) {
    return qEnvironmentVariable("DORVELLE_BIN_DIR", QStringLiteral(DORVELLE_BIN_DIR)) +
           QLatin1Char('/') + name;
}

// exitCode starts at -1, so the `return {}` of a process that never started reads as a failure
// with empty output.
struct Result {
    int exitCode = -1;
    QString out;
    QString err;
};

} // namespace

class HeadlessTest : public QObject {
    Q_OBJECT

    QProcess _sim;
    // Empty until initTestCase reads it from the simulator's first line of output. Every
    // environment() built before that would point dorvelle at no service.
    QString _baseUrl;
    // One profile is shared by all test functions, so a sign-in stays in effect for the slots
    // after it. The tests rely on Qt running private slots in declaration order.
    QTemporaryDir _profile;

    // Starts from the whole system environment, so the session bus and its Secret Service stay
    // reachable. Only the service address and the config directory are redirected.
    QProcessEnvironment environment() const {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DORVELLE_SHARE_URL"), _baseUrl);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), _profile.path());
        return env;
    }

    // Closing the write channel after the input gives a command that reads a password end of file
    // after the given line. A crash or signal maps to exit code -1, so it never matches an
    // expected 0, 1 or 2.
    Result run(const QStringList& args, const QByteArray& input = {}) const {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(binary(QStringLiteral("dorvelle")), args);
        if (!p.waitForStarted()) {
            return {};
        }
        p.write(input);
        p.closeWriteChannel();
        p.waitForFinished(60000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    // A missing file or JSON that is not an object yields an empty object, so `contains` checks
    // read false before any sign-in has written the file.
    QJsonObject preferences() const {
        QFile file(_profile.path() + QStringLiteral("/dorvelle/preferences.json"));
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // The password the keyring holds for an account, as any other program would find it.
    static QString keyringPassword(const QString& account) {
        // Looks the entry up by its account attribute only, as another program would. No match and
        // a failed lookup both give empty output, which the tests read as "nothing stored".
        QProcess lookup;
        lookup.start(QStringLiteral("secret-tool"),
                     {QStringLiteral("lookup"), QStringLiteral("account"), account});
        lookup.waitForFinished(10000);
        return QString::fromUtf8(lookup.readAllStandardOutput());
    }

    // The value of the simulator's newest reading.
    int newestValue() {
        QProcess curl;
        curl.start(
            QStringLiteral("curl"),
            {QStringLiteral("-s"),
             QString(_baseUrl).replace(QStringLiteral("ShareWebServices/Services/"),
                                       QStringLiteral("_sim/readings?minutes=30&maxCount=1"))});
        curl.waitForFinished();
        const auto array = QJsonDocument::fromJson(curl.readAllStandardOutput()).array();
        // An empty array, from no reading or a failed request, gives -1, which the caller's `value
        // > 0` check rejects.
        return array.isEmpty() ? -1
                               : array.first().toObject().value(QStringLiteral("Value")).toInt();
    }

    // The password goes in on stdin. Stderr is compared first so that a failed sign-in shows its
    // error message in the test report.
    void signInDemo() {
        const Result r =
            run({QStringLiteral("sign-in"), QStringLiteral("--account"), QStringLiteral("demo")},
                "demo\n");
        QCOMPARE(r.err, QString());
        QCOMPARE(r.out, QStringLiteral("Signed in as demo.\n"));
        QCOMPARE(r.exitCode, 0);
    }

private Q_SLOTS:
    // Port 0 lets the simulator pick a free port and print its base URL as the first line. Seed 11
    // makes the readings repeatable.
    void initTestCase() {
        QVERIFY(_profile.isValid());
        // Frozen clock: the newest reading stays the same for the whole test.
        _sim.start(binary(QStringLiteral("dorvelle-share-sim")),
                   {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--seed"),
                    QStringLiteral("11"), QStringLiteral("--frozen")});
        QVERIFY(_sim.waitForStarted());
        QVERIFY(_sim.waitForReadyRead(10000));
        // trimmed() drops the line's newline, so the URL can be passed on as is.
        _baseUrl = QString::fromUtf8(_sim.readLine()).trimmed();
        QVERIFY(_baseUrl.endsWith(QLatin1String("/ShareWebServices/Services/")));
    }

    void cleanupTestCase() {
        _sim.terminate();
        _sim.waitForFinished();
    }

    // Each row is a malformed command line. In "account without name", --account is followed
    // directly by another option, so it has no value.
    void usageErrors_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("sign-in without account") << QStringList{QStringLiteral("sign-in")};
        QTest::newRow("sign-in unknown region")
            << QStringList{QStringLiteral("sign-in"), QStringLiteral("--account"),
                           QStringLiteral("x"), QStringLiteral("--region"), QStringLiteral("eu")};
        QTest::newRow("sign-in account without name")
            << QStringList{QStringLiteral("sign-in"), QStringLiteral("--account"),
                           QStringLiteral("--region"), QStringLiteral("us")};
        QTest::newRow("headless unknown format") << QStringList{
            QStringLiteral("--headless"), QStringLiteral("--format"), QStringLiteral("xml")};
        QTest::newRow("headless format without value")
            << QStringList{QStringLiteral("--headless"), QStringLiteral("--format")};
        QTest::newRow("status with argument")
            << QStringList{QStringLiteral("status"), QStringLiteral("now")};
        QTest::newRow("current-glucose with argument")
            << QStringList{QStringLiteral("current-glucose"), QStringLiteral("x")};
    }
    // Every usage error must exit with 2, explain the usage on stderr and print nothing to stdout,
    // which keeps it apart from exit 1 runtime failures.
    void usageErrors() {
        QFETCH(QStringList, args);
        const Result r = run(args);
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(QLatin1String("Usage")), qPrintable(r.err));
        QCOMPARE(r.out, QString());
    }

    void signedOutHeadlessLineAndStatus_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("line");
        // An empty option list checks that plain output is the default.
        QTest::newRow("plain by default") << QStringList() << QStringLiteral("DV\n");
        QTest::newRow("plain") << QStringList{QStringLiteral("--format"), QStringLiteral("plain")}
                               << QStringLiteral("DV\n");
        QTest::newRow("json") << QStringList{QStringLiteral("--format=json")}
                              << QStringLiteral("{\"text\":\"DV\",\"tooltip\":\"Dorvelle - not "
                                                "signed in.  Add your Dexcom account in "
                                                "Settings.\",\"class\":\"signed-out\"}\n");
    }
    // Runs before any sign-in, so the profile holds no account. The headless line must appear
    // within 10 s, and SIGTERM must end the process normally with exit code 0.
    void signedOutHeadlessLineAndStatus() {
        QFETCH(QStringList, options);
        QFETCH(QString, line);
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(binary(QStringLiteral("dorvelle")),
                QStringList{QStringLiteral("--headless")} + options);
        QVERIFY(p.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(p.canReadLine(), 10000);
        QCOMPARE(QString::fromUtf8(p.readLine()), line);
        ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);

        // Signed out, status prints its message on stdout but exits 1. current-glucose prints its
        // own message, and its exit code is not checked.
        const Result status = run({QStringLiteral("status")});
        QCOMPARE(status.out, QStringLiteral("Dorvelle - not signed in.  Add your Dexcom account "
                                            "in Settings.\n"));
        QCOMPARE(status.exitCode, 1);
        const Result glucose = run({QStringLiteral("current-glucose")});
        QCOMPARE(glucose.out, QStringLiteral("No recent glucose reading.  Open Dorvelle and sign "
                                             "in to your Dexcom account.\n"));
    }

    // Before any sign-in of this run, so that the keyring is still empty.
    void demoSignsInToItsOwnSimulatorAndStoresNothing() {
        // A fresh profile and no DORVELLE_SHARE_URL make --demo find its own simulator. The shared
        // simulator and profile are never involved.
        QTemporaryDir emptyProfile;
        QProcess p;
        auto env = environment();
        env.remove(QStringLiteral("DORVELLE_SHARE_URL"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), emptyProfile.path());
        p.setProcessEnvironment(env);
        p.start(binary(QStringLiteral("dorvelle")),
                {QStringLiteral("--demo"), QStringLiteral("--format"), QStringLiteral("json")});
        QVERIFY(p.waitForStarted());
        QStringList classes;
        QDeadlineTimer deadline(20000);
        // Reads every complete line as it arrives, for up to 20 s, so more than three classes may
        // be collected. Only the first three are checked.
        while (classes.size() < 3 && !deadline.hasExpired()) {
            if (p.canReadLine() || p.waitForReadyRead(200)) {
                while (p.canReadLine()) {
                    classes.append(QJsonDocument::fromJson(p.readLine())
                                       .object()
                                       .value(QLatin1String("class"))
                                       .toString());
                }
            }
        }
        // Demo mode must pass through signed-out and loading before a range class. It must also
        // leave the profile directory empty and the keyring without a "demo" entry.
        QCOMPARE(classes.mid(0, 2),
                 (QStringList{QStringLiteral("signed-out"), QStringLiteral("loading")}));
        QVERIFY2(classes.size() >= 3, qPrintable(classes.join(u',')));
        QVERIFY2(
            (QStringList{QStringLiteral("low"), QStringLiteral("in-range"), QStringLiteral("high")})
                .contains(classes[2]),
            qPrintable(classes[2]));
        ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(QDir(emptyProfile.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList());
        QCOMPARE(keyringPassword(QStringLiteral("demo")), QString());
    }

    // The simulator rejects "wrong". The test then checks that no account, region or password was
    // kept, and that status still reports signed out.
    void wrongPasswordStoresNothing() {
        const Result r =
            run({QStringLiteral("sign-in"), QStringLiteral("--account"), QStringLiteral("demo")},
                "wrong\n");
        QCOMPARE(r.err, QStringLiteral("Incorrect username or password.\n"));
        QCOMPARE(r.out, QString());
        QCOMPARE(r.exitCode, 1);
        const QJsonObject prefs = preferences();
        QVERIFY(!prefs.contains(QLatin1String("dexcom.account")));
        QVERIFY(!prefs.contains(QLatin1String("dexcom.region")));
        QCOMPARE(keyringPassword(QStringLiteral("demo")), QString());
        const Result status = run({QStringLiteral("status")});
        QCOMPARE(status.exitCode, 1);
        QVERIFY(status.out.contains(QLatin1String("not signed in")));
    }

    void signInThenHeadlessStatusAndCurrentGlucose() {
        // The value is read from the simulator only after sign-in. The frozen clock keeps it equal
        // to what dorvelle fetches.
        signInDemo();
        QCOMPARE(preferences().value(QLatin1String("dexcom.account")).toString(),
                 QStringLiteral("demo"));
        QCOMPARE(keyringPassword(QStringLiteral("demo")), QStringLiteral("demo"));
        const int value = newestValue();
        QVERIFY(value > 0);
        const QString valueText = QString::number(value);
        // The expected class uses the same limits as the app. For example, 65 gives low, 70 and
        // 180 give in-range, and 181 gives high.
        const QString cls = value < 70    ? QStringLiteral("low")
                            : value > 180 ? QStringLiteral("high")
                                          : QStringLiteral("in-range");

        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(binary(QStringLiteral("dorvelle")),
                {QStringLiteral("--headless"), QStringLiteral("--format"), QStringLiteral("json")});
        QVERIFY(p.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(p.canReadLine(), 10000);
        // The first headless line is always the loading state, before any reading has been
        // fetched.
        QCOMPARE(QString::fromUtf8(p.readLine()),
                 QStringLiteral("{\"text\":\"…\",\"tooltip\":\"Dorvelle - loading your latest "
                                "reading…\",\"class\":\"loading\"}\n"));
        QTRY_VERIFY_WITH_TIMEOUT(p.canReadLine(), 20000);
        const auto second = QJsonDocument::fromJson(p.readLine()).object();
        // keys() comes back sorted, so this checks that the object has exactly these three keys
        // and no others.
        QCOMPARE(second.keys(), (QStringList{QStringLiteral("class"), QStringLiteral("text"),
                                             QStringLiteral("tooltip")}));
        QVERIFY2(second.value(QLatin1String("text")).toString().startsWith(valueText),
                 qPrintable(second.value(QLatin1String("text")).toString()));
        QVERIFY2(second.value(QLatin1String("tooltip"))
                     .toString()
                     .startsWith(valueText + QStringLiteral(" mg/dL")),
                 qPrintable(second.value(QLatin1String("tooltip")).toString()));
        QCOMPARE(second.value(QLatin1String("class")).toString(), cls);
        ::kill(static_cast<pid_t>(p.processId()), SIGINT);
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);

        // With a reading available, status exits 0 and its line starts with the value and unit.
        const Result status = run({QStringLiteral("status")});
        QCOMPARE(status.exitCode, 0);
        QVERIFY2(status.out.startsWith(valueText + QStringLiteral(" mg/dL")),
                 qPrintable(status.out));

        const Result glucose = run({QStringLiteral("current-glucose")});
        QCOMPARE(glucose.exitCode, 0);
        // Either wording is accepted. Both must carry the simulator's newest value in mg/dL.
        QVERIFY2(
            glucose.out.startsWith(QStringLiteral("Your glucose is ") + valueText +
                                   QStringLiteral(" mg/dL")) ||
                glucose.out.startsWith(QStringLiteral("Your last Dorvelle glucose reading was ") +
                                       valueText + QStringLiteral(" mg/dL")),
            qPrintable(glucose.out));
    }

    // Runs only in the second registration of this test, on a bus without a Secret Service. A
    // one-shot sign-in that cannot keep the password has done nothing and says so.
    void signInWithoutKeyringStoresNothing() {
        // Skipped unless WITH_KEYRING_DAEMON is exactly "no".
        if (qEnvironmentVariable("WITH_KEYRING_DAEMON") != QLatin1String("no")) {
            QSKIP("needs a session without a keyring");
        }
        const Result r =
            run({QStringLiteral("sign-in"), QStringLiteral("--account"), QStringLiteral("demo")},
                "demo\n");
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.contains(QLatin1String("keyring did not store the password")),
                 qPrintable(r.err));
        QCOMPARE(r.exitCode, 1);
        // A sign-in the keyring could not keep must not record the account either, so status still
        // reports signed out.
        QVERIFY(!preferences().contains(QLatin1String("dexcom.account")));
        const Result status = run({QStringLiteral("status")});
        QCOMPARE(status.exitCode, 1);
        QVERIFY2(status.out.contains(QLatin1String("not signed in")), qPrintable(status.out));
    }

    void signOutForgetsTheAccountAndTheReading() {
        // Signs in again, which may follow an earlier sign-in of this run. The status run must
        // leave intent.latestReading in the preferences before sign-out is tested.
        signInDemo();
        QCOMPARE(run({QStringLiteral("status")}).exitCode, 0);
        QVERIFY(preferences().contains(QLatin1String("intent.latestReading")));

        // Sign-out must remove the account, the stored reading and the keyring password.
        // current-glucose then falls back to the no-reading message.
        const Result r = run({QStringLiteral("sign-out")});
        QCOMPARE(r.exitCode, 0);
        const QJsonObject prefs = preferences();
        QVERIFY(!prefs.contains(QLatin1String("dexcom.account")));
        QVERIFY(!prefs.contains(QLatin1String("intent.latestReading")));
        QCOMPARE(keyringPassword(QStringLiteral("demo")), QString());
        QCOMPARE(run({QStringLiteral("current-glucose")}).out,
                 QStringLiteral("No recent glucose reading.  Open Dorvelle and sign in to your "
                                "Dexcom account.\n"));
    }
};

// Creates a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(HeadlessTest)
#include "HeadlessTest.moc"
