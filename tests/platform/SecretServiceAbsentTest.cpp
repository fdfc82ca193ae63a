// Runs on a private session bus without a Secret Service (with-keyring, WITH_KEYRING_DAEMON=no).
#include "CredentialsStore.h"
#include "InMemoryPreferencesStore.h"
#include "SecretServiceKeychain.h"

#include <QTest>

using namespace dorvelle;

// Checks that, with no Secret Service on the bus, every keychain call fails and CredentialsStore
// keeps only the non-secret part of its work.
class SecretServiceAbsentTest : public QObject {
    Q_OBJECT

    static void expectEveryCallFails(SecretServiceKeychain& keychain) {
        // The store's own primary service name, so these calls address the same item
        // CredentialsStore would use.
        const QString service = CredentialsStore::primaryService;
        const QString account = QStringLiteral("alice");
        // A missing service must be reported as failure, not itemNotFound, and must leave a
        // message in lastError.
        QCOMPARE(keychain.findGenericPassword(service, account).status, KeychainStatus::failure);
        QVERIFY(!keychain.lastError().isEmpty());
        QCOMPARE(keychain.addGenericPassword(service, account, "pw"), KeychainStatus::failure);
        QCOMPARE(keychain.deleteGenericPassword(service, account), KeychainStatus::failure);
        // std::nullopt means the lock state could not be learned at all.
        QCOMPARE(keychain.defaultKeychainLocked(), std::nullopt);
        QCOMPARE(keychain.unlockDefaultKeychain(), KeychainStatus::failure);

        InMemoryPreferencesStore prefs;
        CredentialsStore store(prefs, keychain);
        QVERIFY(!store.save(account, QStringLiteral("pw"), DexcomRegion::us));
        QCOMPARE(store.load(), std::nullopt);
        // The account name is still written to the preferences even though the password could not
        // be stored.
        QCOMPARE(prefs.string(QStringLiteral("dexcom.account")), account);
        store.clear();
        // clear removes the account preference even though the keychain delete fails.
        QVERIFY(!prefs.contains(QStringLiteral("dexcom.account")));
    }

private Q_SLOTS:
    // The bus answers at once that nobody provides the service: no waiting for a timeout.
    void missingServiceFailsAtOnce() {
        SecretServiceKeychain keychain;
        expectEveryCallFails(keychain);
        // A timeout would leave a message about a missing answer; this message must come from the
        // bus's immediate refusal instead.
        QVERIFY2(!keychain.lastError().contains(QLatin1String("did not answer")),
                 qPrintable(keychain.lastError()));
    }
};

QTEST_GUILESS_MAIN(SecretServiceAbsentTest)
#include "SecretServiceAbsentTest.moc"
