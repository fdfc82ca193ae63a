#pragma once

#include "DexcomRegion.h"
#include "Keychain.h"
#include "PreferencesStore.h"

#include <QRecursiveMutex>
#include <QString>

#include <optional>
#include <utility>

namespace dorvelle {

struct StoredCredentials {
    QString accountName;
    QString password;
    DexcomRegion region = DexcomRegion::us;

    bool operator==(const StoredCredentials&) const = default;
};

// The followed Share account between runs: name and region in the preferences, the password in
// the keychain. Holds no state of its own; every call goes to the two stores. Never throws and
// never shows anything: the controller decides what to tell the user.
//
// The password is kept under the primary service and, only when that item cannot be written,
// under a second one. Reads look at the second location first (it exists only while the
// primary is unusable), writes go to the primary first and a successful one removes the second.
class CredentialsStore {
public:
    static inline const QString primaryService = QStringLiteral("com.ombrix.dorvelle.dexcom");
    static inline const QString directService = QStringLiteral("com.ombrix.dorvelle.dexcom.direct");

    // Both stores must outlive this object.
    CredentialsStore(PreferencesStore& defaults, Keychain& keychain,
                     QString accountKey = QStringLiteral("dexcom.account"),
                     QString regionKey = QStringLiteral("dexcom.region"));

    std::optional<StoredCredentials> load() const;

    // load(), telling apart "nothing stored" from "an account is stored but the keychain could
    // not give its password" (locked, not running, not answering): only the second may change
    // by trying again.
    struct LoadResult {
        std::optional<StoredCredentials> credentials;
        bool keychainFailed = false;

        bool operator==(const LoadResult&) const = default;
    };
    LoadResult loadReportingKeychain() const;

    // True when the password reached the keychain. The account name and region are stored
    // either way; without a password the next load() reports no credentials.
    bool save(const QString& accountName, const QString& password, DexcomRegion region);

    // A save that keeps everything or nothing, for a sign-in that must not claim what did not
    // happen: the account name and region first, then the password, and only then are the
    // previous account's items deleted. Absent when all of it was stored. Otherwise why not;
    // the preferences are as they were before and no item of the new password is left behind.
    std::optional<QString> saveAll(const QString& accountName, const QString& password,
                                   DexcomRegion region);

    // Deletes the stored account's items, or every item under both services when no account is
    // stored (a damaged preferences file may have lost the name), and removes the account name
    // and region. Absent when all of that happened; otherwise why not. The preferences are
    // cleared even when the keychain fails.
    std::optional<QString> clear();

    const QString& accountKey() const { return _accountKey; }
    const QString& regionKey() const { return _regionKey; }

    // Serialises every keychain access of the process, with the switching of the keychain's
    // process-wide user-interaction setting around it.
    static QRecursiveMutex& keychainLock();

private:
    // (password, failed): failed is set for any error other than "no such item".
    std::pair<std::optional<QString>, bool> read(const QString& service,
                                                 const QString& account) const;
    std::optional<QString> readPassword(const QString& account) const;
    // (password, failed): failed when no password came back because the keychain failed.
    std::pair<std::optional<QString>, bool> readPasswordReporting(const QString& account) const;
    KeychainStatus writePassword(const QString& service, const QString& account,
                                 const QString& password) const;
    bool savePassword(const QString& password, const QString& account) const;
    bool deletePasswords(const QString& account) const;
    bool deleteEveryPassword() const;
    QString keychainProblem(const QString& what) const;
    KeychainStatus deleteItem(const QString& service, const QString& account) const;
    bool unlockIfLocked() const;

    PreferencesStore* _defaults;
    Keychain* _keychain;
    QString _accountKey;
    QString _regionKey;
};

} // namespace dorvelle
