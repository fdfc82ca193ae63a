/*
 * KeyringSecret mirrors the Secret Service's (oayays) secret structure, and its streaming
 * operators marshal it field by field so QtDBus can send it once the constructor registers the
 * type. KeyringControl looks the default collection up by its alias on every call. lock sends the
 * standard Lock call; unlock first opens a plain session and then hands the stored password to the
 * daemon's internal unlock method, inside a secret bound to that session. Both return true only
 * when the bus answers with a method return.
 */
#pragma once

// Locks and unlocks the default keyring of the test's gnome-keyring-daemon (tests/support/
// with-keyring) without a prompt, the way a login manager unlocks it with the login password,
// over the session bus.

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QList>
#include <QString>

namespace dorvelle::testing {

// A Secret Service secret: (session, parameters, value, content type).
struct KeyringSecret {
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

// The field order must match the (oayays) signature: session path, parameter bytes, value bytes,
// content type.
inline QDBusArgument& operator<<(QDBusArgument& argument, const KeyringSecret& secret) {
    argument.beginStructure();
    argument << secret.session << secret.parameters << secret.value << secret.contentType;
    argument.endStructure();
    return argument;
}

inline const QDBusArgument& operator>>(const QDBusArgument& argument, KeyringSecret& secret) {
    argument.beginStructure();
    argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    argument.endStructure();
    return argument;
}

} // namespace dorvelle::testing

// Lets QVariant::fromValue carry a KeyringSecret into the internal unlock call.
Q_DECLARE_METATYPE(dorvelle::testing::KeyringSecret)

namespace dorvelle::testing {

class KeyringControl {
public:
    // with-keyring creates the keyring from the line it feeds the daemon: its password is that
    // line, line feed included.
    explicit KeyringControl(QByteArray password = "\n")
        : _password(std::move(password)) {
        // Registers the streaming operators with QtDBus; without this the secret argument could
        // not be marshalled.
        qDBusRegisterMetaType<KeyringSecret>();
    }

    QDBusObjectPath defaultCollection() const {
        QDBusInterface service(secrets, path, QStringLiteral("org.freedesktop.Secret.Service"));
        const QDBusReply<QDBusObjectPath> alias =
            service.call(QStringLiteral("ReadAlias"), QStringLiteral("default"));
        // An invalid reply (no daemon, no alias) gives an empty object path rather than an error.
        return alias.isValid() ? alias.value() : QDBusObjectPath();
    }

    bool lock() const {
        QDBusInterface service(secrets, path, QStringLiteral("org.freedesktop.Secret.Service"));
        const QDBusMessage reply =
            service.call(QStringLiteral("Lock"),
                         QVariant::fromValue(QList<QDBusObjectPath>{defaultCollection()}));
        return reply.type() == QDBusMessage::ReplyMessage;
    }

    bool unlock() const {
        QDBusInterface service(secrets, path, QStringLiteral("org.freedesktop.Secret.Service"));
        // A "plain" session means no transport encryption: the password travels as is, and the
        // session needs no input, hence the empty string variant. The reply is (output, session
        // path), which is why exactly two arguments are required and the path is taken from the
        // second one.
        const QDBusMessage session =
            service.call(QStringLiteral("OpenSession"), QStringLiteral("plain"),
                         QVariant::fromValue(QDBusVariant(QString())));
        if (session.type() != QDBusMessage::ReplyMessage || session.arguments().size() != 2) {
            return false;
        }
        // Parameters stay empty because a plain session has nothing to negotiate.
        const KeyringSecret secret{session.arguments().at(1).value<QDBusObjectPath>(),
                                   {},
                                   _password,
                                   QStringLiteral("text/plain")};
        QDBusInterface internal(
            secrets, path,
            QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"));
        // Unlocks the collection without a prompt, given the master password in the secret.
        const QDBusMessage reply =
            internal.call(QStringLiteral("UnlockWithMasterPassword"),
                          QVariant::fromValue(defaultCollection()), QVariant::fromValue(secret));
        return reply.type() == QDBusMessage::ReplyMessage;
    }

private:
    static inline const QString secrets = QStringLiteral("org.freedesktop.secrets");
    static inline const QString path = QStringLiteral("/org/freedesktop/secrets");
    QByteArray _password;
};

} // namespace dorvelle::testing
