#pragma once

#include "Keychain.h"

#include <QList>
#include <QMap>
#include <QSet>

#include <utility>

namespace dorvelle {

// A keychain held in memory for tests. Every failure the real one can show can be switched on.
class InMemoryKeychain final : public Keychain {
public:
    enum class Operation { find, add, remove, removeAll, lockStatus, unlock };
    struct Call {
        Operation operation;
        QString service; // empty for lockStatus and unlock
        QString account;
        bool interactionAllowed; // the switch while the call ran
        bool operator==(const Call&) const = default;
    };

    KeychainLookup findGenericPassword(const QString& service, const QString& account) override;
    KeychainStatus addGenericPassword(const QString& service, const QString& account,
                                      const QByteArray& password) override;
    KeychainStatus deleteGenericPassword(const QString& service, const QString& account) override;
    KeychainStatus deleteGenericPasswords(const QString& service) override;
    std::optional<bool> defaultKeychainLocked() override;
    KeychainStatus unlockDefaultKeychain() override;
    bool userInteractionAllowed() const override { return _interactionAllowed; }
    void setUserInteractionAllowed(bool allowed) override { _interactionAllowed = allowed; }

    // Direct access to the items, bypassing locks and failures.
    std::optional<QByteArray> item(const QString& service, const QString& account) const;
    void putItem(const QString& service, const QString& account, const QByteArray& password);
    int itemCount() const { return int(_items.size()); }

    // Deletes fail, as in a keyring that does not answer; reads and adds still work.
    bool failOnDelete = false;
    // While locked every item operation fails. An unlock request unlocks only when
    // unlockSucceeds is set (the user typed their password).
    bool locked = false;
    bool unlockSucceeds = false;
    // The lock status cannot be read (counts as unlocked), or there is no default keychain to
    // unlock.
    bool lockStatusUnreadable = false;
    bool hasDefaultKeychain = true;
    // Reads of items in these services fail as access denied.
    QSet<QString> deniedServices;
    // Adds to these services fail with duplicateItem / failure.
    QSet<QString> duplicateOnAdd;
    QSet<QString> failOnAdd;

    QList<Call> calls;

private:
    void record(Operation operation, const QString& service = {}, const QString& account = {});

    QMap<std::pair<QString, QString>, QByteArray> _items;
    bool _interactionAllowed = true;
};

} // namespace dorvelle
