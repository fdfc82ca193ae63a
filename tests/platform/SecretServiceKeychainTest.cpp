// Runs inside tests/support/with-keyring: a private session bus with gnome-keyring-daemon.
#include "SecretServiceKeychain.h"
#include "CredentialsStore.h"
#include "FilePreferencesStore.h"
#include "KeyringControl.h"
#include "SecretTool.h"

#include <libsecret/secret.h>

#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <csignal>
#include <sys/types.h>

using namespace dorvelle;

namespace {

// Copies of the store's two service names, so that secret-tool checks address the items
// CredentialsStore writes.
const QString primary = CredentialsStore::primaryService;
const QString direct = CredentialsStore::directService;

// Returns stdout and stderr together, without checking the exit status, so callers can search the
// text for a line such as the item label.
QByteArray secretToolSearch(const QString& service, const QString& account) {
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"), {QStringLiteral("search"), QStringLiteral("service"),
                                               service, QStringLiteral("account"), account});
    tool.waitForFinished(10000);
    return tool.readAllStandardOutput() + tool.readAllStandardError();
}

// Every file below folder that contains needle.
QStringList filesContaining(const QString& folder, const QByteArray& needle) {
    QStringList hits;
    // Hidden is included so dot-files are scanned too, and subfolders are searched recursively.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        // Files that cannot be opened are skipped rather than reported.
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle)) {
            hits.append(file.fileName());
        }
    }
    return hits;
}

// Counts the unlock and prompt requests this process sends on the session bus that libsecret
// shares with it.
class PromptRequestCounter {
public:
    PromptRequestCounter()
        : _bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
        // The filter is given a pointer to _count, so the counter must stay at one address while
        // registered; the copy operations are deleted for that reason.
        _filter =
            g_dbus_connection_add_filter(_bus, &PromptRequestCounter::filter, &_count, nullptr);
    }
    ~PromptRequestCounter() {
        // The filter is removed before the connection is released, so it can no longer reach
        // _count once this object is gone.
        g_dbus_connection_remove_filter(_bus, _filter);
        g_object_unref(_bus);
    }
    PromptRequestCounter(const PromptRequestCounter&) = delete;
    PromptRequestCounter& operator=(const PromptRequestCounter&) = delete;

    int count() const { return _count.load(); }

private:
    // GDBus runs connection filters on its own worker thread, which is why _count is atomic.
    static GDBusMessage* filter(GDBusConnection*, GDBusMessage* message, gboolean incoming,
                                gpointer count) {
        const char* member = g_dbus_message_get_member(message);
        // Only outgoing messages count, so incoming replies or signals with the same member name
        // are ignored.
        if (!incoming && member &&
            (qstrcmp(member, "Unlock") == 0 || qstrcmp(member, "Prompt") == 0)) {
            ++*static_cast<std::atomic<int>*>(count);
        }
        // The message is returned unchanged, so counting never alters or drops the traffic.
        return message;
    }

    GDBusConnection* _bus;
    guint _filter = 0;
    std::atomic<int> _count{0};
};

// The real keychain, except that an unlock request ends in failure (as a prompt that timed out
// does) while the keyring was unlocked some other way meanwhile, as a login manager or the
// user in another program does.
class UnlockedElsewhere final : public Keychain {
public:
    // Forwards every call to inner except unlockDefaultKeychain; inner must outlive this wrapper.
    explicit UnlockedElsewhere(Keychain& inner)
        : _inner(inner) {}

    // Number of unlockDefaultKeychain calls made through this wrapper.
    int unlockRequests = 0;

    KeychainLookup findGenericPassword(const QString& service, const QString& account) override {
        return _inner.findGenericPassword(service, account);
    }
    KeychainStatus addGenericPassword(const QString& service, const QString& account,
                                      const QByteArray& password) override {
        return _inner.addGenericPassword(service, account, password);
    }
    KeychainStatus deleteGenericPassword(const QString& service, const QString& account) override {
        return _inner.deleteGenericPassword(service, account);
    }
    KeychainStatus deleteGenericPasswords(const QString& service) override {
        return _inner.deleteGenericPasswords(service);
    }
    std::optional<bool> defaultKeychainLocked() override { return _inner.defaultKeychainLocked(); }
    KeychainStatus unlockDefaultKeychain() override {
        ++unlockRequests;
        // The real unlock request is still sent and its result ignored; the keyring is then
        // unlocked separately, and failure is reported regardless.
        _inner.unlockDefaultKeychain();
        dorvelle::testing::KeyringControl().unlock();
        return KeychainStatus::failure;
    }
    bool userInteractionAllowed() const override { return _inner.userInteractionAllowed(); }
    void setUserInteractionAllowed(bool allowed) override {
        _inner.setUserInteractionAllowed(allowed);
    }

private:
    Keychain& _inner;
};

} // namespace

// QtTest runs these slots in declaration order, all sharing _keychain and one keyring, so each
// test cleans up its items and lockedKeyring comes last.
class SecretServiceKeychainTest : public QObject {
    Q_OBJECT

    SecretServiceKeychain _keychain;

private Q_SLOTS:
    void itemLifecycle() {
        const QString service = QStringLiteral("com.ombrix.dorvelle.test");
        const QString account = QStringLiteral("carol");
        // The keyring must start unlocked for the item checks below to mean anything.
        QCOMPARE(_keychain.defaultKeychainLocked(), std::optional<bool>(false));
        QCOMPARE(_keychain.findGenericPassword(service, account).status,
                 KeychainStatus::itemNotFound);

        QCOMPARE(_keychain.addGenericPassword(service, account, "s3cret"), KeychainStatus::success);
        QCOMPARE(_keychain.findGenericPassword(service, account),
                 (KeychainLookup{KeychainStatus::success, "s3cret"}));
        // Adding an existing service/account pair does not overwrite it; it returns duplicateItem.
        QCOMPARE(_keychain.addGenericPassword(service, account, "other"),
                 KeychainStatus::duplicateItem);
        QCOMPARE(_keychain.findGenericPassword(service, QStringLiteral("dave")).status,
                 KeychainStatus::itemNotFound);
        // secret-tool, as an independent client, must read back exactly the stored bytes.
        QCOMPARE(secretTool(service, account), QByteArray("s3cret"));
        // The item label includes the account name, as other Secret Service clients display it.
        QVERIFY(secretToolSearch(service, account)
                    .contains("label = Dorvelle: Dexcom Share password for carol"));

        QCOMPARE(_keychain.deleteGenericPassword(service, account), KeychainStatus::success);
        // A second delete of the same item reports itemNotFound rather than failure.
        QCOMPARE(_keychain.deleteGenericPassword(service, account), KeychainStatus::itemNotFound);
        QCOMPARE(_keychain.findGenericPassword(service, account).status,
                 KeychainStatus::itemNotFound);
        // itemNotFound results do not set lastError; only failures leave a message.
        QCOMPARE(_keychain.lastError(), QString());
    }

    void credentialsRoundTrip() {
        const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
        QVERIFY(!configHome.isEmpty());
        FilePreferencesStore prefs(FilePreferencesStore::defaultPath());
        const QString account = QStringLiteral("alice@example.org");
        const QString password = QStringLiteral("correct hörse battery");
        {
            // The first store is destroyed at the end of this block, before the file is reopened.
            CredentialsStore store(prefs, _keychain);
            QVERIFY(store.save(account, password, DexcomRegion::ous));
        }
        // A new process would start from the file and the keyring alone.
        FilePreferencesStore reopened(FilePreferencesStore::defaultPath());
        CredentialsStore store(reopened, _keychain);
        // Account, password and region all survive the round trip, the region coming back from the
        // file.
        QCOMPARE(store.load(), std::optional<StoredCredentials>(
                                   StoredCredentials{account, password, DexcomRegion::ous}));
        QCOMPARE(secretTool(primary, account), password.toUtf8());
        // A save writes only the primary service, never the direct one.
        QCOMPARE(secretTool(direct, account), std::nullopt);
        QCOMPARE(filesContaining(configHome, password.toUtf8()), QStringList());
        // The password must not appear in any file, whether as plain text or Base64.
        QCOMPARE(filesContaining(configHome, password.toUtf8().toBase64()), QStringList());
        // The account name, by contrast, is stored in the preferences.
        QVERIFY(!filesContaining(configHome, account.toUtf8()).isEmpty());

        store.clear();
        QCOMPARE(store.load(), std::nullopt);
        QCOMPARE(secretTool(primary, account), std::nullopt);
        // clear removes both the keyring item and the account preference.
        QVERIFY(!reopened.contains(QStringLiteral("dexcom.account")));
    }

    void secondLocation() {
        FilePreferencesStore prefs(FilePreferencesStore::defaultPath());
        const QString account = QStringLiteral("bob");
        // The account preference is seeded by hand so load knows which account to look up.
        prefs.set(QStringLiteral("dexcom.account"), PreferenceValue{account});
        QCOMPARE(_keychain.addGenericPassword(direct, account, "from-direct"),
                 KeychainStatus::success);
        QCOMPARE(_keychain.addGenericPassword(primary, account, "from-primary"),
                 KeychainStatus::success);

        CredentialsStore store(prefs, _keychain);
        // With both locations filled, load returns the direct service's password.
        QCOMPARE(store.load()->password, QStringLiteral("from-direct"));

        // A write that reaches the primary removes the second location.
        QVERIFY(store.save(account, QStringLiteral("new"), DexcomRegion::us));
        QCOMPARE(secretTool(primary, account), QByteArray("new"));
        QCOMPARE(secretTool(direct, account), std::nullopt);
        QCOMPARE(store.load()->password, QStringLiteral("new"));
        // Removes the items so later tests start with an empty keyring.
        store.clear();
    }

    // A keyring daemon that hangs (here: stopped) costs each call its timeout, then failure.
    void frozenDaemonIsBounded() {
        GError* error = nullptr;
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        QVERIFY(bus);
        // Asks the bus daemon which process owns the Secret Service name, waiting at most 5000 ms.
        GVariant* reply = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "GetConnectionUnixProcessID", g_variant_new("(s)", "org.freedesktop.secrets"),
            G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
        g_object_unref(bus);
        QVERIFY(reply);
        guint32 pid = 0;
        g_variant_get(reply, "(u)", &pid);
        g_variant_unref(reply);
        QVERIFY(pid > 0);

        // A separate keychain with 200 ms bounds, so each of the four calls fails quickly instead
        // of waiting for the default timeout.
        SecretServiceKeychain keychain(std::chrono::milliseconds(200),
                                       std::chrono::milliseconds(200));
        const QString service = QStringLiteral("com.ombrix.dorvelle.test");
        const QString account = QStringLiteral("frozen");
        // SIGSTOP freezes the daemon without closing its bus connection, so calls are neither
        // answered nor refused.
        QVERIFY(::kill(pid_t(pid), SIGSTOP) == 0);
        const KeychainStatus added = keychain.addGenericPassword(service, account, "pw");
        const KeychainStatus found = keychain.findGenericPassword(service, account).status;
        const KeychainStatus deleted = keychain.deleteGenericPassword(service, account);
        const auto locked = keychain.defaultKeychainLocked();
        // Read after the last call, so it holds that call's error.
        const QString lastError = keychain.lastError();
        ::kill(pid_t(pid), SIGCONT);

        QCOMPARE(added, KeychainStatus::failure);
        QCOMPARE(found, KeychainStatus::failure);
        QCOMPARE(deleted, KeychainStatus::failure);
        QCOMPARE(locked, std::nullopt);
        QVERIFY2(lastError.contains(QLatin1String("answer")), qPrintable(lastError));
        // Once the daemon runs again, so does the keychain, while the replies to the abandoned
        // calls arrive (the first call here opens a session: too slow for 200 ms under valgrind).
        const KeychainStatus afterwards = _keychain.findGenericPassword(service, account).status;
        QVERIFY2(afterwards == KeychainStatus::itemNotFound, qPrintable(_keychain.lastError()));
    }

    // Whether the keyring can be used after an unlock request is read from the keyring, not
    // from the request's answer: the request fails here, but the keyring was unlocked meanwhile.
    void unlockOutcomeIsReadFromTheKeyring() {
        FilePreferencesStore prefs(FilePreferencesStore::defaultPath());
        const QString account = QStringLiteral("grace");
        const StoredCredentials stored{account, QStringLiteral("pw"), DexcomRegion::ous};
        // Stores credentials while the keyring is still unlocked.
        QVERIFY(CredentialsStore(prefs, _keychain).save(account, stored.password, stored.region));
        dorvelle::testing::KeyringControl keyring;
        QVERIFY(keyring.lock());
        // Confirms the keychain itself sees the lock before the wrapper is used.
        QCOMPARE(_keychain.defaultKeychainLocked(), std::optional<bool>(true));

        UnlockedElsewhere keychain(_keychain);
        CredentialsStore store(prefs, keychain);
        // load sees the locked keyring, asks for one unlock, gets failure, then checks the keyring
        // again and reads the item.
        const auto loaded = store.load();
        // Exactly one unlock request: no retry loop.
        QCOMPARE(keychain.unlockRequests, 1);
        QCOMPARE(loaded, std::optional<StoredCredentials>(stored));
        QCOMPARE(store.clear(), std::nullopt);
        // Removes the item so it does not remain for lockedKeyring.
        QCOMPARE(secretTool(primary, account), std::nullopt);
    }

    // Last: the keyring stays locked afterwards, as nobody can answer the unlock prompt here.
    void lockedKeyring() {
        FilePreferencesStore prefs(FilePreferencesStore::defaultPath());
        CredentialsStore store(prefs, _keychain);
        const QString account = QStringLiteral("erin");
        QVERIFY(store.save(account, QStringLiteral("pw"), DexcomRegion::jp));

        GError* error = nullptr;
        // The default collection is locked directly through libsecret with one stack-built list
        // node; the call returns how many objects it locked, here 1.
        SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
        QVERIFY(service);
        SecretCollection* login = secret_collection_for_alias_sync(
            service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
        QVERIFY(login);
        GList objects{};
        objects.data = login;
        QCOMPARE(secret_service_lock_sync(service, &objects, nullptr, nullptr, &error), 1);
        // The collection and service references from the _sync calls are released here.
        g_object_unref(login);
        g_object_unref(service);

        QCOMPARE(_keychain.defaultKeychainLocked(), std::optional<bool>(true));
        // The item exists but cannot be read: a failure, not a missing item.
        QCOMPARE(_keychain.findGenericPassword(primary, account).status, KeychainStatus::failure);
        // No prompter runs on this bus, so the unlock request is refused.
        QCOMPARE(store.load(), std::nullopt);
        // Saving also needs the keyring unlocked, so it fails once the unlock is refused.
        QVERIFY(!store.save(account, QStringLiteral("pw2"), DexcomRegion::jp));

        // With prompts off nothing may ask the keyring to unlock (that would put a prompt in
        // front of the user): a locked item is only reported.
        const PromptRequestCounter prompts;
        _keychain.setUserInteractionAllowed(false);
        const KeychainLookup lockedLookup = _keychain.findGenericPassword(primary, account);
        const QString lockedError = _keychain.lastError();
        // Writing a new item into the locked keyring fails too, without prompting.
        QCOMPARE(_keychain.addGenericPassword(primary, QStringLiteral("frank"), "x"),
                 KeychainStatus::failure);
        // With interaction off, an explicit unlock request fails rather than prompting.
        QCOMPARE(_keychain.unlockDefaultKeychain(), KeychainStatus::failure);
        // Restored before the comparisons, so a failing check cannot leave _keychain with prompts
        // off.
        _keychain.setUserInteractionAllowed(true);
        QCOMPARE(lockedLookup.status, KeychainStatus::failure);
        QVERIFY2(lockedError.contains(QLatin1String("locked")), qPrintable(lockedError));
        // Not a single Unlock or Prompt message was sent while prompts were off.
        QCOMPARE(prompts.count(), 0);
    }
};

QTEST_GUILESS_MAIN(SecretServiceKeychainTest)
#include "SecretServiceKeychainTest.moc"
