#pragma once

#include "Keychain.h"

#include <atomic>
#include <chrono>

namespace dorvelle {

class ItemAttributes;

// The keychain on the freedesktop Secret Service (gnome-keyring, KeePassXC …) through libsecret.
//
// Items live in the default collection with the attributes "service" and "account", so
//   secret-tool lookup service com.ombrix.dorvelle.dexcom account NAME
// finds them; their label reads "Dorvelle: Dexcom Share password for NAME".
//
// libsecret's synchronous calls wait up to 50 s for a daemon that does not answer. Every call
// here runs asynchronously on a private main context instead and is cancelled after
// callTimeout, so a frozen or missing keyring costs at most that long and reports failure.
// An unlock request waits for the user's answer to the system prompt up to promptTimeout.
// While user interaction is off no call prompts: a locked item reads as a failure.
class SecretServiceKeychain final : public Keychain {
public:
    explicit SecretServiceKeychain(
        std::chrono::milliseconds callTimeout = std::chrono::seconds(5),
        std::chrono::milliseconds promptTimeout = std::chrono::minutes(2));

    KeychainLookup findGenericPassword(const QString& service, const QString& account) override;
    KeychainStatus addGenericPassword(const QString& service, const QString& account,
                                      const QByteArray& password) override;
    KeychainStatus deleteGenericPassword(const QString& service, const QString& account) override;
    KeychainStatus deleteGenericPasswords(const QString& service) override;
    std::optional<bool> defaultKeychainLocked() override;
    KeychainStatus unlockDefaultKeychain() override;
    // One switch for the whole process, shared by every instance.
    bool userInteractionAllowed() const override { return interactionAllowed; }
    void setUserInteractionAllowed(bool allowed) override { interactionAllowed = allowed; }

    // Why the most recent call failed; empty after a call that worked.
    QString lastError() const override;

private:
    KeychainStatus deleteMatching(const ItemAttributes& attributes);

    std::chrono::milliseconds _callTimeout;
    std::chrono::milliseconds _promptTimeout;
    static inline std::atomic<bool> interactionAllowed{true};
    QString _lastError;
};

} // namespace dorvelle
