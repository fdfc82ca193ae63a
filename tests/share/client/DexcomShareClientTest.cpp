/*
 * Tests DexcomShareClient against FakeHttpTransport and RecordingWaiter. It covers one sign-in
 * (authenticate, then login) shared by concurrent callers, retry counts and wait lengths, a single
 * renewal when a read reports SessionNotValid, and how cancellation reaches transfers and waits.
 * Each test builds a Fixture, starts client coroutines through start(), which records how each one
 * ends, and spins the event loop with QTRY_ macros until they finish. Setting hold on the
 * transport parks requests, so callers can be interleaved before release(). Requests are checked
 * by their path order and by the sessionId query item, since the fake hands out session-1,
 * session-2 and so on.
 */
#include "DexcomShareClient.h"
#include "FakeHttpTransport.h"
#include "ShareTestPrinting.h"
#include "TaskOutcome.h"

#include <QTest>
#include <QUrlQuery>

using namespace dorvelle;
using namespace dorvelle::testing;
using namespace std::chrono_literals;

namespace {

using Fake = FakeHttpTransport;
using Results = QList<HttpResult>;
using Waits = QList<std::chrono::nanoseconds>;

// The signInRetries rows expect a 200 sign-in answer carrying this identifier to end as
// silentAuthFailure, retried like a server error.
const QByteArray zeroId("\"00000000-0000-0000-0000-000000000000\"");

// A plain response with a status and a body; the body is empty by default.
HttpResult answer(int status, const char* body = "") {
    return HttpResponse{status, QByteArray(body)};
}
// A Share error envelope with the given Code and a fixed Message, so a test picks how the client
// classifies the failure.
HttpResult envelope(int status, const char* code) {
    return HttpResponse{status, QByteArray(R"({"Code":")") + code + R"(","Message":"m"})"};
}

// A fresh transport, waiter and client for each test. The client is created with this same
// transport and the waiter's function, so scripts set on f.transport and waits recorded in
// f.waiter.state are exactly the ones the client uses.
struct Fixture {
    std::shared_ptr<Fake> transport = std::make_shared<Fake>();
    RecordingWaiter waiter;
    std::shared_ptr<DexcomShareClient> client =
        DexcomShareClient::create(DexcomRegion::us, QStringLiteral("alice"),
                                  QStringLiteral("secret"), transport, waiter.waiter());
};

// QUrlQuery gives an empty string when the request has no sessionId item.
QString sessionOf(const HttpRequest& request) {
    return QUrlQuery(request.url).queryItemValue(QStringLiteral("sessionId"));
}

} // namespace

// These are needed for the optional error and HttpResult columns of the data-driven tests.
Q_DECLARE_METATYPE(std::optional<DexcomError>)
Q_DECLARE_METATYPE(HttpResult)

class DexcomShareClientTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Both reads start while requests are held. Only one authenticate is in flight (heldCount is
    // 1), and after release both readings requests carry session-1, so the sign-in ran once.
    void concurrentReadsShareOneSignIn() {
        Fixture f;
        f.transport->hold = true;
        // The two arguments become the minutes and maxCount query values, as
        // readsCarryTheRequestedWindow checks.
        const auto first = start(f.client->latestReadings(1440, 288));
        const auto second = start(f.client->latestReadings(1440, 288));
        QVERIFY(f.client->isSigningIn());
        QCOMPARE(f.transport->heldCount(), 1);

        f.transport->hold = false;
        f.transport->release();
        QTRY_VERIFY(first->done && second->done);
        QVERIFY(first->value && second->value);
        QCOMPARE(f.transport->paths(),
                 (QList<QString>{Fake::authenticate, Fake::login, Fake::readings, Fake::readings}));
        QCOMPARE(sessionOf(f.transport->requests[2]), QStringLiteral("session-1"));
        QCOMPARE(sessionOf(f.transport->requests[3]), QStringLiteral("session-1"));
        QVERIFY(!f.client->isSigningIn());
    }

    // A joining caller gets the running task's outcome, whatever its own flag says.
    void joinedSignInKeepsTheStartersRetrySetting() {
        Fixture f;
        // Three 500s are queued, so a retrying sign-in would send three authenticates. Only one
        // goes out, because the starter passed false.
        f.transport->script(Fake::authenticate, answer(500), 3);
        f.transport->hold = true;
        const auto starter = start(f.client->authenticate(false));
        const auto joiner = start(f.client->authenticate(true));
        f.transport->hold = false;
        f.transport->release();
        QTRY_VERIFY(starter->done && joiner->done);
        QCOMPARE(f.transport->count(Fake::authenticate), 1);
        QCOMPARE(starter->error, std::optional(DexcomError::server({}, {})));
        QCOMPARE(joiner->error, starter->error);
    }

    // Each row gives the retry flag, the answers queued for the authenticate step, the expected
    // authenticate count, the waits recorded between attempts and the final error (empty for
    // success).
    void signInRetries_data() {
        QTest::addColumn<bool>("retrying");
        QTest::addColumn<Results>("firstStep");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<Waits>("waits");
        QTest::addColumn<std::optional<DexcomError>>("error");

        // Three attempts wait 600 ms and then 1400 ms between them; a sign-in that succeeds on its
        // second attempt records only the first wait.
        const Waits both{600ms, 1400ms};
        const auto fail = [](DexcomError e) { return std::optional<DexcomError>(std::move(e)); };
        const std::optional<DexcomError> success;

        QTest::newRow("500 three times")
            << true << Results(3, answer(500)) << 3 << both << fail(DexcomError::server({}, {}));
        QTest::newRow("500 once, then signed in")
            << true << Results{answer(500)} << 2 << Waits{600ms} << success;
        QTest::newRow("500 without retrying") << false << Results(3, answer(500)) << 1 << Waits{}
                                              << fail(DexcomError::server({}, {}));
        QTest::newRow("all-zero identifier three times")
            << true << Results(3, answer(200, zeroId.constData())) << 3 << both
            << fail(DexcomError::silentAuthFailure());
        QTest::newRow("all-zero identifier without retrying")
            << false << Results{answer(200, zeroId.constData())} << 1 << Waits{}
            << fail(DexcomError::silentAuthFailure());
        QTest::newRow("transfer error three times")
            << true << Results(3, HttpTransferError{QStringLiteral("Connection refused")}) << 3
            << both << fail(DexcomError::network(QStringLiteral("Connection refused")));
        // SessionNotValid during sign-in is an ordinary server error. It is retried after 600 ms,
        // and the second attempt falls through to the fake's default success.
        QTest::newRow("readings-style garbage is not special")
            << true << Results{envelope(500, "SessionNotValid")} << 2 << Waits{600ms} << success;
        // Credential, account and rate-limit failures end at once, with one attempt and no wait,
        // even when retrying is on.
        QTest::newRow("wrong password") << true << Results{envelope(500, "AccountPasswordInvalid")}
                                        << 1 << Waits{} << fail(DexcomError::invalidCredentials());
        QTest::newRow("unknown account")
            << true << Results{envelope(500, "SSO_AuthenticateAccountNotFound")} << 1 << Waits{}
            << fail(DexcomError::accountNotFound());
        QTest::newRow("429") << true << Results{answer(429)} << 1 << Waits{}
                             << fail(DexcomError::rateLimited());
        QTest::newRow("max attempts code")
            << true << Results{envelope(500, "SSO_AuthenticateMaxAttemptsExceeed")} << 1 << Waits{}
            << fail(DexcomError::rateLimited());
    }
    // Queued answers are used in order. Once they run out, the fake signs in normally, so queuing
    // fewer failures than allowed attempts ends in success.
    void signInRetries() {
        QFETCH(bool, retrying);
        QFETCH(Results, firstStep);
        QFETCH(int, attempts);
        QFETCH(Waits, waits);
        QFETCH(std::optional<DexcomError>, error);

        Fixture f;
        for (const auto& result : firstStep) {
            f.transport->script(Fake::authenticate, result);
        }
        const auto outcome = start(f.client->authenticate(retrying));
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->error, error);
        QCOMPARE(f.transport->count(Fake::authenticate), attempts);
        QCOMPARE(f.waiter.state->waits, waits);
        // A session exists exactly when the sign-in succeeded.
        QCOMPARE(f.client->sessionId().has_value(), !error.has_value());
    }

    // Here the login step fails, not authenticate. The read stops before any readings request, and
    // no wait is recorded.
    void failedSignInSendsNoRead() {
        Fixture f;
        f.transport->script(Fake::login, envelope(500, "SSO_AuthenticateAccountNotFound"));
        const auto outcome = start(f.client->latestReadings(1440, 288));
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->error, std::optional(DexcomError::accountNotFound()));
        QCOMPARE(f.transport->paths(), (QList<QString>{Fake::authenticate, Fake::login}));
        QVERIFY(f.waiter.state->waits.isEmpty());
    }

    // expiredAnswers is how many reads answer SessionNotValid; renewal is what the renewing
    // authenticate step receives.
    void expiredSessionIsRenewedOnce_data() {
        QTest::addColumn<int>("expiredAnswers");
        QTest::addColumn<Results>("renewal");
        QTest::addColumn<std::optional<DexcomError>>("error");
        QTest::addColumn<QList<QString>>("paths");
        const QList<QString> twice{Fake::authenticate, Fake::login, Fake::readings,
                                   Fake::authenticate, Fake::login, Fake::readings};
        QTest::newRow("renewed") << 1 << Results{} << std::optional<DexcomError>() << twice;
        // A second SessionNotValid after a renewal is not renewed again; it surfaces as
        // sessionExpired.
        QTest::newRow("expired again after renewal")
            << 2 << Results{} << std::optional(DexcomError::sessionExpired()) << twice;
        // The renewal is a single attempt, and its error is the caller's.
        QTest::newRow("renewal refused")
            << 1 << Results{envelope(500, "SSO_AuthenticateAccountNotFound")}
            << std::optional(DexcomError::accountNotFound())
            << QList<QString>{Fake::authenticate, Fake::login, Fake::readings, Fake::authenticate};
    }
    void expiredSessionIsRenewedOnce() {
        QFETCH(int, expiredAnswers);
        QFETCH(Results, renewal);
        QFETCH(std::optional<DexcomError>, error);
        QFETCH(QList<QString>, paths);

        Fixture f;
        f.transport->script(Fake::readings, envelope(500, "SessionNotValid"), expiredAnswers);
        // Signing in first means the read uses session-1, so its expiry leads to a renewal rather
        // than a first sign-in.
        const auto signIn = start(f.client->authenticate(false));
        QTRY_VERIFY(signIn->done);
        for (const auto& result : renewal) {
            f.transport->script(Fake::authenticate, result);
        }
        const auto outcome = start(f.client->latestReadings(1440, 288));
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->error, error);
        QCOMPARE(f.transport->paths(), paths);
        QCOMPARE(sessionOf(f.transport->requests[2]), QStringLiteral("session-1"));
        // Six requests means the renewal completed and the repeated read used session-2. Otherwise
        // the refused renewal left the client with no session.
        if (paths.size() == 6) {
            QCOMPARE(sessionOf(f.transport->requests[5]), QStringLiteral("session-2"));
        } else {
            QCOMPARE(f.client->sessionId(), std::nullopt);
        }
        // Renewal is a single attempt, so nothing is waited for.
        QVERIFY(f.waiter.state->waits.isEmpty());
    }

    // A failed sign-in on a signed-in client leaves the session it had in use.
    void failedSignInKeepsTheSession() {
        Fixture f;
        const auto first = start(f.client->authenticate(false));
        QTRY_VERIFY(first->done);
        // Only login fails, so the second sign-in still sends authenticate and then login.
        f.transport->script(Fake::login, answer(500));
        const auto again = start(f.client->authenticate(false));
        QTRY_VERIFY(again->done);
        QCOMPARE(again->error, std::optional(DexcomError::server({}, {})));
        // session-1 survives the failed sign-in, and the next read uses it without signing in
        // again.
        QCOMPARE(f.client->sessionId(), std::optional(QStringLiteral("session-1")));

        const auto read = start(f.client->latestReadings(1440, 288));
        QTRY_VERIFY(read->done);
        QVERIFY(read->value);
        QCOMPARE(f.transport->paths(),
                 (QList<QString>{Fake::authenticate, Fake::login, Fake::authenticate, Fake::login,
                                 Fake::readings}));
        QCOMPARE(sessionOf(f.transport->requests[4]), QStringLiteral("session-1"));
    }

    // A 200 with a non-array body is a decoding error, and a bare 500 is a server error. Neither
    // drops the session, so the two reads share one authenticate.
    void otherReadErrorsKeepTheSession() {
        Fixture f;
        f.transport->script(Fake::readings, answer(200, "{}"));
        f.transport->script(Fake::readings, answer(500));
        const auto first = start(f.client->latestReadings(1440, 288));
        QTRY_VERIFY(first->done);
        QCOMPARE(first->error, std::optional(DexcomError::decoding(
                                   QStringLiteral("readings response was not a JSON array"))));
        QCOMPARE(first->error->userMessage(), QStringLiteral("Unexpected response from Dexcom."));
        const auto second = start(f.client->latestReadings(1440, 288));
        QTRY_VERIFY(second->done);
        QCOMPARE(second->error, std::optional(DexcomError::server({}, {})));
        QCOMPARE(f.client->sessionId(), std::optional(QStringLiteral("session-1")));
        QCOMPARE(f.transport->count(Fake::authenticate), 1);
    }

    // Cancelling the starter during a retry wait cuts the wait short; the attempt after it ends
    // at once with the cancelled transfer, and nothing more is sent.
    void cancelledStarterStopsRetrying() {
        Fixture f;
        f.transport->script(Fake::authenticate, answer(500), 3);
        f.waiter.state->hold = true;
        CancelSource cancel;
        const auto starter = start(f.client->authenticate(true, cancel.token()));
        // One recorded wait means the first attempt failed and the client now sits in its 600 ms
        // wait, which the held waiter keeps open.
        QTRY_COMPARE(f.waiter.state->waits.size(), 1);
        cancel.cancel();
        QTRY_VERIFY(starter->done);
        QCOMPARE(starter->error, std::optional(DexcomError::network(HttpTransferTexts::cancelled)));
        // cutShort holds true because the wait ended through the caller's cancellation.
        QCOMPARE(f.waiter.state->cutShort, QList<bool>{true});
        QCOMPARE(f.transport->count(Fake::authenticate), 1);
        QVERIFY(!f.client->isSigningIn());
    }

    // The starter's cancellation reaches the sign-in (and so every caller waiting for it).
    void cancelledStarterAbortsTheTransfer() {
        Fixture f;
        f.transport->hold = true;
        CancelSource cancel;
        const auto starter = start(f.client->authenticate(true, cancel.token()));
        // This read joins the starter's sign-in, so it fails with the same cancelled error. Only
        // the first authenticate request was ever sent.
        const auto joiner = start(f.client->latestReadings(1440, 288));
        cancel.cancel();
        QTRY_VERIFY(starter->done && joiner->done);
        const auto cancelled = std::optional(DexcomError::network(HttpTransferTexts::cancelled));
        QCOMPARE(starter->error, cancelled);
        QCOMPARE(joiner->error, cancelled);
        QVERIFY(f.waiter.state->waits.isEmpty());
        QCOMPARE(f.transport->requests.size(), 1);
    }

    // A token cancelled before the call ends the read without sending anything or starting a
    // sign-in.
    void alreadyCancelledCallerSendsNothing() {
        Fixture f;
        CancelSource cancel;
        cancel.cancel();
        const auto outcome = start(f.client->latestReadings(1440, 288, cancel.token()));
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->error, std::optional(DexcomError::network(HttpTransferTexts::cancelled)));
        QVERIFY(f.transport->requests.isEmpty());
        QVERIFY(!f.client->isSigningIn());
    }

    // A caller that joined stops waiting; the sign-in goes on for the one that started it.
    void cancelledJoinerOnlyStopsWaiting() {
        Fixture f;
        f.transport->hold = true;
        const auto starter = start(f.client->latestReadings(1440, 288));
        CancelSource cancel;
        const auto joiner = start(f.client->authenticate(false, cancel.token()));
        cancel.cancel();
        // The joiner finishes at once without running the event loop. It ends with
        // OperationCancelled rather than a DexcomError, while the sign-in stays in progress.
        QVERIFY(joiner->done);
        QVERIFY(joiner->cancelled);
        QVERIFY(f.client->isSigningIn());

        f.transport->hold = false;
        f.transport->release();
        QTRY_VERIFY(starter->done);
        QVERIFY(starter->value);
        QCOMPARE(f.transport->paths(),
                 (QList<QString>{Fake::authenticate, Fake::login, Fake::readings}));
    }

    // The running read keeps the client alive after the test drops its own reference. The client
    // is released only after the read has finished.
    void callerMayDropTheClientWhileItWorks() {
        Fixture f;
        f.transport->hold = true;
        const auto outcome = start(f.client->latestReadings(1440, 288));
        const std::weak_ptr<DexcomShareClient> weak = f.client;
        f.client.reset();
        QVERIFY(!weak.expired());
        f.transport->hold = false;
        f.transport->release();
        QTRY_VERIFY(outcome->done);
        QVERIFY(outcome->value);
        QCOMPARE(f.transport->requests.size(), 3);
        QTRY_VERIFY(weak.expired());
    }

    void readsCarryTheRequestedWindow() {
        Fixture f;
        f.transport->script(
            Fake::readings,
            answer(200, R"j([{"Value":120,"Trend":"Flat","WT":"Date(1700000000000)"},{"x":1}])j"));
        const auto outcome = start(f.client->latestReadings(60, 12));
        QTRY_VERIFY(outcome->done);
        // The second array element has no reading fields and yields no reading, leaving one.
        QCOMPARE(outcome->value->size(), 1);
        QCOMPARE(outcome->value->first().valueMgdl, 120);
        // requests[2] is the readings request, sent after authenticate and login.
        const QUrlQuery query(f.transport->requests[2].url);
        QCOMPARE(query.queryItemValue(QStringLiteral("minutes")), QStringLiteral("60"));
        QCOMPARE(query.queryItemValue(QStringLiteral("maxCount")), QStringLiteral("12"));
    }

    void timerWaiterEndsWhenCancelled() {
        CancelSource cancel;
        // An hour-long timer wait that only cancellation can end within the test.
        const auto outcome = start(timerWaiter()(std::chrono::hours(1), cancel.token()));
        QVERIFY(!outcome->done);
        cancel.cancel();
        QTRY_VERIFY(outcome->done);

        // An already cancelled token does not wait at all.
        QVERIFY(start(timerWaiter()(std::chrono::hours(1), cancel.token()))->done);
    }
};

QTEST_GUILESS_MAIN(DexcomShareClientTest)
#include "DexcomShareClientTest.moc"
