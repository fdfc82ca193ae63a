#include "CredentialsStore.h"

#include <QUtf8StringView>

#include <mutex>

namespace dorvelle {

namespace {

// Holds the keychain lock and switches user interaction off for its lifetime, restoring the
// previous setting afterwards, so that no background keychain call pops up a prompt.
class SilentKeychainAccess {
public:
    explicit SilentKeychainAccess(Keychain& keychain)
        : _guard(CredentialsStore::keychainLock())
        , _keychain(keychain)
        , _previous(keychain.userInteractionAllowed()) {
        _keychain.setUserInteractionAllowed(false);
    }
    ~SilentKeychainAccess() { _keychain.setUserInteractionAllowed(_previous); }
    SilentKeychainAccess(const SilentKeychainAccess&) = delete;
    SilentKeychainAccess& operator=(const SilentKeychainAccess&) = delete;

private:
    std::lock_guard<QRecursiveMutex> _guard;
    Keychain& _keychain;
    bool _previous;
};

} // namespace

CredentialsStore::CredentialsStore(PreferencesStore& defaults, Keychain& keychain,
                                   QString accountKey, QString regionKey)
    : _defaults(&defaults)
    , _keychain(&keychain)
    , _accountKey(std::move(accountKey))
    , _regionKey(std::move(regionKey)) {}

QRecursiveMutex& CredentialsStore::keychainLock() {
    static QRecursiveMutex lock;
    return lock;
}

std::optional<StoredCredentials> CredentialsStore::load() const {
    return loadReportingKeychain().credentials;
}

CredentialsStore::LoadResult CredentialsStore::loadReportingKeychain() const {
    const QString name = _defaults->string(_accountKey).value_or(QString());
    if (name.isEmpty()) {
        return {};
    }
    const auto [password, failed] = readPasswordReporting(name);
    if (!password || password->isEmpty()) {
        return {std::nullopt, failed};
    }
    const auto region = dexcomRegionFromRawValue(_defaults->string(_regionKey).value_or(QString()))
                            .value_or(DexcomRegion::us);
    return {StoredCredentials{name, *password, region}, false};
}

bool CredentialsStore::save(const QString& accountName, const QString& password,
                            DexcomRegion region) {
    if (const auto previous = _defaults->string(_accountKey)) {
        deletePasswords(*previous);
    }
    _defaults->remove(_accountKey);
    _defaults->remove(_regionKey);
    _defaults->set(_accountKey, PreferenceValue{accountName});
    _defaults->set(_regionKey, PreferenceValue{rawValue(region)});
    return savePassword(password, accountName);
}

std::optional<QString> CredentialsStore::saveAll(const QString& accountName,
                                                 const QString& password, DexcomRegion region) {
    const auto previousName = _defaults->value(_accountKey);
    const auto previousRegion = _defaults->value(_regionKey);
    const auto restorePreferences = [&] {
        for (const auto& [key, value] :
             {std::pair{_accountKey, previousName}, std::pair{_regionKey, previousRegion}}) {
            if (value) {
                _defaults->set(key, *value);
            } else {
                _defaults->remove(key);
            }
        }
    };
    // A failed write leaves the preferences as they were, so nothing else is touched yet.
    _defaults->set(_accountKey, PreferenceValue{accountName});
    if (const QString error = _defaults->lastError(); !error.isEmpty()) {
        return QStringLiteral("the account could not be saved: ") + error;
    }
    _defaults->set(_regionKey, PreferenceValue{rawValue(region)});
    if (const QString error = _defaults->lastError(); !error.isEmpty()) {
        restorePreferences();
        return QStringLiteral("the account could not be saved: ") + error;
    }
    if (!savePassword(password, accountName)) {
        const QString problem = keychainProblem(QStringLiteral("the keyring did not store the "
                                                               "password"));
        // An add that timed out may still land once the keyring answers again.
        deletePasswords(accountName);
        restorePreferences();
        return problem;
    }
    const auto previous = previousName ? std::get_if<QString>(&*previousName) : nullptr;
    if (previous && !previous->isEmpty() && *previous != accountName) {
        deletePasswords(*previous);
    }
    return std::nullopt;
}

std::optional<QString> CredentialsStore::clear() {
    std::optional<QString> problem;
    const QString account = _defaults->string(_accountKey).value_or(QString());
    const bool deleted = account.isEmpty() ? deleteEveryPassword() : deletePasswords(account);
    if (!deleted) {
        problem = keychainProblem(QStringLiteral("the keyring did not delete the password"));
    }
    _defaults->remove(_accountKey);
    QString error = _defaults->lastError();
    _defaults->remove(_regionKey);
    if (error.isEmpty()) {
        error = _defaults->lastError();
    }
    if (!error.isEmpty()) {
        const QString forgotten = QStringLiteral("the account could not be forgotten: ") + error;
        problem = problem ? *problem + QStringLiteral("; ") + forgotten : forgotten;
    }
    return problem;
}

QString CredentialsStore::keychainProblem(const QString& what) const {
    const QString detail = _keychain->lastError();
    return detail.isEmpty() ? what : what + QStringLiteral(" (") + detail + QLatin1Char(')');
}

bool CredentialsStore::unlockIfLocked() const {
    // An unreadable status counts as unlocked: the item calls will report their own failure.
    if (_keychain->defaultKeychainLocked() != true) {
        return true;
    }
    {
        const std::lock_guard guard(keychainLock());
        // Its answer is not what decides: the user may unlock the keyring some other way while
        // the prompt fails, and an unlock that says it worked may have left it locked.
        _keychain->unlockDefaultKeychain();
    }
    return _keychain->defaultKeychainLocked() != true;
}

std::pair<std::optional<QString>, bool> CredentialsStore::read(const QString& service,
                                                               const QString& account) const {
    KeychainLookup found;
    {
        const SilentKeychainAccess access(*_keychain);
        found = _keychain->findGenericPassword(service, account);
    }
    switch (found.status) {
    case KeychainStatus::success:
        if (!QUtf8StringView(found.data).isValidUtf8()) {
            return {std::nullopt, false};
        }
        return {QString::fromUtf8(found.data), false};
    case KeychainStatus::itemNotFound:
        return {std::nullopt, false};
    case KeychainStatus::duplicateItem:
    case KeychainStatus::failure:
        break;
    }
    return {std::nullopt, true};
}

std::optional<QString> CredentialsStore::readPassword(const QString& account) const {
    return readPasswordReporting(account).first;
}

std::pair<std::optional<QString>, bool>
CredentialsStore::readPasswordReporting(const QString& account) const {
    if (!unlockIfLocked()) {
        return {std::nullopt, true};
    }
    auto direct = read(directService, account);
    if (direct.first) {
        return direct;
    }
    auto primary = read(primaryService, account);
    return {primary.first, !primary.first && (direct.second || primary.second)};
}

KeychainStatus CredentialsStore::deleteItem(const QString& service, const QString& account) const {
    const SilentKeychainAccess access(*_keychain);
    return _keychain->deleteGenericPassword(service, account);
}

KeychainStatus CredentialsStore::writePassword(const QString& service, const QString& account,
                                               const QString& password) const {
    // Another run signing in to the same account can add its item between this delete and this
    // add. Such a duplicate is no sign of an item we cannot replace, so delete and add again;
    // only a duplicate that survives a delete which did not fail calls for the second location
    // after a few tries.
    constexpr int attempts = 4;
    KeychainStatus added = KeychainStatus::failure;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const KeychainStatus deleted = deleteItem(service, account);
        // The add runs outside the lock with the caller's interaction setting, as the keychain
        // may need to ask before creating an item.
        added = _keychain->addGenericPassword(service, account, password.toUtf8());
        if (added != KeychainStatus::duplicateItem || deleted == KeychainStatus::failure) {
            break;
        }
    }
    return added;
}

bool CredentialsStore::savePassword(const QString& password, const QString& account) const {
    if (!unlockIfLocked()) {
        return false;
    }
    const bool primaryUnreadable = read(primaryService, account).second;
    if (!primaryUnreadable) {
        const KeychainStatus status = writePassword(primaryService, account, password);
        if (status == KeychainStatus::success) {
            deleteItem(directService, account);
            return true;
        }
        if (status != KeychainStatus::duplicateItem) {
            return false;
        }
    }
    return writePassword(directService, account, password) == KeychainStatus::success;
}

bool CredentialsStore::deletePasswords(const QString& account) const {
    if (!unlockIfLocked()) {
        return false;
    }
    // Both are tried whatever the first gives; only an item that may still be there fails.
    const KeychainStatus primary = deleteItem(primaryService, account);
    const KeychainStatus direct = deleteItem(directService, account);
    return primary != KeychainStatus::failure && direct != KeychainStatus::failure;
}

bool CredentialsStore::deleteEveryPassword() const {
    if (!unlockIfLocked()) {
        return false;
    }
    const auto deleteService = [this](const QString& service) {
        const SilentKeychainAccess access(*_keychain);
        return _keychain->deleteGenericPasswords(service);
    };
    const KeychainStatus primary = deleteService(primaryService);
    const KeychainStatus direct = deleteService(directService);
    return primary != KeychainStatus::failure && direct != KeychainStatus::failure;
}

} // namespace dorvelle
