#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace dorvelle {

enum class KeychainStatus {
    success,
    itemNotFound,
    duplicateItem, // an add found an item with the same service and account
    failure,       // anything else: locked, access denied, no keyring service, timed out
};

struct KeychainLookup {
    KeychainStatus status = KeychainStatus::itemNotFound;
    QByteArray data; // the secret when status is success

    bool operator==(const KeychainLookup&) const = default;
};

// The user's keychain: generic password items keyed by service and account.
// Implementations are called with the credentials store's lock held and must return within a
// bounded time; they never throw.
class Keychain {
public:
    virtual ~Keychain() = default;

    virtual KeychainLookup findGenericPassword(const QString& service, const QString& account) = 0;
    // Fails with duplicateItem instead of replacing an existing item.
    virtual KeychainStatus addGenericPassword(const QString& service, const QString& account,
                                              const QByteArray& password) = 0;
    virtual KeychainStatus deleteGenericPassword(const QString& service,
                                                 const QString& account) = 0;
    // Every generic password of the service, whatever its account: success when some were
    // removed and none is left, itemNotFound when there were none.
    virtual KeychainStatus deleteGenericPasswords(const QString& service) = 0;

    // Whether the default keychain is locked; nothing when its status cannot be read.
    virtual std::optional<bool> defaultKeychainLocked() = 0;
    // Asks the user, through the system's own prompt, to unlock the default keychain. Fails
    // when there is no default keychain or prompting is not possible; the caller checks the
    // lock status again afterwards.
    virtual KeychainStatus unlockDefaultKeychain() = 0;

    // Process-wide switch: while off, no call may show a prompt.
    virtual bool userInteractionAllowed() const = 0;
    virtual void setUserInteractionAllowed(bool allowed) = 0;

    // Why the most recent call failed, in words for the user; empty after a call that worked or
    // when the keychain cannot say.
    virtual QString lastError() const { return {}; }
};

} // namespace dorvelle
