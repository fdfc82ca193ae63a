/*
 * Stands in for a tray host's watcher. The constructor opens a private session-bus connection,
 * exports this object's slots, signals and properties, and claims the watcher name; the destructor
 * releases them and closes that connection. Each RegisterStatusNotifierItem call is recorded with
 * its caller and announced through StatusNotifierItemRegistered.
 */
#include "StatusNotifierWatcherStandIn.h"

#include <QDBusMessage>

namespace dorvelle {
namespace {
const QString serviceName = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString objectPath = QStringLiteral("/StatusNotifierWatcher");
} // namespace

StatusNotifierWatcherStandIn::StatusNotifierWatcherStandIn(const QString& connectionName,
                                                           QObject* parent)
    : QObject(parent)
    , _connectionName(connectionName)
    , _connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName)) {
    // Any failure, of either the export or the name claim, aborts the whole process rather than
    // leaving a half-registered watcher.
    if (!_connection.registerObject(objectPath, this,
                                    QDBusConnection::ExportAllSlots |
                                        QDBusConnection::ExportAllSignals |
                                        QDBusConnection::ExportAllProperties) ||
        !_connection.registerService(serviceName)) {
        qFatal("watcher stand-in: %s", qPrintable(_connection.lastError().message()));
    }
}

StatusNotifierWatcherStandIn::~StatusNotifierWatcherStandIn() {
    _connection.unregisterService(serviceName);
    _connection.unregisterObject(objectPath);
    QDBusConnection::disconnectFromBus(_connectionName);
}

QStringList StatusNotifierWatcherStandIn::registeredItems() const {
    QStringList items;
    for (const Registration& registration : _registrations) {
        items.append(registration.service);
    }
    return items;
}

void StatusNotifierWatcherStandIn::RegisterStatusNotifierItem(const QString& service) {
    // message() is valid here because the slot runs as a bus call; its service() is the caller's
    // unique name, kept next to the service string as given.
    _registrations.append({service, message().service()});
    Q_EMIT StatusNotifierItemRegistered(service);
}

} // namespace dorvelle
