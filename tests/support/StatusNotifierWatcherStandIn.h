#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>

namespace dorvelle {

// A tray host's watcher for tests: owns org.kde.StatusNotifierWatcher on its own bus connection
// and records every item that registers. Destroying it releases the name, as a host that quits.
class StatusNotifierWatcherStandIn : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    struct Registration {
        QString service; // as given
        QString sender;  // unique name of the caller
    };

    // Connects to the session bus under a connection name of its own; qFatal when the name
    // cannot be owned.
    explicit StatusNotifierWatcherStandIn(const QString& connectionName, QObject* parent = nullptr);
    ~StatusNotifierWatcherStandIn() override;

    const QList<Registration>& registrations() const { return _registrations; }
    QStringList registeredItems() const;
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString& service);
    void RegisterStatusNotifierHost(const QString&) {}

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierItemUnregistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    QString _connectionName;
    QDBusConnection _connection;
    QList<Registration> _registrations;
};

} // namespace dorvelle
