/*
 * Tests CredentialsStore against in-memory preference and keychain fakes. Each data row is a Setup
 * callback that seeds both fakes. The test then calls load, save or clear and checks the result
 * and what each fake holds afterwards. The account name and region are kept as preferences under
 * accountKey and regionKey. The password is a keychain item, keyed by service and account, in
 * either the primary or the direct location. The fakes' flags (deniedServices, locked,
 * unlockSucceeds, hasDefaultKeychain, duplicateOnAdd, failOnAdd, lockStatusUnreadable) pick the
 * keychain failure each row covers. RacedKeychain wraps the fake to plant another save's item
 * between the store's delete and its add.
 */
#include "CredentialsStore.h"
#include "InMemoryKeychain.h"
#include "InMemoryPreferencesStore.h"

#include <QTest>

#include <functional>

using namespace dorvelle;

namespace {

using Setup = std::function<void(InMemoryPreferencesStore&, InMemoryKeychain&)>;
using MaybeCredentials = std::optional<StoredCredentials>;

// The preference keys the store is expected to use; rows write them directly to build states save
// never produces, such as a numeric region.
const QString accountKey = QStringLiteral("dexcom.account");
const QString regionKey = QStringLiteral("dexcom.region");
// Short names for the two keychain locations: load prefers direct when both hold a readable item,
// and save writes primary first.
const QString primary = CredentialsStore::primaryService;
const QString direct = CredentialsStore::directService;
const QString alice = QStringLiteral("alice@example.org");
const QString bob = QStringLiteral("bob");

// A null region leaves regionKey unset, which load reads as the us region.
void storeAccount(InMemoryPreferencesStore& prefs, const QString& name, const char* region) {
    prefs.set(accountKey, PreferenceValue{name});
    if (region) {
        prefs.set(regionKey, PreferenceValue{QString::fromLatin1(region)});
    }
}

std::optional<QString> prefText(const InMemoryPreferencesStore& prefs, const QString& key) {
    return prefs.string(key);
}

} // namespace

// Registered so Setup callbacks and optional results can travel through QTest data columns.
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(MaybeCredentials)

namespace {

// Another run saving the same account: its item appears between this store's delete and its add
// on the primary location, racing the first `races` adds there.
class RacedKeychain final : public Keychain {
public:
    // races counts how many of the coming adds on the primary location find an item planted just
    // before them.
    explicit RacedKeychain(int races)
        : _races(races) {}

    // Public so the test can read the final items without going through the store.
    InMemoryKeychain inner;

    KeychainLookup findGenericPassword(const QString& service, const QString& account) override {
        return inner.findGenericPassword(service, account);
    }
    KeychainStatus addGenericPassword(const QString& service, const QString& account,
                                      const QByteArray& password) override {
        // Only primary adds are raced: the store's delete has already succeeded, yet its add still
        // meets the planted "theirs" item, as when another run saves the same account at the same
        // time.
        if (service == primary && _races > 0) {
            --_races;
            inner.putItem(service, account, "theirs");
        }
        return inner.addGenericPassword(service, account, password);
    }
    KeychainStatus deleteGenericPassword(const QString& service, const QString& account) override {
        return inner.deleteGenericPassword(service, account);
    }
    KeychainStatus deleteGenericPasswords(const QString& service) override {
        return inner.deleteGenericPasswords(service);
    }
    std::optional<bool> defaultKeychainLocked() override { return inner.defaultKeychainLocked(); }
    KeychainStatus unlockDefaultKeychain() override { return inner.unlockDefaultKeychain(); }
    bool userInteractionAllowed() const override { return inner.userInteractionAllowed(); }
    void setUserInteractionAllowed(bool allowed) override {
        inner.setUserInteractionAllowed(allowed);
    }

private:
    int _races;
};

} // namespace

class CredentialsStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row seeds state and names what load must return; anything unusable gives no credentials
    // rather than a partial result.
    void load_data() {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<MaybeCredentials>("expected");

        // Stores alice with the given region (null leaves it unset) and puts her password under
        // the given service.
        const auto aliceIn = [](const char* region, const QString& service, const char* pw) {
            return Setup([=](InMemoryPreferencesStore& p, InMemoryKeychain& k) {
                storeAccount(p, alice, region);
                k.putItem(service, alice, pw);
            });
        };
        const MaybeCredentials aliceUs =
            StoredCredentials{alice, QStringLiteral("pw"), DexcomRegion::us};

        QTest::newRow("nothing stored") << Setup([](auto&, auto&) {}) << MaybeCredentials();
        QTest::newRow("primary item, region ous")
            << aliceIn("ous", primary, "pw")
            << MaybeCredentials(StoredCredentials{alice, QStringLiteral("pw"), DexcomRegion::ous});
        // Only exact raw values are recognised; a missing, unknown or upper-case region falls back
        // to us instead of failing the load.
        QTest::newRow("region missing gives us") << aliceIn(nullptr, primary, "pw") << aliceUs;
        QTest::newRow("unknown region eu gives us") << aliceIn("eu", primary, "pw") << aliceUs;
        QTest::newRow("region in capitals gives us") << aliceIn("JP", primary, "pw") << aliceUs;
        // A region that is not text also falls back to us.
        QTest::newRow("region stored as a number") << Setup([](auto& p, auto& k) {
            p.set(accountKey, PreferenceValue{alice});
            p.set(regionKey, PreferenceValue{qint64(2)});
            k.putItem(primary, alice, "pw");
        }) << aliceUs;
        // An empty account name gives nothing, even though a matching item exists.
        QTest::newRow("empty account name") << Setup([](auto& p, auto& k) {
            storeAccount(p, QString(), "us");
            k.putItem(primary, QString(), "pw");
        }) << MaybeCredentials();
        QTest::newRow("account name not text")
            << Setup([](auto& p, auto&) { p.set(accountKey, PreferenceValue{qint64(7)}); })
            << MaybeCredentials();
        QTest::newRow("account without password")
            << Setup([](auto& p, auto&) { storeAccount(p, alice, "us"); }) << MaybeCredentials();
        QTest::newRow("empty password") << aliceIn("us", primary, "") << MaybeCredentials();
        // The password bytes are not valid UTF-8, and load refuses them instead of returning
        // replacement characters.
        QTest::newRow("password not UTF-8")
            << aliceIn("us", primary, "\xff\xfe") << MaybeCredentials();
        QTest::newRow("only in the second location") << aliceIn("us", direct, "pw") << aliceUs;
        // With items in both locations the direct one is returned ("pw"), not primary's "old".
        QTest::newRow("both locations: second one wins") << Setup([](auto& p, auto& k) {
            storeAccount(p, alice, "us");
            k.putItem(primary, alice, "old");
            k.putItem(direct, alice, "pw");
        }) << aliceUs;
        // An unreadable direct location does not fail the load; the primary item is used.
        QTest::newRow("second location unreadable, primary used") << Setup([](auto& p, auto& k) {
            storeAccount(p, alice, "us");
            k.putItem(primary, alice, "pw");
            k.putItem(direct, alice, "other");
            k.deniedServices.insert(direct);
        }) << aliceUs;
        // Denied on primary with nothing in direct: no credentials.
        QTest::newRow("access denied") << Setup([](auto& p, auto& k) {
            storeAccount(p, alice, "us");
            k.putItem(primary, alice, "pw");
            k.deniedServices.insert(primary);
        }) << MaybeCredentials();
        QTest::newRow("locked, user does not unlock") << Setup([](auto& p, auto& k) {
            storeAccount(p, alice, "us");
            k.putItem(primary, alice, "pw");
            k.locked = true;
        }) << MaybeCredentials();
        QTest::newRow("locked, user unlocks") << Setup([](auto& p, auto& k) {
            storeAccount(p, alice, "us");
            k.putItem(primary, alice, "pw");
            k.locked = true;
            k.unlockSucceeds = true;
        }) << aliceUs;
        // Even when unlocking would succeed, having no default keychain gives no credentials.
        QTest::newRow("locked, no default keychain") << Setup([](auto& p, auto& k) {
            storeAccount(p, alice, "us");
            k.putItem(primary, alice, "pw");
            k.locked = true;
            k.unlockSucceeds = true;
            k.hasDefaultKeychain = false;
        }) << MaybeCredentials();
        // When the lock state cannot be read, load goes ahead as if unlocked.
        QTest::newRow("lock status unreadable counts as unlocked") << Setup([](auto& p, auto& k) {
            storeAccount(p, alice, "us");
            k.putItem(primary, alice, "pw");
            k.lockStatusUnreadable = true;
        }) << aliceUs;
    }

    // load must also change nothing: the preference write count and keychain item count stay the
    // same for every row, error rows included.
    void load() {
        QFETCH(Setup, setup);
        QFETCH(MaybeCredentials, expected);
        InMemoryPreferencesStore prefs;
        InMemoryKeychain keychain;
        setup(prefs, keychain);
        const int writesBefore = prefs.writeCount();
        const int itemsBefore = keychain.itemCount();

        QCOMPARE(CredentialsStore(prefs, keychain).load(), expected);
        QCOMPARE(prefs.writeCount(), writesBefore);
        QCOMPARE(keychain.itemCount(), itemsBefore);
    }

    // save(bob, "new", jp). Columns: result, then where bob's password ends up.
    void save_data() {
        // The two byte columns hold bob's expected password in each location; an empty array means
        // no item.
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QByteArray>("inPrimary"); // null: no item
        QTest::addColumn<QByteArray>("inDirect");

        // A null array, the same value value_or(QByteArray()) gives for a missing item.
        const QByteArray none;
        const QByteArray pw = QByteArrayLiteral("new");
        QTest::newRow("fresh") << Setup([](auto&, auto&) {}) << true << pw << none;
        QTest::newRow("replaces own password") << Setup([](auto& p, auto& k) {
            storeAccount(p, bob, "us");
            k.putItem(primary, bob, "old");
        }) << true << pw << none;
        // A successful primary write deletes bob's old direct item, which load would otherwise
        // prefer over the new password.
        QTest::newRow("primary write removes the second location")
            << Setup([](auto&, auto& k) { k.putItem(direct, bob, "old"); }) << true << pw << none;
        // The primary add reports a duplicate, so save writes the password to direct instead.
        QTest::newRow("duplicate on primary falls back")
            << Setup([](auto&, auto& k) { k.duplicateOnAdd.insert(primary); }) << true << none
            << pw;
        QTest::newRow("duplicate on primary, fallback fails") << Setup([](auto&, auto& k) {
            k.duplicateOnAdd.insert(primary);
            k.failOnAdd.insert(direct);
        }) << false << none << none;
        // A failure other than a duplicate ends the save with false and no fallback.
        QTest::newRow("other failure on primary: no fallback")
            << Setup([](auto&, auto& k) { k.failOnAdd.insert(primary); }) << false << none << none;
        // An unreadable primary item is left as it is ("stuck"), and the new password goes to
        // direct, where load looks first.
        QTest::newRow("primary unreadable goes to the second location")
            << Setup([](auto&, auto& k) {
                   k.putItem(primary, bob, "stuck");
                   k.deniedServices.insert(primary);
               })
            << true << QByteArrayLiteral("stuck") << pw;
        QTest::newRow("locked, user does not unlock")
            << Setup([](auto&, auto& k) { k.locked = true; }) << false << none << none;
        QTest::newRow("locked, user unlocks") << Setup([](auto&, auto& k) {
            k.locked = true;
            k.unlockSucceeds = true;
        }) << true << pw << none;
    }

    void save() {
        QFETCH(Setup, setup);
        QFETCH(bool, saved);
        QFETCH(QByteArray, inPrimary);
        QFETCH(QByteArray, inDirect);
        InMemoryPreferencesStore prefs;
        InMemoryKeychain keychain;
        setup(prefs, keychain);

        QCOMPARE(
            CredentialsStore(prefs, keychain).save(bob, QStringLiteral("new"), DexcomRegion::jp),
            saved);
        // value_or(QByteArray()) maps a missing item to the null array used by the expected
        // columns.
        QCOMPARE(keychain.item(primary, bob).value_or(QByteArray()), inPrimary);
        QCOMPARE(keychain.item(direct, bob).value_or(QByteArray()), inDirect);
        // The preferences are written even when the password could not be stored.
        QCOMPARE(prefText(prefs, accountKey), bob);
        QCOMPARE(prefText(prefs, regionKey), QStringLiteral("jp"));
    }

    // Saving bob must remove both of alice's items; the non-ASCII password checks that it is
    // stored as UTF-8 bytes and reads back unchanged.
    void saveForAnotherAccountRemovesThePreviousOne() {
        InMemoryPreferencesStore prefs;
        InMemoryKeychain keychain;
        storeAccount(prefs, alice, "ous");
        keychain.putItem(primary, alice, "a1");
        keychain.putItem(direct, alice, "a2");

        CredentialsStore store(prefs, keychain);
        QVERIFY(store.save(bob, QStringLiteral("pässwörd"), DexcomRegion::us));
        QVERIFY(!keychain.item(primary, alice) && !keychain.item(direct, alice));
        QCOMPARE(keychain.item(primary, bob), QStringLiteral("pässwörd").toUtf8());
        QCOMPARE(store.load(), MaybeCredentials(StoredCredentials{bob, QStringLiteral("pässwörd"),
                                                                  DexcomRegion::us}));
    }

    void clear_data() {
        QTest::addColumn<bool>("locked");
        QTest::newRow("unlocked") << false;
        QTest::newRow("locked: preferences go, items stay") << true;
    }

    // Bob's primary item belongs to another account and must survive. Unlocked: alice's two items
    // go, leaving 1. Locked: the preferences go but all 3 items stay. In both cases load then
    // finds nothing, because the account preference is gone.
    void clear() {
        QFETCH(bool, locked);
        InMemoryPreferencesStore prefs;
        InMemoryKeychain keychain;
        storeAccount(prefs, alice, "jp");
        keychain.putItem(primary, alice, "a1");
        keychain.putItem(direct, alice, "a2");
        keychain.putItem(primary, bob, "b");
        keychain.locked = locked;

        CredentialsStore store(prefs, keychain);
        store.clear();
        QVERIFY(!prefs.contains(accountKey) && !prefs.contains(regionKey));
        QCOMPARE(keychain.itemCount(), locked ? 3 : 1);
        QVERIFY(keychain.item(primary, bob)); // other accounts are not touched
        keychain.locked = false;
        QCOMPARE(store.load(), MaybeCredentials());
    }

    // Reads and deletes run with prompts off; the add and the caller afterwards see the
    // caller's own setting.
    void userInteractionIsOffAroundReadsAndDeletes_data() {
        QTest::addColumn<bool>("callerSetting");
        QTest::newRow("caller allows interaction") << true;
        QTest::newRow("caller has it off") << false;
    }

    // keychain.calls records each operation with the interaction setting in force; every find and
    // remove must run with it off, and the one add must see the caller's setting, which is also
    // what remains at the end.
    void userInteractionIsOffAroundReadsAndDeletes() {
        QFETCH(bool, callerSetting);
        InMemoryPreferencesStore prefs;
        InMemoryKeychain keychain;
        keychain.setUserInteractionAllowed(callerSetting);
        storeAccount(prefs, alice, "us");
        keychain.putItem(primary, alice, "a");

        CredentialsStore store(prefs, keychain);
        QVERIFY(store.save(bob, QStringLiteral("b"), DexcomRegion::us));
        QVERIFY(store.load());
        store.clear();

        QCOMPARE(keychain.userInteractionAllowed(), callerSetting);
        int adds = 0;
        for (const auto& call : std::as_const(keychain.calls)) {
            using Op = InMemoryKeychain::Operation;
            if (call.operation == Op::find || call.operation == Op::remove) {
                QVERIFY(!call.interactionAllowed);
            } else if (call.operation == Op::add) {
                QCOMPARE(call.interactionAllowed, callerSetting);
                ++adds;
            }
        }
        // save writes bob's password once; load and clear add nothing.
        QCOMPARE(adds, 1);
    }

    // A duplicate that shows up although its delete worked comes from a concurrent save of the
    // same account: the store replaces it instead of taking the second location, which reads
    // would prefer from then on.
    void concurrentSaveOfTheSameAccount_data() {
        QTest::addColumn<int>("races");
        QTest::addColumn<QByteArray>("inPrimary");
        QTest::addColumn<QByteArray>("inDirect");
        QTest::newRow("one race") << 1 << QByteArray("new") << QByteArray();
        QTest::newRow("three races") << 3 << QByteArray("new") << QByteArray();
        // A duplicate that keeps coming back is treated like one that cannot be replaced.
        QTest::newRow("endless races") << 1000 << QByteArray("theirs") << QByteArray("new");
    }

    // One or three races are handled by replacing the planted item, so "new" ends on primary. With
    // 1000 the store gives up on primary and writes direct, leaving "theirs" there. load returns
    // "new" either way, since direct wins.
    void concurrentSaveOfTheSameAccount() {
        QFETCH(int, races);
        QFETCH(QByteArray, inPrimary);
        QFETCH(QByteArray, inDirect);
        InMemoryPreferencesStore prefs;
        RacedKeychain keychain(races);

        CredentialsStore store(prefs, keychain);
        QVERIFY(store.save(bob, QStringLiteral("new"), DexcomRegion::us));
        QCOMPARE(keychain.inner.item(primary, bob).value_or(QByteArray()), inPrimary);
        QCOMPARE(keychain.inner.item(direct, bob).value_or(QByteArray()), inDirect);
        QCOMPARE(store.load()->password, QStringLiteral("new"));
    }
};

QTEST_GUILESS_MAIN(CredentialsStoreTest)
#include "CredentialsStoreTest.moc"
