// dorvelle against a service that misbehaves: answers that never end, text meant for the
// terminal, and a service address that is not usable. Runs the built dorvelle as a process with
// a private profile and the real Secret Service of the test's session (tests/support/with-keyring).
#include "HostileHttpServer.h"
#include "ShareSimulator.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace dorvelle;
using namespace dorvelle::testing;

namespace {

constexpr qint64 answerLimitBytes = 8 * 1024 * 1024;

QString binary(const QString& name) {
    return qEnvironmentVariable("DORVELLE_BIN_DIR", QStringLiteral(DORVELLE_BIN_DIR)) +
           QLatin1Char('/') + name;
}

struct Result {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    // The child's peak resident size.
    qint64 peakBytes = 0;
};

// Runs dorvelle to its end with `input` on stdin; the output goes through files, so a child that
// prints a lot never blocks on a full pipe. Spawned and reaped here (not by QProcess) to read
// the child's resource usage.
Result runDorvelle(const QStringList& args, const QProcessEnvironment& environment,
                   const QByteArray& input = {}) {
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in"));
    const QString out = dir.filePath(QStringLiteral("out"));
    const QString err = dir.filePath(QStringLiteral("err"));
    {
        QFile file(in);
        if (!file.open(QIODevice::WriteOnly) || file.write(input) != input.size()) {
            return {};
        }
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray inPath = in.toLocal8Bit();
    const QByteArray outPath = out.toLocal8Bit();
    const QByteArray errPath = err.toLocal8Bit();
    posix_spawn_file_actions_addopen(&actions, 0, inPath.constData(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.constData(), O_WRONLY | O_CREAT, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.constData(), O_WRONLY | O_CREAT, 0600);

    const QByteArray program = binary(QStringLiteral("dorvelle")).toLocal8Bit();
    QList<QByteArray> argBytes{program};
    for (const QString& arg : args) {
        argBytes.append(arg.toLocal8Bit());
    }
    QList<QByteArray> envBytes;
    for (const QString& entry : environment.toStringList()) {
        envBytes.append(entry.toLocal8Bit());
    }
    std::vector<char*> argv;
    for (QByteArray& a : argBytes) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (QByteArray& e : envBytes) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return {};
    }
    int status = 0;
    rusage usage{};
    // A child that hangs is a failure of the test, not a hang of it.
    QDeadlineTimer deadline(60000);
    for (;;) {
        const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
        if (done == pid || (done < 0 && errno != EINTR)) {
            break;
        }
        if (deadline.hasExpired()) {
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            return {};
        }
        ::usleep(10000);
    }
    Result result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.peakBytes = qint64(usage.ru_maxrss) * 1024;
    QFile outFile(out);
    QFile errFile(err);
    if (outFile.open(QIODevice::ReadOnly)) {
        result.out = outFile.readAll();
    }
    if (errFile.open(QIODevice::ReadOnly)) {
        result.err = errFile.readAll();
    }
    return result;
}

// The characters a terminal acts on: C0 and C1 controls and DEL.
bool hasControlCharacters(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7f && u <= 0x9f)) {
            return true;
        }
    }
    return false;
}

} // namespace

class HostileServiceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ShareSimulator> _sim;
    QTemporaryDir _profile;

    QProcessEnvironment environment(const QUrl& service) const {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DORVELLE_SHARE_URL"), service.toString());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), _profile.path());
        return env;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(_profile.isValid());
        ShareSimulator::Options options;
        options.seed = 5;
        options.frozen = true;
        _sim = std::make_unique<ShareSimulator>(options);
        QVERIFY2(_sim->start(), qPrintable(_sim->errorString()));
        const Result signIn = runDorvelle(
            {QStringLiteral("sign-in"), QStringLiteral("--account"), QStringLiteral("demo")},
            environment(_sim->baseUrl()), "demo\n");
        QVERIFY2(signIn.exitCode == 0, signIn.err.constData());
    }

    void init() {
        _sim->clearFaults();
        _sim->clearRequestLog();
    }

    // An answer that never ends costs at most the answer limit and a little more, however fast
    // it arrives; measured against the same command on a normal answer.
    void endlessAnswerKeepsMemoryBounded() {
        const Result normal = runDorvelle({QStringLiteral("status")}, environment(_sim->baseUrl()));
        QCOMPARE(normal.exitCode, 0);

        const HostileHttpServer server(HostileHttpServer::Behaviour::endlessChunkedAnswer);
        QVERIFY(server.isListening());
        const Result endless =
            runDorvelle({QStringLiteral("status")}, environment(server.baseUrl()));
        QCOMPARE(endless.exitCode, 1);
        QVERIFY2(endless.out.contains("Network error: response too large"),
                 endless.out.constData());
        QVERIFY(server.bytesSent() > answerLimitBytes);
        const qint64 slack = answerLimitBytes + 8 * 1024 * 1024;
        QVERIFY2(endless.peakBytes < normal.peakBytes + answerLimitBytes + slack,
                 qPrintable(QStringLiteral("peak %1 MiB, %2 MiB on a normal answer")
                                .arg(endless.peakBytes / (1024 * 1024))
                                .arg(normal.peakBytes / (1024 * 1024))));
    }

    // What the service says reaches the terminal without anything a terminal would act on, and
    // cut to a readable length.
    void serverTextIsMadeSafeToShow_data() {
        QTest::addColumn<QString>("message");
        QTest::newRow("terminal escapes")
            << QStringLiteral("\x1b]0;owned\x07\x1b[2J\x1b[3JService\r\nunavailable\x9b"
                              "31m");
        QTest::newRow("7 MB") << QString(7'000'000, u'x');
    }
    void serverTextIsMadeSafeToShow() {
        QFETCH(QString, message);
        _sim->queueFault(
            ShareSimulator::Fault::httpStatus(500, QStringLiteral("Boom"), message).times(-1));

        const Result status = runDorvelle({QStringLiteral("status")}, environment(_sim->baseUrl()));
        QCOMPARE(status.exitCode, 1);
        QVERIFY(status.out.endsWith('\n'));
        const QString line = QString::fromUtf8(status.out.chopped(1));
        QVERIFY2(!hasControlCharacters(line), status.out.left(400).toPercentEncoding().constData());
        QVERIFY2(line.size() < 400, qPrintable(line.left(400)));

        // The JSON lines of a status bar stay valid JSON and carry the same cleaned text.
        QProcess headless;
        headless.setProcessEnvironment(environment(_sim->baseUrl()));
        headless.start(
            binary(QStringLiteral("dorvelle")),
            {QStringLiteral("--headless"), QStringLiteral("--format"), QStringLiteral("json")});
        QVERIFY(headless.waitForStarted());
        QJsonObject error;
        QDeadlineTimer deadline(30000);
        while (error.isEmpty() && !deadline.hasExpired()) {
            if (!headless.canReadLine() && !headless.waitForReadyRead(200)) {
                continue;
            }
            while (headless.canReadLine()) {
                const QByteArray jsonLine = headless.readLine();
                QJsonParseError parse{};
                const QJsonObject object = QJsonDocument::fromJson(jsonLine, &parse).object();
                QCOMPARE(parse.error, QJsonParseError::NoError);
                if (object.value(QLatin1String("class")).toString() == QLatin1String("error")) {
                    error = object;
                }
            }
        }
        headless.terminate();
        QVERIFY(headless.waitForFinished(10000));
        QVERIFY(!error.isEmpty());
        const QString tooltip = error.value(QLatin1String("tooltip")).toString();
        QVERIFY2(!hasControlCharacters(tooltip), qPrintable(tooltip.left(400)));
        QVERIFY2(tooltip.size() < 400, qPrintable(tooltip.left(400)));
    }

    // A service address that cannot be used is an error for every command that would contact
    // the service, before anything is sent anywhere.
    void unusableServiceAddressIsRefused_data() {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QString>("pathAndQuery");
        const QStringList commands[] = {
            {QStringLiteral("status")},
            {QStringLiteral("--headless")},
            {QStringLiteral("sign-in"), QStringLiteral("--account"), QStringLiteral("demo")}};
        const QString forms[] = {QStringLiteral("/ShareWebServices/Services"),
                                 QStringLiteral("/ShareWebServices/Services/?x=1"),
                                 QStringLiteral("/elsewhere/")};
        for (const QStringList& command : commands) {
            for (const QString& form : forms) {
                QTest::addRow("%s %s", qPrintable(command.first()), qPrintable(form))
                    << command << form;
            }
        }
    }
    void unusableServiceAddressIsRefused() {
        QFETCH(QStringList, command);
        QFETCH(QString, pathAndQuery);
        const HostileHttpServer server(HostileHttpServer::Behaviour::closeWithoutAnswer);
        QVERIFY(server.isListening());
        const QUrl service(
            QStringLiteral("http://127.0.0.1:%1%2").arg(server.port()).arg(pathAndQuery));

        const Result r = runDorvelle(command, environment(service), "demo\n");
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains("DORVELLE_SHARE_URL"), r.err.constData());
        QCOMPARE(r.out, QByteArray());
        QCOMPARE(server.requests().size(), 0);
    }
};

QTEST_GUILESS_MAIN(HostileServiceTest)
#include "HostileServiceTest.moc"
