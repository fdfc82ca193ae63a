#pragma once

// D-Bus calls from a test to an object that lives on the test's own thread: a blocking call
// would never be answered, so the call is waited for on the event loop.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QVariantList>

namespace dorvelle::testing {

inline QDBusMessage callOnLoop(const QDBusConnection& from, const QString& service,
                               const QString& path, const QString& interface, const QString& method,
                               const QVariantList& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    QDBusPendingCall pending = from.asyncCall(message, 5000);
    QDBusPendingCallWatcher watcher(pending);
    QSignalSpy finished(&watcher, &QDBusPendingCallWatcher::finished);
    if (!pending.isFinished()) {
        finished.wait(6000);
    }
    QCoreApplication::processEvents();
    return pending.reply();
}

// org.freedesktop.DBus.Properties.Get, the value unwrapped; invalid (with a warning) on an error.
inline QVariant propertyOnLoop(const QDBusConnection& from, const QString& service,
                               const QString& path, const QString& interface, const QString& name) {
    const QDBusMessage reply =
        callOnLoop(from, service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                   QStringLiteral("Get"), {interface, name});
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qWarning() << "Get" << name << reply.errorMessage();
        return {};
    }
    return reply.arguments().value(0).value<QDBusVariant>().variant();
}

} // namespace dorvelle::testing
