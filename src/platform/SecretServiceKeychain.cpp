#include "SecretServiceKeychain.h"

#include <libsecret/secret.h>

#include <QStringList>

#include <memory>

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

// The attributes of one item. Keeps the UTF-8 bytes alive for the table's lifetime.
class Attributes {
public:
    Attributes(const QString& service, const QString& account)
        : _service(service.toUtf8())
        , _account(account.toUtf8())
        , _table(g_hash_table_new(g_str_hash, g_str_equal)) {
        g_hash_table_insert(_table, const_cast<char*>("service"), _service.data());
        g_hash_table_insert(_table, const_cast<char*>("account"), _account.data());
    }
    ~Attributes() { g_hash_table_unref(_table); }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;

    GHashTable* table() const { return _table; }

private:
    QByteArray _service;
    QByteArray _account;
    GHashTable* _table;
};

struct ItemCount {
    int unlocked = 0;
    int locked = 0;
    int total() const { return unlocked + locked; }
};

// How many items match, locked and unlocked; nothing when the search failed. Searching never
// unlocks anything.
std::optional<ItemCount> countItems(const Attributes& attributes, std::chrono::milliseconds timeout,
                                    QString& error) {
    BoundedCall call(timeout);
    secret_password_searchv(passwordSchema(), attributes.table(), SECRET_SEARCH_ALL,
                            call.cancellable(), &BoundedCall::ready, &call);
    GAsyncResult* result = call.wait();
    if (!result) {
        error = QStringLiteral("Searching the keyring: the Secret Service did not answer");
        return std::nullopt;
    }
    GError* raw = nullptr;
    GList* items = secret_password_search_finish(result, &raw);
    const ErrorPtr failure(raw);
    if (failure) {
        error = describe(failure.get(), "Searching the keyring");
        return std::nullopt;
    }
    ItemCount count;
    for (const GList* item = items; item; item = item->next) {
        if (SECRET_IS_ITEM(item->data) && secret_item_get_locked(SECRET_ITEM(item->data))) {
            ++count.locked;
        } else {
            ++count.unlocked;
        }
    }
    g_list_free_full(items, g_object_unref);
    return count;
}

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
    {
        BoundedCall call(timeout);
        secret_service_get(SECRET_SERVICE_OPEN_SESSION, call.cancellable(), &BoundedCall::ready,
                           &call);
        GAsyncResult* result = call.wait();
        if (!result) {
            error = QStringLiteral("Connecting to the Secret Service: no answer");
            return false;
        }
        GError* raw = nullptr;
        out.service = secret_service_get_finish(result, &raw);
        const ErrorPtr failure(raw);
        if (!out.service) {
            error = describe(failure.get(), "Connecting to the Secret Service");
            return false;
        }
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
    const Attributes attributes(service, account);
    // A lookup that meets only locked items asks the keyring to unlock them, which shows a
    // prompt; while prompts are off such an item is reported as unreadable instead.
    if (!interactionAllowed) {
        const auto count = countItems(attributes, _callTimeout, _lastError);
        if (!count) {
            return {KeychainStatus::failure, {}};
        }
        if (count->unlocked == 0) {
            if (count->locked > 0) {
                _lastError = QStringLiteral("Reading the password: the item is locked");
                return {KeychainStatus::failure, {}};
            }
            return {KeychainStatus::itemNotFound, {}};
        }
    }
    BoundedCall call(_callTimeout);
    secret_password_lookupv(passwordSchema(), attributes.table(), call.cancellable(),
                            &BoundedCall::ready, &call);
    GAsyncResult* result = call.wait();
    if (!result) {
        _lastError = QStringLiteral("Reading the password: the Secret Service did not answer");
        return {KeychainStatus::failure, {}};
    }
    GError* raw = nullptr;
    SecretValue* value = secret_password_lookup_binary_finish(result, &raw);
    const ErrorPtr failure(raw);
    if (failure) {
        _lastError = describe(failure.get(), "Reading the password");
        return {KeychainStatus::failure, {}};
    }
    if (value) {
        gsize length = 0;
        const gchar* bytes = secret_value_get(value, &length);
        KeychainLookup found{KeychainStatus::success,
                             QByteArray(bytes, static_cast<qsizetype>(length))};
        secret_value_unref(value);
        return found;
    }
    // A lookup skips items it cannot read (locked) without saying so; an item that exists
    // but was not returned is a failure, not a missing item.
    const auto count = countItems(attributes, _callTimeout, _lastError);
    if (!count) {
        return {KeychainStatus::failure, {}};
    }
    if (count->total() > 0) {
        _lastError = QStringLiteral("Reading the password: the item is locked");
        return {KeychainStatus::failure, {}};
    }
    return {KeychainStatus::itemNotFound, {}};
}

KeychainStatus SecretServiceKeychain::addGenericPassword(const QString& service,
                                                         const QString& account,
                                                         const QByteArray& password) {
    _lastError.clear();
    const Attributes attributes(service, account);
    const auto count = countItems(attributes, _callTimeout, _lastError);
    if (!count) {
        return KeychainStatus::failure;
    }
    if (count->total() > 0) {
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
    _lastError.clear();
    const Attributes attributes(service, account);
    BoundedCall call(_callTimeout);
    secret_password_clearv(passwordSchema(), attributes.table(), call.cancellable(),
                           &BoundedCall::ready, &call);
    GAsyncResult* result = call.wait();
    if (!result) {
        _lastError = QStringLiteral("Deleting the password: the Secret Service did not answer");
        return KeychainStatus::failure;
    }
    GError* raw = nullptr;
    const bool removed = secret_password_clear_finish(result, &raw);
    const ErrorPtr failure(raw);
    if (failure) {
        _lastError = describe(failure.get(), "Deleting the password");
        return KeychainStatus::failure;
    }
    return removed ? KeychainStatus::success : KeychainStatus::itemNotFound;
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
