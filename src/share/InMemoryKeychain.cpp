/*
 * Keeps generic passwords in a map keyed by (service, account) and lets tests switch on each
 * failure the interface can report. Every interface call first logs itself to calls, then checks
 * the lock and failure switches before it touches the map. item and putItem bypass both the log
 * and the checks, so tests can set up or inspect state without it appearing in calls.
 */
#include "InMemoryKeychain.h"

namespace dorvelle {

// The interaction switch is copied at call time, so tests can check whether each call ran with
// interaction on or off.
void InMemoryKeychain::record(Operation operation, const QString& service, const QString& account) {
    calls.append({operation, service, account, _interactionAllowed});
}

KeychainLookup InMemoryKeychain::findGenericPassword(const QString& service,
                                                     const QString& account) {
    record(Operation::find, service, account);
    // A denied service fails before the map is searched, so even an existing item reads as
    // failure.
    if (locked || deniedServices.contains(service)) {
        return {KeychainStatus::failure, {}};
    }
    const auto it = _items.constFind({service, account});
    if (it == _items.cend()) {
        return {KeychainStatus::itemNotFound, {}};
    }
    return {KeychainStatus::success, *it};
}

KeychainStatus InMemoryKeychain::addGenericPassword(const QString& service, const QString& account,
                                                    const QByteArray& password) {
    record(Operation::add, service, account);
    if (locked || failOnAdd.contains(service)) {
        return KeychainStatus::failure;
    }
    // duplicateOnAdd reports duplicateItem even when no item exists; an existing pair is never
    // overwritten.
    if (duplicateOnAdd.contains(service) || _items.contains({service, account})) {
        return KeychainStatus::duplicateItem;
    }
    _items.insert({service, account}, password);
    return KeychainStatus::success;
}

KeychainStatus InMemoryKeychain::deleteGenericPassword(const QString& service,
                                                       const QString& account) {
    record(Operation::remove, service, account);
    // failOnDelete fails deletes only, while reads and adds keep working.
    if (locked || failOnDelete) {
        return KeychainStatus::failure;
    }
    return _items.remove({service, account}) > 0 ? KeychainStatus::success
                                                 : KeychainStatus::itemNotFound;
}

KeychainStatus InMemoryKeychain::deleteGenericPasswords(const QString& service) {
    record(Operation::removeAll, service);
    if (locked || failOnDelete) {
        return KeychainStatus::failure;
    }
    bool removed = false;
    // erase returns the next iterator, so only the else branch advances. With items (s,a), (s,b),
    // (t,c), service s removes two and returns success.
    for (auto it = _items.begin(); it != _items.end();) {
        if (it.key().first == service) {
            it = _items.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    return removed ? KeychainStatus::success : KeychainStatus::itemNotFound;
}

std::optional<bool> InMemoryKeychain::defaultKeychainLocked() {
    record(Operation::lockStatus);
    // An unreadable status wins over locked and returns nullopt even while locked is set.
    if (lockStatusUnreadable) {
        return std::nullopt;
    }
    return locked;
}

KeychainStatus InMemoryKeychain::unlockDefaultKeychain() {
    record(Operation::unlock);
    if (!hasDefaultKeychain || !_interactionAllowed) {
        return KeychainStatus::failure;
    }
    // Success is returned whether or not the unlock took effect; only locked shows the result.
    if (unlockSucceeds) {
        locked = false;
    }
    return KeychainStatus::success;
}

std::optional<QByteArray> InMemoryKeychain::item(const QString& service,
                                                 const QString& account) const {
    const auto it = _items.constFind({service, account});
    return it == _items.cend() ? std::nullopt : std::optional<QByteArray>{*it};
}

void InMemoryKeychain::putItem(const QString& service, const QString& account,
                               const QByteArray& password) {
    _items.insert({service, account}, password);
}

} // namespace dorvelle
