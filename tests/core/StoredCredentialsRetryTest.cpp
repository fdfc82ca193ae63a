// A controller signed out because the keychain could not give the password tries again, and
// starts polling once it can; one with no stored account never does.
#include "StoredCredentialsRetry.h"
#include "ControllerHarness.h"

#include <QTest>

using namespace dorvelle;
using namespace dorvelle::testing;

class StoredCredentialsRetryTest : public QObject {
    Q_OBJECT

    // A stored account whose password the keychain cannot give at start.
    static void startWithUnreadableKeychain(Harness& h) {
        h.storeAccount();
        h.keychain->locked = true;
        h.make();
        QVERIFY(h.controller->storedCredentialsUnreadable());
        QVERIFY(!h.controller->hasClient());
        QCOMPARE(h.controller->state().kind(), GlucoseDisplayState::Kind::signedOut);
    }

private Q_SLOTS:
    void backsOffUntilTheKeychainAnswers() {
        Harness h;
        startWithUnreadableKeychain(h);
        StoredCredentialsRetry retry(*h.controller, h.time);
        settle();
        QCOMPARE(h.time->requestedWaits, (QList<double>{5}));

        h.advance(4.9);
        QVERIFY(h.made.isEmpty());
        h.advance(0.1);
        // Tried, still locked: the next wait is longer.
        QVERIFY(h.made.isEmpty());
        QCOMPARE(h.time->requestedWaits, (QList<double>{5, 15}));
        h.advance(15);
        h.advance(30);
        h.advance(60);
        h.advance(120);
        h.advance(300);
        QCOMPARE(h.time->requestedWaits, (QList<double>{5, 15, 30, 60, 120, 300, 300}));

        h.keychain->locked = false;
        h.advance(300);
        QCOMPARE(h.madeFor, (QStringList{QStringLiteral("us/alice/secret")}));
        QVERIFY(h.controller->isPolling());
        QVERIFY(!h.controller->storedCredentialsUnreadable());
        QCOMPARE(h.controller->account(), std::optional(QStringLiteral("alice")));
        // No more retries: the only sleeps now are the poll loop's.
        const auto before = h.time->requestedWaits.size();
        h.advance(600);
        QVERIFY(!h.time->requestedWaits.mid(before).contains(300.0));
        QCOMPARE(h.made.size(), 1);
    }

    void triesAtOnceWhenTheKeychainServiceAppears() {
        Harness h;
        startWithUnreadableKeychain(h);
        StoredCredentialsRetry retry(*h.controller, h.time);
        settle();
        h.keychain->locked = false;
        retry.keychainServiceAppeared();
        settle();
        QCOMPARE(h.madeFor, (QStringList{QStringLiteral("us/alice/secret")}));
        QVERIFY(h.controller->isPolling());
    }

    // The keychain comes back while the person signs in from the settings window: the stored
    // account must not take over meanwhile. A sign-in that fails leaves it to the next try.
    void aSignInUnderWayIsLeftAlone_data() {
        QTest::addColumn<bool>("signInWorks");
        QTest::newRow("sign-in works") << true;
        QTest::newRow("sign-in fails") << false;
    }
    void aSignInUnderWayIsLeftAlone() {
        QFETCH(bool, signInWorks);
        Harness h;
        startWithUnreadableKeychain(h);
        StoredCredentialsRetry retry(*h.controller, h.time);
        settle();
        auto candidate = h.lineUp();
        candidate->authenticationGate = std::make_shared<Gate>();
        if (!signInWorks) {
            candidate->authenticationError = DexcomError::invalidCredentials();
        }
        std::optional<std::optional<DexcomError>> error;
        auto attempt = [&]() -> QCoro::Task<void> {
            error = co_await h.controller->signIn(QStringLiteral("bob"), QStringLiteral("pw"),
                                                  DexcomRegion::us);
        };
        attempt();

        h.keychain->locked = false;
        retry.keychainServiceAppeared();
        settle();
        h.advance(5);
        QCOMPARE(h.madeFor, (QStringList{QStringLiteral("us/bob/pw")}));
        QCOMPARE(h.controller->state(), GlucoseDisplayState::loading());

        candidate->authenticationGate->release();
        settle();
        QVERIFY(error.has_value());
        QCOMPARE(error->has_value(), !signInWorks);
        if (signInWorks) {
            QCOMPARE(h.controller->account(), std::optional(QStringLiteral("bob")));
            QVERIFY(!h.controller->storedCredentialsUnreadable());
        } else {
            // The next try reads the stored account.
            h.advance(15);
            QCOMPARE(h.madeFor,
                     (QStringList{QStringLiteral("us/bob/pw"), QStringLiteral("us/alice/secret")}));
            QCOMPARE(h.controller->account(), std::optional(QStringLiteral("alice")));
        }
        QVERIFY(h.controller->isPolling());
    }

    // Signed out on purpose, or signed out with nothing stored: there is nothing to retry.
    void nothingToRetry_data() {
        QTest::addColumn<bool>("accountStored");
        QTest::newRow("no account stored") << false;
        QTest::newRow("signed out meanwhile") << true;
    }
    void nothingToRetry() {
        QFETCH(bool, accountStored);
        Harness h;
        if (accountStored) {
            startWithUnreadableKeychain(h);
        } else {
            h.make();
        }
        StoredCredentialsRetry retry(*h.controller, h.time);
        settle();
        if (accountStored) {
            h.controller->signOut();
        }
        h.keychain->locked = false;
        retry.keychainServiceAppeared();
        h.advance(3600);
        QVERIFY(h.made.isEmpty());
        QVERIFY(!h.controller->hasClient());
        QCOMPARE(h.time->requestedWaits.count(5.0), accountStored ? 1 : 0);
    }
};

QTEST_GUILESS_MAIN(StoredCredentialsRetryTest)
#include "StoredCredentialsRetryTest.moc"
