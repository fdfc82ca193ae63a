// dorvelle sign-in and sign-out report only what really happened, with the real Secret Service of
// the test's session (tests/support/with-keyring) and the Share simulator in this process.
#include "KeyringControl.h"
#include "ShareSimulator.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace dorvelle;
using namespace dorvelle::testing;

namespace {

// Keyring service names the command stores the password under; init clears both for both test
// accounts, and the tests look each one up separately.
const QString primary = QStringLiteral("com.ombrix.dorvelle.dexcom");
const QString direct = QStringLiteral("com.ombrix.dorvelle.dexcom.direct");
// Compared with the last two path segments that requestPaths keeps from each simulator request.
const QString authPath = QStringLiteral("General/AuthenticatePublisherAccount");

// The default exitCode of -1 stays when run cannot start the binary, because run then returns a
// default Result.
struct Result {
    int exitCode = -1;
    QString out;
    QString err;
};

// What an independent Secret Service client finds.
QString lookup(const QString& service, const QString& account) {
    // secret-tool acts as a client independent of the command under test; an empty result means
    // nothing is stored for that service and account, or the tool did not answer within 10 s.
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"), {QStringLiteral("lookup"), QStringLiteral("service"),
                                               service, QStringLiteral("account"), account});
    tool.waitForFinished(10000);
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// secret-tool store takes the secret on standard input, so the password is written and the channel
// closed; true only when the tool finished within 10 s with exit code 0.
bool store(const QString& service, const QString& account, const QByteArray& password) {
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"),
               {QStringLiteral("store"), QStringLiteral("--label=planted"),
                QStringLiteral("service"), service, QStringLiteral("account"), account});
    tool.write(password);
    tool.closeWriteChannel();
    return tool.waitForFinished(10000) && tool.exitCode() == 0;
}

} // namespace

class AccountCommandsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ShareSimulator> _sim;
    // Replaced in init for every test, so each test gets an empty settings home and the previous
    // test's directory is deleted with the old pointer.
    std::unique_ptr<QTemporaryDir> _profile;
    QString _configHome;
    KeyringControl _keyring;

    // The child reads the simulator's address and the temporary config home from its environment,
    // so it never reaches a real service or the user's own settings; a crash or a timed-out run
    // yields exit code -1.
    Result run(const QStringList& args, const QByteArray& input = {}) const {
        QProcess p;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DORVELLE_SHARE_URL"), _sim->baseUrl().toString());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), _configHome);
        p.setProcessEnvironment(env);
        // DORVELLE_BIN_DIR in the environment overrides the build-time directory of the binary.
        p.start(qEnvironmentVariable("DORVELLE_BIN_DIR", QStringLiteral(DORVELLE_BIN_DIR)) +
                    QStringLiteral("/dorvelle"),
                args);
        if (!p.waitForStarted()) {
            return {};
        }
        // Closing the write channel gives the command end of input, so a read of the password line
        // cannot wait for more.
        p.write(input);
        p.closeWriteChannel();
        p.waitForFinished(60000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
    // The newline ends the password line, e.g. "demo" goes in as "demo\n".
    Result signIn(const QString& account, const QByteArray& password) const {
        return run({QStringLiteral("sign-in"), QStringLiteral("--account"), account},
                   password + '\n');
    }

    // An empty object when the file is missing, is not readable, or holds no valid JSON object.
    QJsonObject preferences() const {
        QFile file(_configHome + QStringLiteral("/dorvelle/preferences.json"));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                              : QJsonObject();
    }
    QString storedAccount() const {
        return preferences().value(QLatin1String("dexcom.account")).toString();
    }
    // section(u'/', -2) keeps the last two segments, e.g. a path ending in
    // "/General/AuthenticatePublisherAccount" becomes "General/AuthenticatePublisherAccount".
    QStringList requestPaths() const {
        QStringList paths;
        for (const auto& request : _sim->requestLog()) {
            paths.append(request.path.section(u'/', -2));
        }
        return paths;
    }

private Q_SLOTS:
    // One simulator serves the whole class: seed 3 and frozen give fixed readings, and only the
    // two listed accounts can sign in.
    void initTestCase() {
        ShareSimulator::Options options;
        options.seed = 3;
        options.frozen = true;
        options.accounts = {{QStringLiteral("demo"), QStringLiteral("demo")},
                            {QStringLiteral("bob"), QStringLiteral("bobpw")}};
        _sim = std::make_unique<ShareSimulator>(options);
        QVERIFY2(_sim->start(), qPrintable(_sim->errorString()));
    }

    // Each test starts signed out with an empty keyring and a fresh profile.
    void init() {
        _profile = std::make_unique<QTemporaryDir>();
        _configHome = _profile->path();
        // Cleared so that requestPaths and the request-log checks see only this test's requests.
        _sim->clearRequestLog();
        // Unlocked first so the clear commands below act on an open keyring.
        QVERIFY(_keyring.unlock());
        for (const QString& account : {QStringLiteral("demo"), QStringLiteral("bob")}) {
            for (const QString& service : {primary, direct}) {
                // The exit code is ignored: most of the four service and account pairs usually
                // hold nothing to clear.
                QProcess::execute(QStringLiteral("secret-tool"),
                                  {QStringLiteral("clear"), QStringLiteral("service"), service,
                                   QStringLiteral("account"), account});
            }
        }
    }
    // A test that locks the keyring and then fails before unlocking it would otherwise leave the
    // next test a locked keyring.
    void cleanup() { QVERIFY(_keyring.unlock()); }

    // Nothing half-stored, and the account signed in before stays as it was.
    void signInThatCannotBeStoredChangesNothing_data() {
        // The value picks how storing is made to fail and is also the word expected in the error
        // message.
        QTest::addColumn<QString>("why");
        QTest::newRow("keyring locked") << QStringLiteral("keyring");
        QTest::newRow("preferences cannot be written") << QStringLiteral("preferences");
    }
    void signInThatCannotBeStoredChangesNothing() {
        QFETCH(QString, why);
        // demo is signed in first, so there is earlier state that the failing sign-in must leave
        // alone.
        QCOMPARE(signIn(QStringLiteral("demo"), "demo").exitCode, 0);

        if (why == QLatin1String("keyring")) {
            QVERIFY(_keyring.lock());
        } else {
            // A file where the settings folder should be: no write can succeed, not even as
            // root (the tests may run as root, for whom a read-only folder is no obstacle).
            QVERIFY(QDir(_configHome + QStringLiteral("/dorvelle")).removeRecursively());
            // Opening with WriteOnly creates an empty file where the settings folder was.
            QFile file(_configHome + QStringLiteral("/dorvelle"));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const Result r = signIn(QStringLiteral("bob"), "bobpw");
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.contains(QLatin1String("not signed in")), qPrintable(r.err));
        QVERIFY2(r.err.contains(why), qPrintable(r.err));
        // Unlocked again so the lookups below can see what the keyring holds.
        QVERIFY(_keyring.unlock());
        QCOMPARE(lookup(primary, QStringLiteral("bob")), QString());
        QCOMPARE(lookup(direct, QStringLiteral("bob")), QString());
        // Only the keyring case checks demo: in the other case the settings folder is now a file,
        // so storedAccount finds nothing there to compare.
        if (why == QLatin1String("keyring")) {
            QCOMPARE(storedAccount(), QStringLiteral("demo"));
            QCOMPARE(lookup(primary, QStringLiteral("demo")), QStringLiteral("demo"));
        }
    }

    // The stored, stale password is never tried: the command signs in with the new one only,
    // and reads nothing.
    void signInSendsOnlyTheNewCredentials() {
        // A stale password and preferences naming demo are planted, so any reuse of stored
        // credentials would show up in the request bodies.
        QVERIFY(store(primary, QStringLiteral("demo"), "stale"));
        QFile file(_configHome + QStringLiteral("/dorvelle/preferences.json"));
        QVERIFY(QDir().mkpath(_configHome + QStringLiteral("/dorvelle")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"dexcom.account":"demo","dexcom.region":"us"})");
        file.close();

        const Result r = signIn(QStringLiteral("demo"), "demo");
        QCOMPARE(r.exitCode, 0);
        // Exactly two requests, in this order, and no third request that would read anything.
        QCOMPARE(requestPaths(),
                 (QStringList{authPath, QStringLiteral("General/LoginPublisherAccountById")}));
        for (const auto& request : _sim->requestLog()) {
            QVERIFY2(!request.body.contains("stale"), request.body.constData());
        }
        // The new password has replaced the planted stale one.
        QCOMPARE(lookup(primary, QStringLiteral("demo")), QStringLiteral("demo"));
    }

    void signOutRemovesThePassword_data() {
        QTest::addColumn<bool>("accountKnown");
        QTest::newRow("account stored") << true;
        // The preferences were lost (set aside as damaged, deleted): every password goes.
        QTest::newRow("account unknown") << false;
    }
    void signOutRemovesThePassword() {
        QFETCH(bool, accountKnown);
        QCOMPARE(signIn(QStringLiteral("demo"), "demo").exitCode, 0);
        // Extra passwords are planted: demo under the direct service, and bob under the primary
        // one.
        QVERIFY(store(direct, QStringLiteral("demo"), "fallback"));
        QVERIFY(store(primary, QStringLiteral("bob"), "left over"));
        if (!accountKnown) {
            QVERIFY(QFile::remove(_configHome + QStringLiteral("/dorvelle/preferences.json")));
        }
        const Result r = run({QStringLiteral("sign-out")});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.out, QStringLiteral("Signed out.\n"));
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(lookup(primary, QStringLiteral("demo")), QString());
        QCOMPARE(lookup(direct, QStringLiteral("demo")), QString());
        // bob's password stays when the account is known and goes when it is not: accountKnown
        // true expects a non-empty lookup.
        QCOMPARE(lookup(primary, QStringLiteral("bob")).isEmpty(), !accountKnown);
    }

    // A password that stays in the keyring is not "signed out".
    void signOutThatCannotRemoveThePasswordSaysSo() {
        QCOMPARE(signIn(QStringLiteral("demo"), "demo").exitCode, 0);
        // A locked keyring cannot delete the password, so sign-out must report failure.
        QVERIFY(_keyring.lock());
        const Result r = run({QStringLiteral("sign-out")});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.contains(QLatin1String("keyring did not delete the password")),
                 qPrintable(r.err));
        QVERIFY(_keyring.unlock());
        // The failed sign-out left the password where it was.
        QCOMPARE(lookup(primary, QStringLiteral("demo")), QStringLiteral("demo"));
        // Trying again once the keyring is open finishes the job.
        QCOMPARE(run({QStringLiteral("sign-out")}).exitCode, 0);
        QCOMPARE(lookup(primary, QStringLiteral("demo")), QString());
    }

    // Refused before the password is read whole or anything is sent.
    void oversizedInputIsRefused_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        // Counted in characters, not bytes: 257 copies of 'é' are 514 bytes in UTF-8 and still
        // exceed the 256-character limit.
        QTest::newRow("account of 257 characters") << QString(257, u'é') << QByteArray("demo") << 2
                                                   << QStringLiteral("longer than 256 characters");
        QTest::newRow("password of 1025 bytes") << QStringLiteral("demo") << QByteArray(1025, 'p')
                                                << 2 << QStringLiteral("longer than 1024 bytes");
        // Far beyond the limit; the command must still end with exit code 2 and send nothing.
        QTest::newRow("password of 8 MB") << QStringLiteral("demo") << QByteArray(8'000'000, 'p')
                                          << 2 << QStringLiteral("longer than 1024 bytes");
        // The limits themselves are fine: these go to the service, which refuses them.
        QTest::newRow("account of 256 characters") << QString(256, u'é') << QByteArray("demo") << 1
                                                   << QStringLiteral("No Dexcom account found");
        // signIn appends '\n', so the input is 1024 'p' followed by CR LF: the line ending does
        // not count toward the limit, and the simulator refuses the unknown password with exit
        // code 1.
        QTest::newRow("password of 1024 bytes, line ended by CR LF")
            << QStringLiteral("demo") << QByteArray(1024, 'p') + '\r' << 1
            << QStringLiteral("Incorrect username or password");
    }
    void oversizedInputIsRefused() {
        QFETCH(QString, account);
        QFETCH(QByteArray, password);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const Result r = signIn(account, password);
        QCOMPARE(r.exitCode, exitCode);
        // The failure text is cut to 300 characters.
        QVERIFY2(r.err.contains(message), qPrintable(r.err.left(300)));
        QCOMPARE(r.out, QString());
        // Refused inputs (exit 2) send nothing, while inputs at the limits reach the simulator.
        QCOMPARE(_sim->requestLog().isEmpty(), exitCode == 2);
        // Neither a refused nor a rejected sign-in records an account.
        QCOMPARE(storedAccount(), QString());
    }
};

QTEST_GUILESS_MAIN(AccountCommandsTest)
#include "AccountCommandsTest.moc"
