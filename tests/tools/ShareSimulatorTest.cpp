/*
 * Drives ShareSimulator, an in-process HTTP server that imitates a glucose-reading web service,
 * over real HTTP through httplib, sending the headers and bodies the app sends. Most tests build a
 * simulator from frozenOptions, whose clock moves only through advanceTime, start it, sign in
 * through the two-step authenticate-then-login flow, and check the answers against the service's
 * formats and error envelopes. Other tests queue faults, read the request log, use the /_sim
 * control endpoints, check scenario traces through SimulatedTrace and readings(), and run the
 * dorvelle-share-sim executable to check its startup line, signal handling and option checks.
 */
#include "ShareSimulator.h"
#include "SimulatedTrace.h"

#include <httplib.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <csignal>

using dorvelle::ShareSimulator;
using dorvelle::SimScenario;
using Fault = ShareSimulator::Fault;

namespace {

// Two application ids the simulator accepts (the "right" and "jp application" rows); an id it does
// not know gets InvalidArgument.
const QString usApplicationId = QStringLiteral("a3f19d60-7e25-4b1c-8d4a-62e05f9c7b18");
const QString jpApplicationId = QStringLiteral("5b0e7c2a-41d3-4f8e-9a62-0c7d18e3b954");
// The simulated start time. Frozen tests compare every timestamp with it, and readings lie on a
// five-minute grid anchored here.
constexpr qint64 startMs = 1'797'000'000'000;
constexpr qint64 fiveMinutesMs = 300'000;
// Paths exactly as the app sends them; requestLogRecordsWhatWasSent compares logged paths against
// these strings.
const std::string authenticatePath =
    "/ShareWebServices/Services/General/AuthenticatePublisherAccount";
const std::string loginPath = "/ShareWebServices/Services/General/LoginPublisherAccountById";
const std::string readingsPath =
    "/ShareWebServices/Services/Publisher/ReadPublisherLatestGlucoseValues";
// The seven trend names the service uses; readingsHaveTheServiceShape rejects any other.
const QSet<QString> trendNames = {QStringLiteral("Flat"),          QStringLiteral("FortyFiveUp"),
                                  QStringLiteral("SingleUp"),      QStringLiteral("DoubleUp"),
                                  QStringLiteral("FortyFiveDown"), QStringLiteral("SingleDown"),
                                  QStringLiteral("DoubleDown")};

// A fixed seed, scenario and start time with a frozen clock, so two runs see the same trace.
// controlInterfaceOverHttp expects the default seed 7 back in the state.
ShareSimulator::Options frozenOptions(std::uint64_t seed = 7,
                                      SimScenario scenario = SimScenario::normal) {
    ShareSimulator::Options options;
    options.seed = seed;
    options.scenario = scenario;
    options.startTimeMs = startMs;
    options.frozen = true;
    return options;
}

// One HTTP exchange as seen by the client; when answered is false, status stays 0 and body empty,
// which is how drop and timeout faults are told apart from HTTP errors.
struct Answer {
    bool answered = false; // false: no HTTP answer at all (connection dropped, timeout)
    int status = 0;
    QByteArray body;
    httplib::Error error = httplib::Error::Success;

    QJsonDocument json() const { return QJsonDocument::fromJson(body); }
    // Empty for any body that is not a JSON object with a Code string, such as a successful array.
    QString code() const { return json().object().value(QStringLiteral("Code")).toString(); }
    // A successful sign-in body is a bare JSON string, which QJsonDocument does not parse at top
    // level; wrapping it in brackets makes a one-element array. Example: "abc" in quotes gives
    // abc, while an error envelope gives an object at index 0, and so an empty string.
    QString identifier() const {
        return QJsonDocument::fromJson("[" + body + "]").array().at(0).toString();
    }
};

// A plain HTTP client that sends what the app sends.
class Http {
public:
    // Ten seconds is the default read timeout; delayEndsWhenTheSimulatorStops passes 200 ms so a
    // delayed request fails fast.
    explicit Http(const ShareSimulator& sim,
                  std::chrono::milliseconds readTimeout = std::chrono::seconds(10))
        : _client("127.0.0.1", sim.port()) {
        _client.set_read_timeout(readTimeout);
        // Each request gets its own connection, so a dropped or delayed exchange cannot spill into
        // the next one.
        _client.set_keep_alive(false);
        _client.set_url_encode(false); // send paths exactly as written
    }

    Answer post(const std::string& path, const QJsonObject& body) {
        return post(path, QJsonDocument(body).toJson(QJsonDocument::Compact));
    }

    // These headers are what requestLogRecordsWhatWasSent and controlInterfaceOverHttp find in the
    // log.
    Answer post(const std::string& path, const QByteArray& body) {
        const httplib::Headers headers = {
            {"Accept", "application/json"},
            {"Accept-Encoding", "application/json"},
            {"User-Agent", "Dexcom Share/3.0.2.11 CFNetwork/711.2.23 Darwin/14.0.0"}};
        return result(_client.Post(path, headers, body.toStdString(), "application/json"));
    }

    // get and remove are used only for the /_sim control endpoints.
    Answer get(const std::string& path) { return result(_client.Get(path)); }
    Answer remove(const std::string& path) { return result(_client.Delete(path)); }

    Answer authenticate(const QString& name, const QString& password,
                        const QString& applicationId = usApplicationId) {
        return post(authenticatePath,
                    QJsonObject{{QStringLiteral("accountName"), name},
                                {QStringLiteral("password"), password},
                                {QStringLiteral("applicationId"), applicationId}});
    }

    Answer login(const QString& accountId, const QString& password) {
        return post(loginPath, QJsonObject{{QStringLiteral("accountId"), accountId},
                                           {QStringLiteral("password"), password},
                                           {QStringLiteral("applicationId"), usApplicationId}});
    }

    // Authenticate yields the account id, login turns it into a session id; if either step fails,
    // identifier() gives an empty string, and so does signIn.
    QString signIn() {
        const QString account =
            authenticate(QStringLiteral("demo"), QStringLiteral("demo")).identifier();
        return login(account, QStringLiteral("demo")).identifier();
    }

    // The query travels in the path with an empty JSON object as body; the defaults ask for a day,
    // 1440 minutes, and 288 readings, one every five minutes.
    Answer readings(const QString& session, int minutes = 1440, int maxCount = 288) {
        const std::string path = readingsPath + "?sessionId=" + session.toStdString() +
                                 "&minutes=" + std::to_string(minutes) +
                                 "&maxCount=" + std::to_string(maxCount);
        return post(path, QByteArray("{}"));
    }

private:
    // httplib's result is false on a transport failure; the error code is kept so a read timeout
    // can be checked as Error::Read.
    static Answer result(const httplib::Result& result) {
        Answer answer;
        answer.error = result.error();
        if (result) {
            answer.answered = true;
            answer.status = result->status;
            answer.body = QByteArray::fromStdString(result->body);
        }
        return answer;
    }

    httplib::Client _client;
};

// Returns the milliseconds inside Date(...), or -1. The offset must equal zone exactly, so the
// default empty zone accepts only text without one. Example: "Date(1797000000000-0500)" gives
// 1797000000000 with zone "-0500" but -1 with the default.
qint64 shareDateMs(const QString& text, const QString& zone = {}) {
    static const QRegularExpression pattern(QStringLiteral(R"(^Date\((\d+)([+-]\d{4})?\)$)"));
    const auto match = pattern.match(text);
    if (!match.hasMatch() || match.captured(2) != zone) {
        return -1;
    }
    return match.captured(1).toLongLong();
}

// An empty array for any body that is not a JSON array.
QJsonArray readingsOf(const Answer& answer) {
    return answer.json().array();
}

} // namespace

class ShareSimulatorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void signInAnswers_data();
    void signInAnswers();
    void loginGivesDistinctSessions();
    void readingsHaveTheServiceShape();
    void minutesAndMaxCountAreHonoured_data();
    void minutesAndMaxCountAreHonoured();
    void newReadingsArriveAsTimePasses();
    void sessionsExpire();
    void faultsOfEveryKind_data();
    void faultsOfEveryKind();
    void faultsMatchPathAndCount();
    void delayEndsWhenTheSimulatorStops();
    void requestLogRecordsWhatWasSent();
    void requestLogKeepsTheLatest_data();
    void requestLogKeepsTheLatest();
    void controlInterfaceOverHttp();
    void controlInterfaceRejectsBadInput_data();
    void controlInterfaceRejectsBadInput();
    void scenariosKeepTheirPromise_data();
    void scenariosKeepTheirPromise();
    void switchingToFallingReachesUrgentLow();
    void seedMakesTheTraceReproducible();
    void trendNamesFollowTheRate_data();
    void trendNamesFollowTheRate();
    void executableServesAndStopsCleanly_data();
    void executableServesAndStopsCleanly();
    void executableRejectsBadOptions_data();
    void executableRejectsBadOptions();
};

// An empty code marks a successful sign-in; the other rows name the error code the envelope must
// carry.
void ShareSimulatorTest::signInAnswers_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("applicationId");
    QTest::addColumn<QString>("code"); // empty: success

    QTest::newRow("right") << "demo"
                           << "demo" << usApplicationId << "";
    QTest::newRow("jp application") << "demo"
                                    << "demo" << jpApplicationId << "";
    QTest::newRow("name in other case") << "DEMO"
                                        << "demo" << usApplicationId << "";
    // This account exists only because signInAnswers adds it to the options before starting.
    QTest::newRow("second account") << "ann@example.org"
                                    << "p:ss" << usApplicationId << "";
    QTest::newRow("wrong password") << "demo"
                                    << "Demo" << usApplicationId << "AccountPasswordInvalid";
    QTest::newRow("unknown account")
        << "nobody"
        << "demo" << usApplicationId << "SSO_AuthenticateAccountNotFound";
    QTest::newRow("unknown application") << "demo"
                                         << "demo"
                                         << "00000000-0000-0000-0000-000000000001"
                                         << "InvalidArgument";
    QTest::newRow("empty password") << "demo"
                                    << "" << usApplicationId << "InvalidArgument";
}

void ShareSimulatorTest::signInAnswers() {
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, applicationId);
    QFETCH(QString, code);

    // Every row runs on a fresh simulator, with the extra account added before start().
    auto options = frozenOptions();
    options.accounts.append({QStringLiteral("ann@example.org"), QStringLiteral("p:ss")});
    ShareSimulator sim(options);
    QVERIFY(sim.start());
    Http http(sim);

    const Answer auth = http.authenticate(name, password, applicationId);
    // Errors come back as status 500 with an envelope: TypeName FaultException, a non-empty
    // Message and a SubCode starting "<OnlineException ".
    if (!code.isEmpty()) {
        QCOMPARE(auth.status, 500);
        QCOMPARE(auth.code(), code);
        const QJsonObject envelope = auth.json().object();
        QCOMPARE(envelope.value(QStringLiteral("TypeName")).toString(),
                 QStringLiteral("FaultException"));
        QVERIFY(envelope.value(QStringLiteral("Message")).toString().size() > 0);
        QVERIFY(envelope.value(QStringLiteral("SubCode"))
                    .toString()
                    .startsWith(QStringLiteral("<OnlineException ")));
        return;
    }
    QCOMPARE(auth.status, 200);
    QVERIFY(auth.body.startsWith('"') && auth.body.endsWith('"'));
    const QString accountId = auth.identifier();
    // A lower-case GUID in the 8-4-4-4-12 pattern.
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}$"))
                .match(accountId)
                .hasMatch());
    // The id is compared with what accountId computes from the name as typed, including the "DEMO"
    // row.
    QCOMPARE(accountId, ShareSimulator::accountId(name));

    const Answer login = http.login(accountId, password);
    QCOMPARE(login.status, 200);
    const QString session = login.identifier();
    // 36 is the length of a GUID's text: 32 hex digits and 4 hyphens.
    QCOMPARE(session.size(), 36);
    QCOMPARE(http.readings(session).status, 200);

    // The second step checks the password and the account id again.
    QCOMPARE(http.login(accountId, password + QLatin1Char('x')).code(),
             QStringLiteral("AccountPasswordInvalid"));
    // An id that is well formed but belongs to no account is rejected at login just as at
    // authenticate.
    QCOMPARE(http.login(ShareSimulator::accountId(QStringLiteral("nobody")), password).code(),
             QStringLiteral("SSO_AuthenticateAccountNotFound"));
}

void ShareSimulatorTest::loginGivesDistinctSessions() {
    ShareSimulator sim(frozenOptions());
    QVERIFY(sim.start());
    Http http(sim);
    const QString first = http.signIn();
    const QString second = http.signIn();
    QVERIFY(!first.isEmpty());
    QVERIFY(first != second);
    // Both stay usable: a new sign-in does not end the older session.
    QCOMPARE(http.readings(first).status, 200);
    QCOMPARE(http.readings(second).status, 200);
}

// Checks one day of readings field by field against the service's formats, on a frozen clock.
void ShareSimulatorTest::readingsHaveTheServiceShape() {
    ShareSimulator sim(frozenOptions());
    QVERIFY(sim.start());
    Http http(sim);
    const Answer answer = http.readings(http.signIn());
    QCOMPARE(answer.status, 200);
    QVERIFY(answer.json().isArray());
    const QJsonArray readings = readingsOf(answer);
    // A day of readings every five minutes, less the odd gap.
    QVERIFY2(readings.size() >= 270 && readings.size() <= 288, QByteArray::number(readings.size()));

    qint64 previous = std::numeric_limits<qint64>::max();
    for (const QJsonValue& item : readings) {
        const QJsonObject reading = item.toObject();
        // QJsonObject::keys() is sorted, so this checks the set of keys; the raw key order is
        // checked on the body at the end.
        QCOMPARE(reading.keys(),
                 (QStringList{QStringLiteral("DT"), QStringLiteral("ST"), QStringLiteral("Trend"),
                              QStringLiteral("Value"), QStringLiteral("WT")}));
        const qint64 wt = shareDateMs(reading.value(QStringLiteral("WT")).toString());
        QVERIFY2(wt > 0, qPrintable(reading.value(QStringLiteral("WT")).toString()));
        // ST and DT are the same instant as WT; only DT carries the -0500 offset, which
        // shareDateMs demands through its zone argument.
        QCOMPARE(shareDateMs(reading.value(QStringLiteral("ST")).toString()), wt);
        QCOMPARE(
            shareDateMs(reading.value(QStringLiteral("DT")).toString(), QStringLiteral("-0500")),
            wt);
        // previous starts at the largest qint64, so the first reading always passes; after that
        // timestamps must strictly fall.
        QVERIFY2(wt < previous, "newest first, no duplicates");
        // Every reading sits on the five-minute grid anchored at startMs.
        QCOMPARE((wt - startMs) % fiveMinutesMs, 0);
        // Nothing older than one day before the start: wt must be at least startMs − 86 400 000.
        QVERIFY(wt > startMs - 24 * 3600 * 1000 - 1);
        previous = wt;
        const QJsonValue value = reading.value(QStringLiteral("Value"));
        QVERIFY(value.isDouble());
        // Values are whole numbers sent as JSON numbers.
        QCOMPARE(value.toDouble(), std::trunc(value.toDouble()));
        QVERIFY(value.toInt() >= 40 && value.toInt() <= 400);
        QVERIFY2(trendNames.contains(reading.value(QStringLiteral("Trend")).toString()),
                 qPrintable(reading.value(QStringLiteral("Trend")).toString()));
    }
    // Frozen at the start: the newest reading is the one taken at the start.
    QCOMPARE(shareDateMs(readings.first().toObject().value(QStringLiteral("WT")).toString()),
             startMs);
    // The raw text keeps the service's key order.
    QVERIFY(answer.body.startsWith("[{\"WT\":\"Date("));
}

void ShareSimulatorTest::minutesAndMaxCountAreHonoured_data() {
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("maxCount");
    QTest::addColumn<int>("atMost");
    QTest::addColumn<int>("atLeast");

    // Rows give minutes, maxCount and the accepted range of results. After the 90 s advance a
    // 60-minute window reaches back to start − 58.5 min and holds the 12 grid points start, start
    // − 5 min … start − 55 min, hence 11 to 13; ten minutes holds start and start − 5 min.
    QTest::newRow("one") << 1440 << 1 << 1 << 1;
    QTest::newRow("three") << 1440 << 3 << 3 << 3;
    QTest::newRow("ten minutes") << 10 << 288 << 3 << 2;
    QTest::newRow("one hour") << 60 << 288 << 13 << 11;
    // Zero or negative limits give an empty array, not an error.
    QTest::newRow("zero minutes") << 0 << 288 << 0 << 0;
    QTest::newRow("zero count") << 1440 << 0 << 0 << 0;
    QTest::newRow("negative count") << 1440 << -5 << 0 << 0;
    // Asking far beyond what is kept is capped at 289 readings.
    QTest::newRow("beyond the history") << 100000 << 100000 << 289 << 270;
}

void ShareSimulatorTest::minutesAndMaxCountAreHonoured() {
    QFETCH(int, minutes);
    QFETCH(int, maxCount);
    QFETCH(int, atMost);
    QFETCH(int, atLeast);

    ShareSimulator sim(frozenOptions());
    QVERIFY(sim.start());
    sim.advanceTime(std::chrono::seconds(90)); // readings are not aligned with "now"
    Http http(sim);
    const Answer answer = http.readings(http.signIn(), minutes, maxCount);
    QCOMPARE(answer.status, 200);
    const QJsonArray readings = readingsOf(answer);
    QVERIFY2(readings.size() <= atMost && readings.size() >= atLeast,
             QByteArray::number(readings.size()));
    for (const QJsonValue& item : readings) {
        const qint64 wt = shareDateMs(item.toObject().value(QStringLiteral("WT")).toString());
        // Each reading lies inside the window measured back from the simulated now, not from the
        // start.
        QVERIFY(wt >= sim.nowMs() - qint64(minutes) * 60000);
    }
}

void ShareSimulatorTest::newReadingsArriveAsTimePasses() {
    // Fast simulated time on an injected real clock: ten real seconds at speed 60 are ten
    // simulated minutes, two new readings.
    auto options = frozenOptions();
    options.frozen = false;
    options.speed = 60;
    // Shared and atomic so the test can move the clock the simulator reads after the options have
    // been copied into it; 5000 is an arbitrary real starting point.
    auto realNow = std::make_shared<std::atomic<qint64>>(5000);
    options.realClockMs = [realNow] { return realNow->load(); };
    ShareSimulator sim(options);
    QVERIFY(sim.start());
    Http http(sim);
    const QString session = http.signIn();
    const QJsonArray before = readingsOf(http.readings(session, 1440, 1));

    // 10 000 real ms at speed 60 is 600 000 simulated ms: the newest reading moves from startMs to
    // startMs + 600 000.
    realNow->fetch_add(10'000);
    QCOMPARE(sim.nowMs(), startMs + 600'000);
    const QJsonArray after = readingsOf(http.readings(session, 1440, 300));
    QCOMPARE(shareDateMs(after.first().toObject().value(QStringLiteral("WT")).toString()),
             startMs + 600'000);
    // Readings already served never change.
    QVERIFY(after.contains(before.first()));
}

void ShareSimulatorTest::sessionsExpire() {
    auto options = frozenOptions();
    // With a 600 s lifetime the session still works at 599 s and has expired at exactly 600 s.
    options.sessionLifetime = std::chrono::seconds(600);
    ShareSimulator sim(options);
    QVERIFY(sim.start());
    Http http(sim);

    const QString session = http.signIn();
    sim.advanceTime(std::chrono::seconds(599));
    QCOMPARE(http.readings(session).status, 200);
    sim.advanceTime(std::chrono::seconds(1));
    const Answer expired = http.readings(session);
    QCOMPARE(expired.status, 500);
    QCOMPARE(expired.code(), QStringLiteral("SessionNotValid"));

    const QString fresh = http.signIn();
    QCOMPARE(http.readings(fresh).status, 200);
    // Expiring every session makes a known session answer SessionNotValid, while a new sign-in
    // afterwards works.
    sim.expireAllSessions();
    QCOMPARE(http.readings(fresh).code(), QStringLiteral("SessionNotValid"));
    QCOMPARE(http.readings(http.signIn()).status, 200); // signing in again works

    // An id that never existed gets SessionIdNotFound, with a message that quotes the id.
    const Answer unknown = http.readings(QStringLiteral("12345678-aaaa-bbbb-cccc-123456789abc"));
    QCOMPARE(unknown.status, 500);
    QCOMPARE(unknown.code(), QStringLiteral("SessionIdNotFound"));
    QCOMPARE(unknown.json().object().value(QStringLiteral("Message")).toString(),
             QStringLiteral("Failed to find session object. [SessionId = "
                            "12345678-aaaa-bbbb-cccc-123456789abc]"));
    // A request with no sessionId at all gets the same code as an unknown one.
    QCOMPARE(http.post(readingsPath + "?minutes=10&maxCount=1", QByteArray("{}")).code(),
             QStringLiteral("SessionIdNotFound"));
}

// Each row queues one fault before a readings request. An empty body or code skips that check;
// answered false and status 0 mean no HTTP answer at all.
void ShareSimulatorTest::faultsOfEveryKind_data() {
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body"); // exact body, or empty to skip the check
    QTest::addColumn<QString>("code");

    const auto object = [](const char* json) {
        return QJsonDocument::fromJson(QByteArray(json)).object();
    };
    // A status fault with code and message is sent in the same envelope the service uses for its
    // errors.
    QTest::newRow("status with envelope")
        << object(
               R"({"kind":"status","status":500,"code":"SSO_InternalError","message":"Cannot Authenticate by AccountName"})")
        << true << 500 << QByteArray() << "SSO_InternalError";
    QTest::newRow("rate limit, empty body") << object(R"({"kind":"status","status":429,"body":""})")
                                            << true << 429 << QByteArray() << "";
    // A 200 status carrying an error envelope, so only the body reveals the failure.
    QTest::newRow("200 with an error envelope")
        << object(R"({"kind":"status","status":200,"body":"{\"Code\":\"SessionIdNotFound\"}"})")
        << true << 200 << QByteArray(R"({"Code":"SessionIdNotFound"})") << "SessionIdNotFound";
    QTest::newRow("bad gateway page")
        << object(R"({"kind":"status","status":502,"body":"<html>Bad Gateway</html>"})") << true
        << 502 << QByteArray("<html>Bad Gateway</html>") << "";
    QTest::newRow("drop") << object(R"({"kind":"drop"})") << false << 0 << QByteArray() << "";
    QTest::newRow("short delay") << object(R"({"kind":"delay","delayMs":20})") << true << 200
                                 << QByteArray() << "";
    QTest::newRow("garbage") << object(R"({"kind":"garbage"})") << true << 200 << QByteArray()
                             << "";
    // The answer is padded to exactly 70 000 bytes and must still parse as a JSON array.
    QTest::newRow("bytes") << object(R"({"kind":"bytes","bytes":70000})") << true << 200
                           << QByteArray() << "";
}

void ShareSimulatorTest::faultsOfEveryKind() {
    QFETCH(QJsonObject, fault);
    QFETCH(bool, answered);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, code);

    ShareSimulator sim(frozenOptions());
    QVERIFY(sim.start());
    Http http(sim);
    const QString session = http.signIn();
    // Faults go through the same JSON parsing as the control interface; the row must parse.
    const auto parsed = Fault::fromJson(fault);
    QVERIFY(parsed);
    sim.queueFault(*parsed);

    const Answer answer = http.readings(session);
    QCOMPARE(answer.answered, answered);
    QCOMPARE(answer.status, status);
    if (!body.isEmpty()) {
        QCOMPARE(answer.body, body);
    }
    if (!code.isEmpty()) {
        QCOMPARE(answer.code(), code);
    }
    const QString kind = fault.value(QStringLiteral("kind")).toString();
    if (kind == QLatin1String("garbage")) {
        QJsonParseError error{};
        QJsonDocument::fromJson(answer.body, &error);
        QVERIFY(error.error != QJsonParseError::NoError);
    } else if (kind == QLatin1String("bytes")) {
        QCOMPARE(answer.body.size(), 70000);
        QVERIFY(answer.json().isArray());
    } else if (kind == QLatin1String("delay")) {
        QVERIFY(answer.json().isArray()); // a delayed request is still answered normally
    }

    // The log entry names the fault kind and the status actually sent, 0 for a drop.
    const auto log = sim.requestLog();
    QCOMPARE(log.last().fault, kind);
    QCOMPARE(log.last().status, status);
    // A fault without a count is used up by the one request it hit.
    QVERIFY(sim.pendingFaults().isEmpty());
    // The fault applied once; the next request is served normally.
    QCOMPARE(http.readings(session).status, 200);
}

void ShareSimulatorTest::faultsMatchPathAndCount() {
    ShareSimulator sim(frozenOptions());
    QVERIFY(sim.start());
    Http http(sim);

    // The path filter matches only the readings request and the count is two: three readings give
    // two faults, then a normal 200.
    sim.queueFault(Fault::httpStatus(500, QStringLiteral("SessionIdNotFound"), QStringLiteral("x"))
                       .onPath(QStringLiteral("ReadPublisherLatestGlucoseValues"))
                       .times(2));
    const QString session = http.signIn(); // sign-in is not matched
    QVERIFY(!session.isEmpty());
    QCOMPARE(http.readings(session).code(), QStringLiteral("SessionIdNotFound"));
    QCOMPARE(http.readings(session).code(), QStringLiteral("SessionIdNotFound"));
    QCOMPARE(http.readings(session).status, 200);

    // A faulted sign-in never reaches the service: no session comes of it.
    sim.queueFault(Fault::drop().onPath(QStringLiteral("LoginPublisherAccountById")));
    const QString account =
        http.authenticate(QStringLiteral("demo"), QStringLiteral("demo")).identifier();
    QVERIFY(!http.login(account, QStringLiteral("demo")).answered);
    QCOMPARE(sim.stateJson().value(QStringLiteral("activeSessions")).toInteger(), 1);

    // Faults apply in the order queued; a negative count lasts until cleared.
    sim.queueFault(Fault::httpStatus(503, QStringLiteral("First")).times(-1));
    sim.queueFault(Fault::httpStatus(503, QStringLiteral("Second")));
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(http.readings(session).code(), QStringLiteral("First"));
    }
    QCOMPARE(sim.pendingFaults().size(), 2);
    sim.clearFaults();
    QCOMPARE(http.readings(session).status, 200);
}

// A ten-minute delay on a client that gives up after 200 ms: the client sees a read error, the
// request is already logged, and stop() must end the wait.
void ShareSimulatorTest::delayEndsWhenTheSimulatorStops() {
    ShareSimulator sim(frozenOptions());
    QVERIFY(sim.start());
    sim.queueFault(Fault::delay(600'000));
    Http http(sim, std::chrono::milliseconds(200));
    const Answer answer = http.authenticate(QStringLiteral("demo"), QStringLiteral("demo"));
    QVERIFY(!answer.answered);
    QCOMPARE(answer.error, httplib::Error::Read);
    QCOMPARE(sim.requestLog().size(), 1);
    sim.stop(); // must not wait for the ten minutes
    QVERIFY(!sim.isRunning());
}

void ShareSimulatorTest::requestLogRecordsWhatWasSent() {
    ShareSimulator sim(frozenOptions());
    QVERIFY(sim.start());
    Http http(sim);
    const QString session = http.signIn();
    // The extra note parameter checks query decoding: %20 becomes a space and %2B a plus, while a
    // literal + stays a plus.
    http.post(readingsPath + "?sessionId=" + session.toStdString() +
                  "&minutes=1440&maxCount=288&note=a%20b%2Bc+d",
              QByteArray("{}"));

    const auto log = sim.requestLog();
    // Three entries: authenticate, login and the readings request, with strictly rising sequence
    // numbers.
    QCOMPARE(log.size(), 3);
    QCOMPARE(log[0].path, QString::fromStdString(authenticatePath));
    QCOMPARE(log[1].path, QString::fromStdString(loginPath));
    QCOMPARE(log[0].method, QStringLiteral("POST"));
    QVERIFY(log[0].sequence < log[1].sequence && log[1].sequence < log[2].sequence);
    const QJsonObject authBody = QJsonDocument::fromJson(log[0].body).object();
    QCOMPARE(authBody.value(QStringLiteral("accountName")).toString(), QStringLiteral("demo"));
    QCOMPARE(authBody.value(QStringLiteral("applicationId")).toString(), usApplicationId);
    QCOMPARE(log[0].status, 200);
    QVERIFY(log[0].fault.isEmpty());

    const auto& read = log[2];
    QCOMPARE(read.path, QString::fromStdString(readingsPath));
    const QList<std::pair<QString, QString>> query = {
        {QStringLiteral("sessionId"), session},
        {QStringLiteral("minutes"), QStringLiteral("1440")},
        {QStringLiteral("maxCount"), QStringLiteral("288")},
        {QStringLiteral("note"), QStringLiteral("a b+c+d")}};
    QCOMPARE(read.query, query);
    // target keeps the query exactly as sent, before decoding.
    QVERIFY2(read.target.endsWith(QStringLiteral("&note=a%20b%2Bc+d")), qPrintable(read.target));
    QCOMPARE(read.body, QByteArray("{}"));
    // Header lookup ignores case: the client sent Content-Type.
    QCOMPARE(read.header(u"content-type"), QStringLiteral("application/json"));
    QCOMPARE(read.header(u"Accept-Encoding"), QStringLiteral("application/json"));
    QCOMPARE(read.header(u"User-Agent"),
             QStringLiteral("Dexcom Share/3.0.2.11 CFNetwork/711.2.23 Darwin/14.0.0"));
    QVERIFY(!read.header(u"REMOTE_ADDR")); // the server's own bookkeeping is not a header
    // The log stamps each request with simulated time, still startMs on a frozen clock.
    QCOMPARE(read.simulatedTimeMs, startMs);

    sim.clearRequestLog();
    QVERIFY(sim.requestLog().isEmpty());
}

// Each row makes four requests (authenticate, login, two readings), numbered 1 to 4, and lists
// which sequence numbers a log of that capacity keeps.
void ShareSimulatorTest::requestLogKeepsTheLatest_data() {
    QTest::addColumn<qsizetype>("capacity");
    QTest::addColumn<QList<qint64>>("sequences");
    QTest::newRow("room for all") << qsizetype(10) << QList<qint64>{1, 2, 3, 4};
    QTest::newRow("exactly full") << qsizetype(4) << QList<qint64>{1, 2, 3, 4};
    QTest::newRow("oldest dropped") << qsizetype(2) << QList<qint64>{3, 4};
    QTest::newRow("keeps none") << qsizetype(0) << QList<qint64>{};
}

void ShareSimulatorTest::requestLogKeepsTheLatest() {
    QFETCH(qsizetype, capacity);
    QFETCH(QList<qint64>, sequences);
    ShareSimulator::Options options = frozenOptions();
    options.maxLoggedRequests = capacity;
    ShareSimulator sim(options);
    QVERIFY(sim.start());
    Http http(sim);
    const QString session = http.signIn();
    QCOMPARE(http.readings(session).status, 200); // requests go on being answered either way
    QCOMPARE(http.readings(session).status, 200);

    QList<qint64> logged;
    for (const auto& entry : sim.requestLog()) {
        logged.append(entry.sequence);
        // The status is filled into the entry the request kept, even when older entries were
        // dropped in between.
        QCOMPARE(entry.status, 200); // the answer still reaches the entry it belongs to
    }
    QCOMPARE(logged, sequences);
    // The state's loggedRequests matches the number kept.
    QCOMPARE(sim.stateJson().value(QStringLiteral("loggedRequests")).toInteger(), sequences.size());
}

void ShareSimulatorTest::controlInterfaceOverHttp() {
    ShareSimulator sim(frozenOptions());
    QVERIFY(sim.start());
    Http http(sim);
    const QString session = http.signIn();

    // Faults, as one object or as an array.
    Answer queued = http.post(
        "/_sim/faults",
        QByteArray(
            R"([{"kind":"status","status":500,"code":"SSO_AuthenticateMaxAttemptsExceeded",)"
            R"("message":"Too many","path":"AuthenticatePublisherAccount"},{"kind":"garbage",)"
            R"("path":"ReadPublisherLatestGlucoseValues"}])"));
    QCOMPARE(queued.status, 200);
    QCOMPARE(queued.json().object().value(QStringLiteral("queued")).toInt(), 2);
    QCOMPARE(http.get("/_sim/faults").json().array().size(), 2);
    QCOMPARE(http.authenticate(QStringLiteral("demo"), QStringLiteral("demo")).code(),
             QStringLiteral("SSO_AuthenticateMaxAttemptsExceeded"));
    // DELETE clears the queue, including the garbage fault no request reached.
    QCOMPARE(http.remove("/_sim/faults").status, 200);
    QVERIFY(sim.pendingFaults().isEmpty());

    // The log, without the control requests themselves.
    const QJsonArray log = http.get("/_sim/requests").json().array();
    // Control requests are not logged: the three entries are the signIn pair and the faulted
    // authenticate.
    QCOMPARE(log.size(), 3);
    const QJsonObject last = log.last().toObject();
    QCOMPARE(last.value(QStringLiteral("path")).toString(),
             QString::fromStdString(authenticatePath));
    QCOMPARE(last.value(QStringLiteral("fault")).toString(), QStringLiteral("status"));
    QCOMPARE(last.value(QStringLiteral("status")).toInt(), 500);
    QCOMPARE(
        last.value(QStringLiteral("headers")).toObject().value(QStringLiteral("Accept")).toString(),
        QStringLiteral("application/json"));
    QVERIFY(last.value(QStringLiteral("body")).toString().contains(usApplicationId));
    QCOMPARE(http.post("/_sim/requests/clear", QByteArray()).status, 200);
    QVERIFY(http.get("/_sim/requests").json().array().isEmpty());

    // Sessions, scenario and time.
    QCOMPARE(http.post("/_sim/sessions/expire", QByteArray()).status, 200);
    QCOMPARE(http.readings(session).code(), QStringLiteral("SessionNotValid"));
    const QJsonObject switched =
        http.post("/_sim/scenario?name=outage", QByteArray()).json().object();
    QCOMPARE(switched.value(QStringLiteral("scenario")).toString(), QStringLiteral("outage"));
    QCOMPARE(sim.scenario(), SimScenario::outage);
    const QJsonObject advanced =
        http.post("/_sim/time/advance", QByteArray(R"({"seconds":1800})")).json().object();
    // 1800 s advances the frozen clock by 1 800 000 ms.
    QCOMPARE(advanced.value(QStringLiteral("now")).toInteger(), startMs + 1'800'000);
    // /_sim/readings reads the trace without a session.
    const QJsonArray readings = http.get("/_sim/readings?minutes=60&maxCount=5").json().array();
    // The outage began at the start: nothing newer than the start reading.
    QCOMPARE(shareDateMs(readings.first().toObject().value(QStringLiteral("WT")).toString()),
             startMs);
    const QJsonObject state = http.get("/_sim/state").json().object();
    // The seed comes back as a JSON string, not a number.
    QCOMPARE(state.value(QStringLiteral("seed")).toString(), QStringLiteral("7"));
    QCOMPARE(state.value(QStringLiteral("frozen")).toBool(), true);
    QCOMPARE(state.value(QStringLiteral("accounts"))
                 .toArray()
                 .first()
                 .toObject()
                 .value(QStringLiteral("accountId"))
                 .toString(),
             ShareSimulator::accountId(QStringLiteral("demo")));
}

// Each row sends one bad request. Control input gets 400, unknown endpoints 404, and GET on a
// service path 405.
void ShareSimulatorTest::controlInterfaceRejectsBadInput_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");

    QTest::newRow("unknown fault kind") << QByteArray("POST") << QByteArray("/_sim/faults")
                                        << QByteArray(R"({"kind":"explode"})") << 400;
    QTest::newRow("status out of range") << QByteArray("POST") << QByteArray("/_sim/faults")
                                         << QByteArray(R"({"kind":"status","status":99})") << 400;
    QTest::newRow("fractional delay") << QByteArray("POST") << QByteArray("/_sim/faults")
                                      << QByteArray(R"({"kind":"delay","delayMs":1.5})") << 400;
    QTest::newRow("count zero") << QByteArray("POST") << QByteArray("/_sim/faults")
                                << QByteArray(R"({"kind":"drop","count":0})") << 400;
    QTest::newRow("code not text") << QByteArray("POST") << QByteArray("/_sim/faults")
                                   << QByteArray(R"({"kind":"status","code":5})") << 400;
    // One bad fault in an array rejects the whole array; the later check makes sure the good one
    // was not queued either.
    QTest::newRow("one bad in array") << QByteArray("POST") << QByteArray("/_sim/faults")
                                      << QByteArray(R"([{"kind":"drop"},{"kind":"nope"}])") << 400;
    QTest::newRow("not JSON") << QByteArray("POST") << QByteArray("/_sim/faults")
                              << QByteArray("{kind") << 400;
    QTest::newRow("unknown scenario")
        << QByteArray("POST") << QByteArray("/_sim/scenario?name=calm") << QByteArray() << 400;
    QTest::newRow("advance by text")
        << QByteArray("POST") << QByteArray("/_sim/time/advance?seconds=soon") << QByteArray()
        << 400;
    QTest::newRow("unknown control")
        << QByteArray("POST") << QByteArray("/_sim/reboot") << QByteArray() << 404;
    QTest::newRow("Share path with GET")
        << QByteArray("GET") << QByteArray(authenticatePath.c_str()) << QByteArray() << 405;
    QTest::newRow("unknown Share path")
        << QByteArray("POST") << QByteArray("/ShareWebServices/Services/General/Nothing")
        << QByteArray("{}") << 404;
}

void ShareSimulatorTest::controlInterfaceRejectsBadInput() {
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);

    ShareSimulator sim(frozenOptions());
    QVERIFY(sim.start());
    Http http(sim);
    const Answer answer =
        method == "GET" ? http.get(path.toStdString()) : http.post(path.toStdString(), body);
    QCOMPARE(answer.status, status);
    // Control endpoints explain a rejection in an "error" field; service paths are only checked
    // for status.
    if (path.startsWith("/_sim/")) {
        QVERIFY(!answer.json().object().value(QStringLiteral("error")).toString().isEmpty());
    }
    // A rejected request leaves faults, scenario and clock exactly as they were.
    QVERIFY(sim.pendingFaults().isEmpty()); // nothing half-queued
    QCOMPARE(sim.scenario(), SimScenario::normal);
    QCOMPARE(sim.nowMs(), startMs);
}

void ShareSimulatorTest::scenariosKeepTheirPromise_data() {
    QTest::addColumn<SimScenario>("scenario");
    QTest::newRow("steady") << SimScenario::steady;
    QTest::newRow("high") << SimScenario::high;
    QTest::newRow("falling") << SimScenario::falling;
    QTest::newRow("outage") << SimScenario::outage;
    QTest::newRow("normal") << SimScenario::normal;
}

// The simulator is never started here: readings() reads the trace directly, with no HTTP in
// between.
void ShareSimulatorTest::scenariosKeepTheirPromise() {
    QFETCH(SimScenario, scenario);

    // Several seeds: the promise must not hold by luck of one trace.
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        ShareSimulator sim(frozenOptions(seed, scenario));
        // Readings come newest first, so first() is the reading at the start.
        const auto day = sim.readings(1440, 288);
        QVERIFY(!day.isEmpty());
        const auto& newest = day.first();
        switch (scenario) {
        case SimScenario::steady:
            for (const auto& reading : day) {
                QVERIFY2(reading.valueMgdl >= 90 && reading.valueMgdl <= 150,
                         qPrintable(QString::number(reading.valueMgdl)));
                QCOMPARE(reading.trend, QStringLiteral("Flat"));
            }
            break;
        case SimScenario::high:
            for (const auto& reading : day) {
                QVERIFY(reading.valueMgdl > 250);
            }
            break;
        case SimScenario::falling: {
            QCOMPARE(newest.timeMs, startMs);
            QVERIFY2(newest.valueMgdl < 55, qPrintable(QString::number(newest.valueMgdl)));
            QVERIFY(newest.trend.endsWith(QLatin1String("Down")));
            // The hours before it look like an ordinary day, not a flat line at the bottom.
            const auto earlier = day.mid(24);
            QVERIFY(std::any_of(earlier.begin(), earlier.end(),
                                [](const auto& reading) { return reading.valueMgdl > 80; }));
            // Two hours later every reading of the last 120 minutes is still below 55.
            sim.advanceTime(std::chrono::hours(2));
            for (const auto& reading : sim.readings(120, 288)) {
                QVERIFY(reading.valueMgdl < 55);
            }
            break;
        }
        case SimScenario::outage:
            // Three hours on, the newest reading is still the one at the start: nothing arrives
            // during the outage.
            sim.advanceTime(std::chrono::hours(3));
            QCOMPARE(sim.readings(1440, 1).first().timeMs, startMs);
            break;
        case SimScenario::normal: {
            // A day with meals: it moves through more than one trend and a real range.
            QSet<QString> trends;
            int lowest = 400;
            int highest = 0;
            for (const auto& reading : day) {
                trends.insert(reading.trend);
                lowest = std::min(lowest, reading.valueMgdl);
                highest = std::max(highest, reading.valueMgdl);
            }
            QVERIFY(trends.size() >= 3);
            QVERIFY(highest - lowest >= 50);
            // Glucose moves at a few mg/dL per minute at most: the curve under the noise must
            // never jump, not even where one meal slot hands over to the next.
            const dorvelle::SimulatedTrace trace(seed, SimScenario::normal);
            // Walks the curve from one day before the start to three days after in 300 s steps;
            // the five-minute difference divided by 5 gives mg/dL per minute. Example: a rise of
            // 20 gives 4 and passes; 25 gives 5 and fails.
            for (double t = -86400; t <= 3 * 86400; t += 300) {
                const double rate = (trace.curve(t) - trace.curve(t - 300)) / 5;
                QVERIFY2(std::abs(rate) < 5,
                         qPrintable(QStringLiteral("%1 mg/dL/min at %2 s").arg(rate).arg(t)));
            }
            sim.advanceTime(std::chrono::hours(1));
            // After an hour the newest reading still falls on a five-minute multiple.
            QCOMPARE(sim.readings(1440, 1).first().timeMs / fiveMinutesMs * fiveMinutesMs,
                     sim.readings(1440, 1).first().timeMs);
            // At least 11 of the 12 readings an hour can hold.
            QVERIFY(sim.readings(60, 288).size() >= 11);
            break;
        }
        }
    }
}

// Seed 3 in the high scenario for 30 minutes, then falling; up to 30 steps of five minutes, 150
// minutes in all, to reach below 55.
void ShareSimulatorTest::switchingToFallingReachesUrgentLow() {
    ShareSimulator sim(frozenOptions(3, SimScenario::high));
    QVERIFY(sim.start());
    sim.advanceTime(std::chrono::minutes(30));
    sim.setScenario(SimScenario::falling);
    QCOMPARE(sim.scenario(), SimScenario::falling);

    // From above 250 at 2.5 mg/dL/min: below 55 within two hours, falling all the way.
    int previous = 400;
    bool urgentLow = false;
    for (int step = 0; step < 30 && !urgentLow; ++step) {
        sim.advanceTime(std::chrono::minutes(5));
        const auto newest = sim.readings(10, 1);
        // readings(10, 1) is empty when the newest reading was left out of the trace.
        if (newest.isEmpty()) {
            continue; // a missed reading
        }
        // previous starts at 400, so the first reading only has to be below 405; after that each
        // reading may rise by less than 5, room for noise on a falling curve.
        QVERIFY(newest.first().valueMgdl < previous + 5);
        previous = newest.first().valueMgdl;
        urgentLow = previous < 55;
        if (!urgentLow) {
            QVERIFY2(newest.first().trend.endsWith(QLatin1String("Down")),
                     qPrintable(newest.first().trend));
        }
    }
    QVERIFY(urgentLow);
    // History before the switch is untouched.
    QVERIFY(sim.readings(1440, 288).last().valueMgdl > 250);
}

void ShareSimulatorTest::seedMakesTheTraceReproducible() {
    // start() is not wrapped in QVERIFY because QVERIFY returns from the function, which a lambda
    // returning a QByteArray cannot do.
    const auto bodyFor = [](std::uint64_t seed) {
        ShareSimulator sim(frozenOptions(seed));
        sim.start();
        Http http(sim);
        return http.readings(http.signIn()).body;
    };
    const QByteArray first = bodyFor(42);
    QCOMPARE(bodyFor(42), first);
    QVERIFY(bodyFor(43) != first);

    // Scenario switches at the same simulated times give the same trace too.
    const auto switched = [](std::uint64_t seed) {
        ShareSimulator sim(frozenOptions(seed));
        sim.advanceTime(std::chrono::minutes(17));
        sim.setScenario(SimScenario::high);
        sim.advanceTime(std::chrono::minutes(95));
        return sim.readings(1440, 400);
    };
    QCOMPARE(switched(5), switched(5));
}

// From the rows: |rate| up to 1 is Flat, up to 2 FortyFive, up to 3 Single, above 3 Double, each
// boundary value staying in the lower band (1.0 Flat, −2.0 FortyFiveDown, −3.0 SingleDown).
void ShareSimulatorTest::trendNamesFollowTheRate_data() {
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("trend");
    QTest::newRow("still") << 0.0 << "Flat";
    QTest::newRow("flat edge up") << 1.0 << "Flat";
    QTest::newRow("flat edge down") << -1.0 << "Flat";
    QTest::newRow("45 up") << 1.01 << "FortyFiveUp";
    QTest::newRow("45 edge down") << -2.0 << "FortyFiveDown";
    QTest::newRow("single up") << 2.5 << "SingleUp";
    QTest::newRow("single edge down") << -3.0 << "SingleDown";
    QTest::newRow("double up") << 3.01 << "DoubleUp";
    QTest::newRow("double down") << -8.0 << "DoubleDown";
}

void ShareSimulatorTest::trendNamesFollowTheRate() {
    QFETCH(double, rate);
    QFETCH(QString, trend);
    QCOMPARE(dorvelle::SimulatedTrace::trendName(rate), trend);
}

void ShareSimulatorTest::executableServesAndStopsCleanly_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void ShareSimulatorTest::executableServesAndStopsCleanly() {
    QFETCH(int, signal);

    // DORVELLE_BIN_DIR in the environment overrides the directory compiled in.
    const QString program =
        qEnvironmentVariable("DORVELLE_BIN_DIR", QStringLiteral(DORVELLE_BIN_DIR)) +
        QStringLiteral("/dorvelle-share-sim");
    QProcess process;
    // Port 0 lets the system choose a free port; the executable's first line of output is its base
    // URL, which carries the chosen port.
    process.start(program,
                  {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--seed"),
                   QStringLiteral("3"), QStringLiteral("--account"), QStringLiteral("ann:secret")});
    QVERIFY2(process.waitForStarted(10000), qPrintable(process.errorString()));
    // One ready-read may bring only part of the line, so the loop waits until a whole line is
    // there.
    while (!process.canReadLine()) {
        QVERIFY2(process.waitForReadyRead(10000), "no URL on standard output");
    }
    const QUrl url(QString::fromUtf8(process.readLine().trimmed()));
    QVERIFY(url.isValid());
    QCOMPARE(url.scheme(), QStringLiteral("http"));
    QCOMPARE(url.host(), QStringLiteral("127.0.0.1"));
    QCOMPARE(url.path(), QStringLiteral("/ShareWebServices/Services/"));

    httplib::Client client("127.0.0.1", url.port());
    const auto answer = client.Post(
        authenticatePath,
        QJsonDocument(QJsonObject{{QStringLiteral("accountName"), QStringLiteral("ann")},
                                  {QStringLiteral("password"), QStringLiteral("secret")},
                                  {QStringLiteral("applicationId"), usApplicationId}})
            .toJson(QJsonDocument::Compact)
            .toStdString(),
        "application/json");
    QVERIFY(answer);
    QCOMPARE(answer->status, 200);
    // The body is the account id as a JSON string, quotes included.
    QCOMPARE(QByteArray::fromStdString(answer->body),
             '"' + ShareSimulator::accountId(QStringLiteral("ann")).toUtf8() + '"');

    ::kill(static_cast<pid_t>(process.processId()), signal);
    // Either signal must lead to a normal exit with code 0 within ten seconds.
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
}

void ShareSimulatorTest::executableRejectsBadOptions_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("complaint");
    QTest::newRow("scenario") << QStringList{QStringLiteral("--scenario"), QStringLiteral("calm")}
                              << "--scenario";
    QTest::newRow("account") << QStringList{QStringLiteral("--account"), QStringLiteral("demo")}
                             << "--account";
    // Speed 0 and a negative session lifetime are refused, as is port 70 000, above the highest
    // TCP port, 65 535.
    QTest::newRow("speed") << QStringList{QStringLiteral("--speed"), QStringLiteral("0")}
                           << "--speed";
    QTest::newRow("lifetime") << QStringList{QStringLiteral("--session-lifetime"),
                                             QStringLiteral("-1")}
                              << "--session-lifetime";
    QTest::newRow("port") << QStringList{QStringLiteral("--port"), QStringLiteral("70000")}
                          << "--port";
}

// A bad option must end the process with exit code 2, print nothing on standard output, and name
// the option on standard error.
void ShareSimulatorTest::executableRejectsBadOptions() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, complaint);
    QProcess process;
    process.start(qEnvironmentVariable("DORVELLE_BIN_DIR", QStringLiteral(DORVELLE_BIN_DIR)) +
                      QStringLiteral("/dorvelle-share-sim"),
                  arguments);
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 2);
    QVERIFY(process.readAllStandardOutput().isEmpty());
    QVERIFY(QString::fromUtf8(process.readAllStandardError()).contains(complaint));
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(ShareSimulatorTest)
#include "ShareSimulatorTest.moc"
