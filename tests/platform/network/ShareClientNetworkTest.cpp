/*
 * Tests the sign-in and reading client and its curl transport against real local servers: a
 * ShareSimulator started once for the whole run, HostileHttpServer and CannedServer for
 * misbehaving peers, and a TLS server with an untrusted certificate. useService sets
 * DORVELLE_SHARE_URL, which tests set before building a client to choose the server it talks to.
 * init points it back at the simulator and clears queued faults, the request log and the recorded
 * waits, so each test sees only its own traffic. Queued faults shape the simulator's answers per
 * path; tests then compare the error, the sequence of paths and the retry waits the client asked
 * for. Several tests call CurlHttpTransport directly to see what it returns without the client on
 * top.
 */
#include "CurlHttpTransport.h"
#include "DexcomShareClient.h"
#include "DexcomShareClientFactory.h"
#include "FakeHttpTransport.h"
#include "HostileHttpServer.h"
#include "ShareSimulator.h"
#include "ShareTestPrinting.h"
#include "TaskOutcome.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

using namespace dorvelle;
using namespace dorvelle::testing;
using namespace std::chrono_literals;

namespace {

using Fault = ShareSimulator::Fault;
using Faults = QList<Fault>;
using Waits = QList<std::chrono::nanoseconds>;

// A full read goes through these three targets in this order: authenticate, log in, read.
const QString authTarget =
    QStringLiteral("/ShareWebServices/Services/General/AuthenticatePublisherAccount");
const QString loginTarget =
    QStringLiteral("/ShareWebServices/Services/General/LoginPublisherAccountById");
const QString readTarget =
    QStringLiteral("/ShareWebServices/Services/Publisher/ReadPublisherLatestGlucoseValues");

// Headers for tests that call the transport directly, without the client adding its own.
const QList<std::pair<QByteArray, QByteArray>> jsonHeaders{{"Content-Type", "application/json"}};

// Keeps only the paths in request order, so a test can compare a whole exchange at once.
QList<QString> pathsOf(const QList<ShareSimulator::LoggedRequest>& log) {
    QList<QString> paths;
    for (const auto& request : log) {
        paths.append(request.path);
    }
    return paths;
}

// Answers every connection with one fixed HTTP response once the request has arrived.
class CannedServer : public QObject {
public:
    // closeAfter: how long the connection stays open once the answer is written.
    explicit CannedServer(QByteArray response,
                          std::chrono::milliseconds closeAfter = std::chrono::milliseconds(0))
        : _response(std::move(response)) {
        // Port 0 lets the system choose a free port; baseUrl() reports it.
        _server.listen(QHostAddress::LocalHost, 0);
        connect(&_server, &QTcpServer::newConnection, this, [this, closeAfter] {
            // Drains every pending connection, since one newConnection signal can stand for
            // several.
            while (QTcpSocket* socket = _server.nextPendingConnection()) {
                ++connections;
                // One buffer for each connection, shared with its readyRead handler, so a request
                // split over several reads is put back together.
                auto request = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::readyRead, socket,
                        [this, socket, closeAfter, request] {
                            const QByteArray bytes = socket->readAll();
                            received += bytes;
                            *request += bytes;
                            // The answer goes out once the headers are complete; a request body is
                            // not waited for.
                            if (!request->contains("\r\n\r\n")) {
                                return;
                            }
                            socket->write(_response);
                            // With a zero delay, the connection closes on the next loop pass after
                            // the answer is written.
                            QTimer::singleShot(closeAfter, socket,
                                               [socket] { socket->disconnectFromHost(); });
                        });
            }
        });
    }
    QUrl baseUrl() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/ShareWebServices/Services/")
                        .arg(_server.serverPort()));
    }
    // Counted across all connections, so a test can see whether a request was repeated or a later
    // step was ever sent.
    int connections = 0;
    QByteArray received;

private:
    QTcpServer _server;
    QByteArray _response;
};

} // namespace

// Needed so QFETCH can carry these types in data-driven rows.
Q_DECLARE_METATYPE(std::optional<DexcomError>)
Q_DECLARE_METATYPE(dorvelle::testing::HostileHttpServer::Behaviour)

class ShareClientNetworkTest : public QObject {
    Q_OBJECT

    ShareSimulator* _sim = nullptr;
    // Records every delay the client asks for, so retry timing can be checked.
    RecordingWaiter _waiter;

    std::shared_ptr<DexcomShareClient> makeClient(QString account = QStringLiteral("demo"),
                                                  QString password = QStringLiteral("demo")) {
        // Each client gets a new curl transport and the recording waiter, so an empty wait list
        // means no retry was scheduled.
        return DexcomShareClient::create(DexcomRegion::us, std::move(account), std::move(password),
                                         std::make_shared<CurlHttpTransport>(), _waiter.waiter());
    }
    static void useService(const QUrl& base) {
        qputenv("DORVELLE_SHARE_URL", base.toString().toUtf8());
    }

private Q_SLOTS:
    void initTestCase() {
        ShareSimulator::Options options;
        options.seed = 7;
        options.frozen = true;
        _sim = new ShareSimulator(options);
        // The simulator's own error text is printed if it cannot start.
        QVERIFY2(_sim->start(), qPrintable(_sim->errorString()));
    }
    void cleanupTestCase() { delete _sim; }
    void init() {
        useService(_sim->baseUrl());
        _sim->clearFaults();
        _sim->clearRequestLog();
        // A fresh waiter, so waits from an earlier test never show up in this one's list.
        _waiter = RecordingWaiter();
    }

    void wireFormat() {
        const auto client = makeClient();
        // 1440 and 288 reappear in the read request's query below.
        const auto outcome = start(client->latestReadings(1440, 288));
        QTRY_VERIFY(outcome->done);
        QVERIFY2(outcome->value, outcome->error ? qPrintable(outcome->error->userMessage()) : "");
        QVERIFY(!outcome->value->isEmpty());

        const auto log = _sim->requestLog();
        QCOMPARE(pathsOf(log), (QList<QString>{authTarget, loginTarget, readTarget}));
        const QString appId = QStringLiteral("a3f19d60-7e25-4b1c-8d4a-62e05f9c7b18");
        // The login step sends the account id the simulator gives for the account name instead of
        // the name; the read sends an empty object.
        const QList<QJsonObject> bodies{
            QJsonObject{{QStringLiteral("accountName"), QStringLiteral("demo")},
                        {QStringLiteral("password"), QStringLiteral("demo")},
                        {QStringLiteral("applicationId"), appId}},
            QJsonObject{
                {QStringLiteral("accountId"), ShareSimulator::accountId(QStringLiteral("demo"))},
                {QStringLiteral("password"), QStringLiteral("demo")},
                {QStringLiteral("applicationId"), appId}},
            QJsonObject{}};
        for (qsizetype i = 0; i < log.size(); ++i) {
            const auto& request = log[i];
            QCOMPARE(request.method, QStringLiteral("POST"));
            QCOMPARE(request.header(u"Content-Type"),
                     std::optional(QStringLiteral("application/json")));
            QCOMPARE(request.header(u"Accept"), std::optional(QStringLiteral("application/json")));
            QCOMPARE(request.header(u"Accept-Encoding"),
                     std::optional(QStringLiteral("application/json")));
            QCOMPARE(request.header(u"User-Agent"),
                     std::optional(
                         QStringLiteral("Dexcom Share/3.0.2.11 CFNetwork/711.2.23 Darwin/14.0.0")));
            // Compact JSON whose values are all strings.
            QJsonParseError error;
            const QJsonDocument body = QJsonDocument::fromJson(request.body, &error);
            QCOMPARE(error.error, QJsonParseError::NoError);
            QCOMPARE(body.object(), bodies[i]);
            // The body must contain no spaces or newlines.
            QVERIFY2(!request.body.contains(' ') && !request.body.contains('\n'), request.body);
        }
        QCOMPARE(log[2].body, QByteArray("{}"));
        QVERIFY(log[0].query.isEmpty() && log[1].query.isEmpty());
        const auto session = client->sessionId();
        QVERIFY(session);
        // The session id from sign-in comes first, followed by the two read parameters as decimal
        // strings, in this order.
        QCOMPARE(log[2].query, (QList<std::pair<QString, QString>>{
                                   {QStringLiteral("sessionId"), *session},
                                   {QStringLiteral("minutes"), QStringLiteral("1440")},
                                   {QStringLiteral("maxCount"), QStringLiteral("288")}}));
    }

    void concurrentReadsSignInOnce() {
        const auto client = makeClient();
        const auto first = start(client->latestReadings(1440, 288));
        const auto second = start(client->latestReadings(60, 12));
        QTRY_VERIFY(first->done && second->done);
        QVERIFY(first->value && second->value);
        // Both reads share one sign-in: one authenticate, one login, then a read for each.
        QCOMPARE(pathsOf(_sim->requestLog()),
                 (QList<QString>{authTarget, loginTarget, readTarget, readTarget}));
        // The second read asked for at most 12 values and gets exactly 12.
        QCOMPARE(second->value->size(), 12);
    }

    void signInFailures_data() {
        // attempts counts authenticate requests; waits lists the delays asked for between them.
        QTest::addColumn<Faults>("faults");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<Waits>("waits");
        QTest::addColumn<std::optional<DexcomError>>("error");
        QTest::addColumn<QString>("userMessage");

        const QString zeros = QStringLiteral("\"00000000-0000-0000-0000-000000000000\"");
        // A bare 500 is retried: 3 attempts with waits of 600 ms and then 1400 ms.
        QTest::newRow("500 with an empty body")
            << Faults{Fault::rawStatus(500, {}).onPath(authTarget).times(3)} << 3
            << Waits{600ms, 1400ms} << std::optional(DexcomError::server({}, {}))
            << QStringLiteral("Dexcom server error.");
        // Three faults are queued, but a wrong password stops after the first attempt with no
        // wait.
        QTest::newRow("wrong password")
            << Faults{Fault::httpStatus(500, QStringLiteral("AccountPasswordInvalid"),
                                        QStringLiteral("x"))
                          .onPath(authTarget)
                          .times(3)}
            << 1 << Waits{} << std::optional(DexcomError::invalidCredentials())
            << QStringLiteral("Incorrect username or password.");
        // Rate limiting is likewise not retried.
        QTest::newRow("429") << Faults{Fault::rawStatus(429, {}).onPath(authTarget).times(3)} << 1
                             << Waits{} << std::optional(DexcomError::rateLimited())
                             << QStringLiteral("Too many attempts.  Please wait a few minutes.");
        // A 200 answer can still fail sign-in; this case is retried like a bare 500.
        QTest::newRow("all-zero identifier")
            << Faults{Fault::rawStatus(200, zeros.toUtf8()).onPath(authTarget).times(3)} << 3
            << Waits{600ms, 1400ms} << std::optional(DexcomError::silentAuthFailure())
            << DexcomError::silentAuthFailure().userMessage();
    }
    void signInFailures() {
        QFETCH(Faults, faults);
        QFETCH(int, attempts);
        QFETCH(Waits, waits);
        QFETCH(std::optional<DexcomError>, error);
        QFETCH(QString, userMessage);

        for (const auto& fault : faults) {
            _sim->queueFault(fault);
        }
        const auto client = makeClient();
        // true asks for the retrying sign-in.
        const auto outcome = start(client->authenticate(true));
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->error, error);
        if (error) {
            QCOMPARE(outcome->error->userMessage(), userMessage);
        }
        QCOMPARE(pathsOf(_sim->requestLog()).count(authTarget), attempts);
        QCOMPARE(_waiter.state->waits, waits);
    }

    void expiredSession_data() {
        QTest::addColumn<int>("expiredAnswers");
        QTest::addColumn<std::optional<DexcomError>>("error");
        // One expired answer makes the client sign in again and read successfully; a second one
        // ends with sessionExpired.
        QTest::newRow("renewed once") << 1 << std::optional<DexcomError>();
        QTest::newRow("expired again") << 2 << std::optional(DexcomError::sessionExpired());
    }
    void expiredSession() {
        QFETCH(int, expiredAnswers);
        QFETCH(std::optional<DexcomError>, error);

        const auto client = makeClient();
        const auto signIn = start(client->authenticate(false));
        QTRY_VERIFY(signIn->done);
        // Cleared after the first sign-in, so only the exchange around the read is compared.
        _sim->clearRequestLog();
        _sim->queueFault(
            Fault::httpStatus(500, QStringLiteral("SessionNotValid"), QStringLiteral("expired"))
                .onPath(readTarget)
                .times(expiredAnswers));
        const auto outcome = start(client->latestReadings(1440, 288));
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->error, error);
        // Either way there is exactly one renewal and one repeated read.
        QCOMPARE(pathsOf(_sim->requestLog()),
                 (QList<QString>{readTarget, authTarget, loginTarget, readTarget}));
    }

    void failedSignInSendsNoRead() {
        const auto client = makeClient(QStringLiteral("nobody"), QStringLiteral("demo"));
        const auto outcome = start(client->latestReadings(1440, 288));
        QTRY_VERIFY(outcome->done);
        QVERIFY(outcome->error);
        // An unknown account may be reported either way; what matters is that no read follows.
        QVERIFY(outcome->error->kind == DexcomError::Kind::accountNotFound ||
                outcome->error->kind == DexcomError::Kind::invalidCredentials);
        QVERIFY(!pathsOf(_sim->requestLog()).contains(readTarget));
    }

    void droppedConnectionIsANetworkError() {
        _sim->queueFault(Fault::drop().onPath(authTarget).times(-1));
        const auto client = makeClient();
        // false asks for a single attempt.
        const auto outcome = start(client->authenticate(false));
        QTRY_VERIFY(outcome->done);
        _sim->clearFaults();
        QVERIFY(outcome->error);
        QCOMPARE(outcome->error->kind, DexcomError::Kind::network);
        QVERIFY(!outcome->error->detail.isEmpty());
        // A failed first step never leads on to the second.
        QVERIFY(!pathsOf(_sim->requestLog()).contains(loginTarget));
    }

    void closedPortIsANetworkError() {
        QTcpServer probe;
        // Listening on port 0 finds a free port, which is then closed so connections to it are
        // refused.
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        useService(
            QUrl(QStringLiteral("http://127.0.0.1:%1/ShareWebServices/Services/").arg(port)));

        const auto client = makeClient();
        const auto outcome = start(client->latestReadings(1440, 288));
        QTRY_VERIFY(outcome->done);
        QVERIFY(outcome->error);
        QCOMPARE(outcome->error->kind, DexcomError::Kind::network);
        QCOMPARE(outcome->error->detail, QStringLiteral("Connection refused"));
        QCOMPARE(outcome->error->userMessage(),
                 QStringLiteral("Network error: Connection refused"));
        // A refused connection during a read schedules no retry wait.
        QVERIFY(_waiter.state->waits.isEmpty());
    }

    // Every sign-in attempt puts the password on the wire exactly once, however the connection
    // fails: a request sent again behind the caller's back counts towards the service's lockout.
    void oneAttemptIsOneRequest_data() {
        QTest::addColumn<HostileHttpServer::Behaviour>("behaviour");
        QTest::addColumn<bool>("retrying");
        QTest::addColumn<int>("attempts");
        using B = HostileHttpServer::Behaviour;
        // Without retries one attempt is one request; with retries, three attempts are three
        // requests.
        QTest::newRow("closed without an answer") << B::closeWithoutAnswer << false << 1;
        QTest::newRow("malformed status line") << B::malformedStatusLine << false << 1;
        QTest::newRow("closed without an answer, retrying") << B::closeWithoutAnswer << true << 3;
        QTest::newRow("malformed status line, retrying") << B::malformedStatusLine << true << 3;
    }
    void oneAttemptIsOneRequest() {
        QFETCH(HostileHttpServer::Behaviour, behaviour);
        QFETCH(bool, retrying);
        QFETCH(int, attempts);
        const HostileHttpServer server(behaviour);
        QVERIFY(server.isListening());
        useService(server.baseUrl());

        const auto client = makeClient();
        const auto outcome = start(client->authenticate(retrying));
        QTRY_VERIFY(outcome->done);
        QVERIFY(outcome->error);
        QCOMPARE(outcome->error->kind, DexcomError::Kind::network);
        QCOMPARE(server.requestsContaining("AuthenticatePublisherAccount"), attempts);
        QCOMPARE(server.requests().size(), attempts);
        // One wait between each pair of attempts: 3 attempts give 2 waits, 1 attempt gives none.
        QCOMPARE(_waiter.state->waits.size(), attempts - 1);
    }

    // An answer that never ends is dropped once it passes the limit, not buffered.
    void endlessAnswerEndsAtTheLimit() {
        const HostileHttpServer server(HostileHttpServer::Behaviour::endlessChunkedAnswer);
        QVERIFY(server.isListening());
        CurlHttpTransport transport;
        HttpRequest request{server.baseUrl().resolved(QUrl(authTarget)), jsonHeaders,
                            QByteArray("{}")};
        // waitFor spins an event loop until the transfer coroutine ends.
        const HttpResult result = QCoro::waitFor(transport.post(request, {}));
        QCOMPARE(result, HttpResult(HttpTransferError{HttpTransferTexts::tooLarge}));
        // The transport itself sent the request once and did not repeat it.
        QCOMPARE(server.requests().size(), 1);
    }

    void answerSizeLimit_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<std::optional<DexcomError>>("error");
        // 8 × 1024 × 1024 = 8,388,608 bytes. A body of exactly that size is accepted; 8,388,609
        // fails.
        const qint64 limit = 8 * 1024 * 1024;
        QTest::newRow("at the limit") << limit << std::optional<DexcomError>();
        QTest::newRow("one byte over")
            << limit + 1
            << std::optional(DexcomError::network(QStringLiteral("response too large")));
    }
    void answerSizeLimit() {
        QFETCH(qint64, bytes);
        QFETCH(std::optional<DexcomError>, error);

        const auto client = makeClient();
        _sim->queueFault(Fault::bodyOfSize(bytes).onPath(readTarget));
        const auto outcome = start(client->latestReadings(1440, 288));
        // A longer timeout, because several megabytes travel through the loop.
        QTRY_VERIFY_WITH_TIMEOUT(outcome->done, 20000);
        QCOMPARE(outcome->error, error);
    }

    void redirectIsNotFollowed() {
        // The redirect points at the simulator's authenticate target, so following it would show
        // up in the simulator's log.
        CannedServer server(QByteArray("HTTP/1.1 302 Found\r\nLocation: ") +
                            _sim->baseUrl().resolved(QUrl(authTarget)).toEncoded() +
                            "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        useService(server.baseUrl());

        const auto client = makeClient();
        const auto outcome = start(client->authenticate(false));
        QTRY_VERIFY(outcome->done);
        // The 302 is treated like any answer that is not 200: a server error with empty code and
        // text.
        QCOMPARE(outcome->error, std::optional(DexcomError::server({}, {})));
        QCOMPARE(server.connections, 1);
        QVERIFY(_sim->requestLog().isEmpty());
    }

    // An answer cut off before its announced length is a failed transfer. The connection closes
    // a moment after the last byte, which an HTTP stack may take for the end of the answer; the
    // exchange is repeated because that is a race: a truncated identifier must never pass for a
    // real one (and be sent on to the second step).
    void truncatedAnswerIsANetworkError() {
        // Content-Length announces 100 bytes but only 10 follow, and the connection closes 1 ms
        // later.
        CannedServer server(
            QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n") +
                "\"account-1",
            1ms);
        useService(server.baseUrl());

        for (int attempt = 0; attempt < 100; ++attempt) {
            const auto client = makeClient();
            const auto outcome = start(client->authenticate(false));
            QTRY_VERIFY(outcome->done);
            QVERIFY(outcome->error);
            QCOMPARE(outcome->error->kind, DexcomError::Kind::network);
            // received accumulates over all 100 rounds, so a single login request in any round
            // fails the test.
            QVERIFY(!server.received.contains("LoginPublisherAccountById"));
            QCOMPARE(client->sessionId(), std::nullopt);
        }
    }

    // A certificate that no trusted authority signed ends the exchange before anything is sent.
    void untrustedCertificateIsRefused() {
        // A file that cannot be opened yields an empty array, which the isNull check below turns
        // into a failure.
        const auto read = [](const char* name) {
            QFile file(QStringLiteral(DORVELLE_SOURCE_DIR "/tests/platform/network/") +
                       QLatin1String(name));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(read("untrusted-localhost.crt")));
        tls.setPrivateKey(QSslKey(read("untrusted-localhost.key"), QSsl::Rsa));
        QVERIFY(!tls.localCertificate().isNull() && !tls.privateKey().isNull());
        QSslServer server;
        server.setSslConfiguration(tls);
        QByteArray received;
        // The client's request bytes could only reach received after a completed TLS handshake.
        connect(&server, &QTcpServer::pendingConnectionAvailable, &server, [&] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket,
                        [&received, socket] { received += socket->readAll(); });
            }
        });
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        useService(QUrl(QStringLiteral("https://127.0.0.1:%1/ShareWebServices/Services/")
                            .arg(server.serverPort())));

        const auto client = makeClient();
        const auto outcome = start(client->authenticate(false));
        QTRY_VERIFY(outcome->done);
        QVERIFY(outcome->error);
        QCOMPARE(outcome->error->kind, DexcomError::Kind::network);
        QVERIFY2(outcome->error->detail.contains(QLatin1String("SSL")),
                 qPrintable(outcome->error->detail));
        // Nothing reached the server, not even the request headers.
        QVERIFY(received.isEmpty());
    }

    // The transport on its own: what it hands back for answers that are not 200.
    void transportReturnsErrorAnswers() {
        _sim->queueFault(Fault::rawStatus(503, QByteArray("{\"Code\":\"x\"}")));
        CurlHttpTransport transport;
        HttpRequest request{_sim->baseUrl().resolved(QUrl(authTarget)), jsonHeaders,
                            QByteArray("{}")};
        const HttpResult result = QCoro::waitFor(transport.post(request, {}));
        // The transport hands back the 503 and its body unchanged; deciding what that answer means
        // is the client's job.
        QCOMPARE(result, HttpResult(HttpResponse{503, QByteArray("{\"Code\":\"x\"}")}));
    }

    // A GET carries no body and reaches the server as a GET.
    void getSendsNoBody() {
        const HostileHttpServer server(
            HostileHttpServer::Behaviour::cannedAnswer,
            "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nfeed!");
        CurlHttpTransport transport;
        // A body is given on purpose, to show that a GET drops it.
        HttpRequest request{server.baseUrl(), {}, QByteArray("ignored")};
        request.method = HttpMethod::get;
        const HttpResult result = QCoro::waitFor(transport.post(request, {}));
        QCOMPARE(result, HttpResult(HttpResponse{200, QByteArray("feed!")}));
        const QList<QByteArray> requests = server.requests();
        QCOMPARE(requests.size(), 1);
        QVERIFY2(requests.first().startsWith("GET /ShareWebServices/Services/ HTTP/1.1\r\n"),
                 requests.first().constData());
        // The request ends right after the header block, with no body bytes.
        QVERIFY(requests.first().endsWith("\r\n\r\n"));
    }

    void exchangeDeadlineAbortsTheTransfer() {
        _sim->queueFault(Fault::delay(5000));
        // The deadline waiter returns at once: the exchange is over its time as soon as it starts.
        CurlHttpTransport transport(
            HttpTransportLimits{},
            [](std::chrono::nanoseconds, CancelToken) -> QCoro::Task<void> { co_return; });
        HttpRequest request{_sim->baseUrl().resolved(QUrl(authTarget)), jsonHeaders,
                            QByteArray("{}")};
        const HttpResult result = QCoro::waitFor(transport.post(request, {}));
        QCOMPARE(result, HttpResult(HttpTransferError{QStringLiteral("request timed out")}));
    }

    void cancellationAbortsTheTransfer() {
        _sim->queueFault(Fault::delay(5000));
        CurlHttpTransport transport;
        HttpRequest request{_sim->baseUrl().resolved(QUrl(authTarget)), jsonHeaders,
                            QByteArray("{}")};
        CancelSource cancel;
        const auto outcome = start(transport.post(request, cancel.token()));
        // Cancelled right after the start, while the simulator is still holding its answer back.
        cancel.cancel();
        QTRY_VERIFY(outcome->done);
        QCOMPARE(*outcome->value, HttpResult(HttpTransferError{HttpTransferTexts::cancelled}));
    }

    // The controller drops its client on sign-out while a poll may be under way: the exchange
    // still ends, and the last reference, held by the exchange, goes away inside the reply's own
    // signals without tearing the reply down under them (the test runs with freed memory
    // scribbled over, so a reply deleted too early crashes here).
    void clientDroppedDuringATransfer_data() {
        QTest::addColumn<Faults>("faults");
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("answered") << Faults{} << true;
        // 9 MiB is over the 8 MiB answer limit, so this read fails in the transport.
        QTest::newRow("answer too large")
            << Faults{Fault::bodyOfSize(9 * 1024 * 1024).onPath(readTarget)} << false;
        QTest::newRow("connection dropped")
            << Faults{Fault::drop().onPath(readTarget).times(-1)} << false;
    }
    void clientDroppedDuringATransfer() {
        QFETCH(Faults, faults);
        QFETCH(bool, succeeds);
        for (const auto& fault : faults) {
            _sim->queueFault(fault);
        }
        auto client = makeClient();
        const auto outcome = start(client->latestReadings(1440, 288));
        const std::weak_ptr<DexcomShareClient> weak = client;
        // Drops the test's own reference while the read is still under way.
        client.reset();
        // Still alive: the running exchange holds the last reference.
        QVERIFY(!weak.expired());
        QTRY_VERIFY_WITH_TIMEOUT(outcome->done, 20000);
        _sim->clearFaults();
        QCOMPARE(outcome->value.has_value(), succeeds);
        // Any failure here has to be a network error.
        QCOMPARE(!outcome->error || outcome->error->kind == DexcomError::Kind::network, true);
        // Once the exchange has ended, its reference is released and the client is destroyed.
        QTRY_VERIFY(weak.expired());
        // Run the deferred deletions while the test still watches.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void factoryBuildsWorkingClients() {
        const ShareClientFactory factory = makeDexcomShareClientFactory();
        // Built through the factory with a different region, then read against the simulator that
        // init set up.
        const auto client =
            factory(DexcomRegion::ous, QStringLiteral("demo"), QStringLiteral("demo"));
        const auto outcome = start(client->latestReadings(30, 3));
        QTRY_VERIFY(outcome->done);
        QVERIFY(outcome->value);
        // The read asked for at most 3 values and gets all 3.
        QCOMPARE(outcome->value->size(), 3);
    }
};

QTEST_GUILESS_MAIN(ShareClientNetworkTest)
#include "ShareClientNetworkTest.moc"
