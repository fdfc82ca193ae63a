#include "SecretServiceKeychain.h"

// The item calls go through libsecret's object-path functions, which it still marks unstable
// although they have not changed since 0.18; see ItemPaths below for why.
#define SECRET_API_SUBJECT_TO_CHANGE 1
#include <libsecret/secret.h>

#include <QStringList>

#include <memory>
#include <utility>

namespace dorvelle {

namespace {

const SecretSchema* passwordSchema() {
    // Built at run time so that every reserved field is zero.
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "com.ombrix.dorvelle.Password";
        // Match on the attributes alone, so items made by other tools are found too.
        s.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

struct GErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

QString describe(const GError* error, const char* what) {
    if (!error) {
        return QString::fromUtf8(what);
    }
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        return QStringLiteral("%1: the Secret Service did not answer in time")
            .arg(QString::fromUtf8(what));
    }
    return QStringLiteral("%1: %2").arg(QString::fromUtf8(what), QString::fromUtf8(error->message));
}

// One asynchronous libsecret call driven to completion on a private main context, so that
// neither the Qt event loop nor other GLib sources run meanwhile, and cancelled when it takes
// longer than the timeout. Construct, start the call with cancellable(), &BoundedCall::ready
// and this, then wait().
class BoundedCall {
public:
    explicit BoundedCall(std::chrono::milliseconds timeout)
        : _timeout(timeout)
        , _context(g_main_context_new())
        , _cancellable(g_cancellable_new()) {
        g_main_context_push_thread_default(_context);
    }
    ~BoundedCall() {
        for (GSource* source : {_deadline, _grace}) {
            if (source) {
                g_source_destroy(source);
                g_source_unref(source);
            }
        }
        if (_result) {
            g_object_unref(_result);
        }
        g_main_context_pop_thread_default(_context);
        g_object_unref(_cancellable);
        g_main_context_unref(_context);
    }
    BoundedCall(const BoundedCall&) = delete;
    BoundedCall& operator=(const BoundedCall&) = delete;

    GCancellable* cancellable() const { return _cancellable; }

    static void ready(GObject*, GAsyncResult* result, gpointer self) {
        auto* call = static_cast<BoundedCall*>(self);
        g_object_ref(result);
        call->_result = result;
    }

    // The finished call's result, or nullptr when it could not even be cancelled in time
    // (then it is abandoned: its context is never run again, so its callback never fires).
    GAsyncResult* wait() {
        _deadline = addTimer(_timeout, &BoundedCall::onDeadline);
        while (!_result && !_abandoned) {
            g_main_context_iteration(_context, TRUE);
        }
        return _result;
    }

private:
    GSource* addTimer(std::chrono::milliseconds after, GSourceFunc callback) {
        GSource* source = g_timeout_source_new(static_cast<guint>(after.count()));
        g_source_set_callback(source, callback, this, nullptr);
        g_source_attach(source, _context);
        return source;
    }
    static gboolean onDeadline(gpointer self) {
        auto* call = static_cast<BoundedCall*>(self);
        // A cancelled call still completes through its callback, with G_IO_ERROR_CANCELLED.
        g_cancellable_cancel(call->_cancellable);
        call->_grace = call->addTimer(std::chrono::seconds(1), &BoundedCall::onGraceOver);
        return G_SOURCE_REMOVE;
    }
    static gboolean onGraceOver(gpointer self) {
        static_cast<BoundedCall*>(self)->_abandoned = true;
        return G_SOURCE_REMOVE;
    }

    std::chrono::milliseconds _timeout;
    GMainContext* _context;
    GCancellable* _cancellable;
    GAsyncResult* _result = nullptr;
    GSource* _deadline = nullptr;
    GSource* _grace = nullptr;
    bool _abandoned = false;
};

} // namespace

// The attributes of one item, or of every item of a service when there is no account. Keeps the
// UTF-8 bytes alive for the table's lifetime.
class ItemAttributes {
public:
    ItemAttributes(const QString& service, const std::optional<QString>& account)
        : _service(service.toUtf8())
        , _account(account.value_or(QString()).toUtf8())
        , _table(g_hash_table_new(g_str_hash, g_str_equal)) {
        g_hash_table_insert(_table, const_cast<char*>("service"), _service.data());
        if (account) {
            g_hash_table_insert(_table, const_cast<char*>("account"), _account.data());
        }
    }
    ~ItemAttributes() { g_hash_table_unref(_table); }
    ItemAttributes(const ItemAttributes&) = delete;
    ItemAttributes& operator=(const ItemAttributes&) = delete;

    GHashTable* table() const { return _table; }

private:
    QByteArray _service;
    QByteArray _account;
    GHashTable* _table;
};

namespace {

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using ServicePtr = std::unique_ptr<SecretService, ObjectUnref>;

// The shared Secret Service proxy; null (and error set) when it cannot be reached.
ServicePtr connectService(SecretServiceFlags flags, std::chrono::milliseconds timeout,
                          QString& error) {
    BoundedCall call(timeout);
    secret_service_get(flags, call.cancellable(), &BoundedCall::ready, &call);
    GAsyncResult* result = call.wait();
    if (!result) {
        error = QStringLiteral("Connecting to the Secret Service: no answer");
        return nullptr;
    }
    GError* raw = nullptr;
    ServicePtr service(secret_service_get_finish(result, &raw));
    const ErrorPtr failure(raw);
    if (!service) {
        error = describe(failure.get(), "Connecting to the Secret Service");
    }
    return service;
}

// The object paths of the matching items, unlocked and locked.
//
// Items are found by path and then read or deleted one by one, rather than through libsecret's
// search, lookup and clear: those load every matching item and, when another program removes
// one in between (several sign-ins of one account at once do exactly that), complete their
// task twice ("g_task_return_boolean: assertion '!task->ever_returned'") and report the
// vanished item as a failure of the whole call. A path that has gone is simply searched again.
struct ItemPaths {
    gchar** unlocked = nullptr;
    gchar** locked = nullptr;
    ItemPaths() = default;
    ItemPaths(ItemPaths&& other) noexcept
        : unlocked(std::exchange(other.unlocked, nullptr))
        , locked(std::exchange(other.locked, nullptr)) {}
    ItemPaths& operator=(ItemPaths&&) = delete;
    ~ItemPaths() {
        g_strfreev(unlocked);
        g_strfreev(locked);
    }
    static int count(gchar** paths) { return paths ? static_cast<int>(g_strv_length(paths)) : 0; }
    int unlockedCount() const { return count(unlocked); }
    int lockedCount() const { return count(locked); }
    int total() const { return unlockedCount() + lockedCount(); }
};

// The matching items; nothing when the search failed. Searching never unlocks anything.
std::optional<ItemPaths> searchItems(SecretService* service, const ItemAttributes& attributes,
                                     std::chrono::milliseconds timeout, QString& error) {
    BoundedCall call(timeout);
    secret_service_search_for_dbus_paths(service, passwordSchema(), attributes.table(),
                                         call.cancellable(), &BoundedCall::ready, &call);
    GAsyncResult* result = call.wait();
    if (!result) {
        error = QStringLiteral("Searching the keyring: the Secret Service did not answer");
        return std::nullopt;
    }
    GError* raw = nullptr;
    ItemPaths paths;
    secret_service_search_for_dbus_paths_finish(service, result, &paths.unlocked, &paths.locked,
                                                &raw);
    const ErrorPtr failure(raw);
    if (failure) {
        error = describe(failure.get(), "Searching the keyring");
        return std::nullopt;
    }
    return paths;
}

std::optional<ItemPaths> searchItems(const ItemAttributes& attributes,
                                     std::chrono::milliseconds timeout, QString& error) {
    const ServicePtr service = connectService(SECRET_SERVICE_NONE, timeout, error);
    if (!service) {
        return std::nullopt;
    }
    return searchItems(service.get(), attributes, timeout, error);
}

// How often a read or delete searches again after the item it found went away meanwhile.
constexpr int vanishedItemAttempts = 3;

struct ServiceAndCollection {
    SecretService* service = nullptr;
    SecretCollection* collection = nullptr;
    ~ServiceAndCollection() {
        if (collection) {
            g_object_unref(collection);
        }
        if (service) {
            g_object_unref(service);
        }
    }
};

// The service and its default collection (collection stays null when there is none).
bool defaultCollection(ServiceAndCollection& out, std::chrono::milliseconds timeout,
                       QString& error) {
    out.service = connectService(SECRET_SERVICE_OPEN_SESSION, timeout, error).release();
    if (!out.service) {
        return false;
    }
    BoundedCall call(timeout);
    secret_collection_for_alias(out.service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE,
                                call.cancellable(), &BoundedCall::ready, &call);
    GAsyncResult* result = call.wait();
    if (!result) {
        error = QStringLiteral("Reading the default keyring: no answer");
        return false;
    }
    GError* raw = nullptr;
    out.collection = secret_collection_for_alias_finish(result, &raw);
    const ErrorPtr failure(raw);
    if (failure) {
        error = describe(failure.get(), "Reading the default keyring");
        return false;
    }
    return true;
}

} // namespace

SecretServiceKeychain::SecretServiceKeychain(std::chrono::milliseconds callTimeout,
                                             std::chrono::milliseconds promptTimeout)
    : _callTimeout(callTimeout)
    , _promptTimeout(promptTimeout) {}

QString SecretServiceKeychain::lastError() const {
    return _lastError;
}

KeychainLookup SecretServiceKeychain::findGenericPassword(const QString& service,
                                                          const QString& account) {
    _lastError.clear();
    const ItemAttributes attributes(service, account);
    const ServicePtr secrets =
        connectService(SECRET_SERVICE_OPEN_SESSION, _callTimeout, _lastError);
    if (!secrets) {
        return {KeychainStatus::failure, {}};
    }
    bool unlockTried = false;
    for (int attempt = 0; attempt < vanishedItemAttempts; ++attempt) {
        const auto paths = searchItems(secrets.get(), attributes, _callTimeout, _lastError);
        if (!paths) {
            return {KeychainStatus::failure, {}};
        }
        if (paths->unlockedCount() == 0) {
            if (paths->lockedCount() == 0) {
                return {KeychainStatus::itemNotFound, {}};
            }
            // Unlocking shows a prompt, so it is only asked for while prompts are allowed; an
            // item that exists but cannot be read is a failure, not a missing item.
            if (!interactionAllowed || unlockTried) {
                _lastError = QStringLiteral("Reading the password: the item is locked");
                return {KeychainStatus::failure, {}};
            }
            unlockTried = true;
            const gchar* lockedItem[] = {paths->locked[0], nullptr};
            BoundedCall call(_promptTimeout);
            secret_service_unlock_dbus_paths(secrets.get(), lockedItem, call.cancellable(),
                                             &BoundedCall::ready, &call);
            if (GAsyncResult* result = call.wait()) {
                secret_service_unlock_dbus_paths_finish(secrets.get(), result, nullptr, nullptr);
            }
            continue;
        }
        BoundedCall call(_callTimeout);
        secret_service_get_secret_for_dbus_path(secrets.get(), paths->unlocked[0],
                                                call.cancellable(), &BoundedCall::ready, &call);
        GAsyncResult* result = call.wait();
        if (!result) {
            _lastError = QStringLiteral("Reading the password: the Secret Service did not answer");
            return {KeychainStatus::failure, {}};
        }
        GError* raw = nullptr;
        SecretValue* value =
            secret_service_get_secret_for_dbus_path_finish(secrets.get(), result, &raw);
        const ErrorPtr failure(raw);
        if (value) {
            gsize length = 0;
            const gchar* bytes = secret_value_get(value, &length);
            KeychainLookup found{KeychainStatus::success,
                                 QByteArray(bytes, static_cast<qsizetype>(length))};
            secret_value_unref(value);
            _lastError.clear();
            return found;
        }
        // The item may have been removed since the search (or locked): the next search tells.
        _lastError = describe(failure.get(), "Reading the password");
    }
    return {KeychainStatus::failure, {}};
}

KeychainStatus SecretServiceKeychain::addGenericPassword(const QString& service,
                                                         const QString& account,
                                                         const QByteArray& password) {
    _lastError.clear();
    const ItemAttributes attributes(service, account);
    const auto existing = searchItems(attributes, _callTimeout, _lastError);
    if (!existing) {
        return KeychainStatus::failure;
    }
    if (existing->total() > 0) {
        return KeychainStatus::duplicateItem;
    }
    // Storing into a locked collection would pop up an unlock prompt.
    if (!interactionAllowed && defaultKeychainLocked() == true) {
        _lastError = QStringLiteral("Saving the password: the keyring is locked");
        return KeychainStatus::failure;
    }
    const QByteArray label =
        QStringLiteral("Dorvelle: Dexcom Share password for %1").arg(account).toUtf8();
    SecretValue* value =
        secret_value_new(password.constData(), static_cast<gssize>(password.size()), "text/plain");
    BoundedCall call(_callTimeout);
    secret_password_storev_binary(passwordSchema(), attributes.table(), SECRET_COLLECTION_DEFAULT,
                                  label.constData(), value, call.cancellable(), &BoundedCall::ready,
                                  &call);
    secret_value_unref(value);
    GAsyncResult* result = call.wait();
    if (!result) {
        _lastError = QStringLiteral("Saving the password: the Secret Service did not answer");
        return KeychainStatus::failure;
    }
    GError* raw = nullptr;
    const bool stored = secret_password_store_finish(result, &raw);
    const ErrorPtr failure(raw);
    if (!stored || failure) {
        _lastError = describe(failure.get(), "Saving the password");
        return KeychainStatus::failure;
    }
    return KeychainStatus::success;
}

KeychainStatus SecretServiceKeychain::deleteGenericPassword(const QString& service,
                                                            const QString& account) {
    return deleteMatching(ItemAttributes(service, account));
}

KeychainStatus SecretServiceKeychain::deleteGenericPasswords(const QString& service) {
    return deleteMatching(ItemAttributes(service, std::nullopt));
}

KeychainStatus SecretServiceKeychain::deleteMatching(const ItemAttributes& attributes) {
    _lastError.clear();
    const ServicePtr secrets = connectService(SECRET_SERVICE_NONE, _callTimeout, _lastError);
    if (!secrets) {
        return KeychainStatus::failure;
    }
    bool removed = false;
    for (int attempt = 0; attempt < vanishedItemAttempts; ++attempt) {
        const auto paths = searchItems(secrets.get(), attributes, _callTimeout, _lastError);
        if (!paths) {
            return KeychainStatus::failure;
        }
        if (paths->unlockedCount() == 0) {
            if (paths->lockedCount() > 0) {
                _lastError = QStringLiteral("Deleting the password: the item is locked");
                return KeychainStatus::failure;
            }
            _lastError.clear();
            return removed ? KeychainStatus::success : KeychainStatus::itemNotFound;
        }
        for (gchar** path = paths->unlocked; *path; ++path) {
            BoundedCall call(_callTimeout);
            secret_service_delete_item_dbus_path(secrets.get(), *path, call.cancellable(),
                                                 &BoundedCall::ready, &call);
            GAsyncResult* result = call.wait();
            if (!result) {
                _lastError =
                    QStringLiteral("Deleting the password: the Secret Service did not answer");
                return KeychainStatus::failure;
            }
            GError* raw = nullptr;
            if (secret_service_delete_item_dbus_path_finish(secrets.get(), result, &raw)) {
                removed = true;
            }
            // A failure here is most often an item someone else removed first: the next
            // search leaves it out, and an item that really resists stays and fails below.
            const ErrorPtr failure(raw);
            if (failure) {
                _lastError = describe(failure.get(), "Deleting the password");
            }
        }
    }
    if (_lastError.isEmpty()) {
        _lastError = QStringLiteral("Deleting the password: the item keeps coming back");
    }
    return KeychainStatus::failure;
}

std::optional<bool> SecretServiceKeychain::defaultKeychainLocked() {
    _lastError.clear();
    ServiceAndCollection found;
    if (!defaultCollection(found, _callTimeout, _lastError) || !found.collection) {
        return std::nullopt;
    }
    return secret_collection_get_locked(found.collection) != FALSE;
}

KeychainStatus SecretServiceKeychain::unlockDefaultKeychain() {
    _lastError.clear();
    if (!interactionAllowed) {
        _lastError = QStringLiteral("Unlocking the keyring needs a prompt, which is switched off");
        return KeychainStatus::failure;
    }
    ServiceAndCollection found;
    if (!defaultCollection(found, _callTimeout, _lastError)) {
        return KeychainStatus::failure;
    }
    if (!found.collection) {
        _lastError = QStringLiteral("There is no default keyring");
        return KeychainStatus::failure;
    }
    GList objects{};
    objects.data = found.collection;
    BoundedCall call(_promptTimeout);
    secret_service_unlock(found.service, &objects, call.cancellable(), &BoundedCall::ready, &call);
    GAsyncResult* result = call.wait();
    if (!result) {
        _lastError = QStringLiteral("Unlocking the keyring: no answer");
        return KeychainStatus::failure;
    }
    GError* raw = nullptr;
    secret_service_unlock_finish(found.service, result, nullptr, &raw);
    const ErrorPtr failure(raw);
    if (failure) {
        _lastError = describe(failure.get(), "Unlocking the keyring");
        return KeychainStatus::failure;
    }
    return KeychainStatus::success;
}

} // namespace dorvelle
