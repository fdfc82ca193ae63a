#include "LogindWakeSource.h"

#include <QString>

namespace dorvelle {

LogindWakeSource::LogindWakeSource(QObject* parent)
    : LogindWakeSource(QDBusConnection::systemBus(), parent) {}

LogindWakeSource::LogindWakeSource(const QDBusConnection& bus, QObject* parent)
    : WakeSource(parent) {
    if (!bus.isConnected()) {
        return;
    }
    QDBusConnection connection = bus;
    // Any sender: logind owns the name on a real system; a test bus has no such name.
    _listening =
        connection.connect(QString(), QStringLiteral("/org/freedesktop/login1"),
                           QStringLiteral("org.freedesktop.login1.Manager"),
                           QStringLiteral("PrepareForSleep"), this, SLOT(onPrepareForSleep(bool)));
}

void LogindWakeSource::onPrepareForSleep(bool goingToSleep) {
    if (!goingToSleep) {
        Q_EMIT woke();
    }
}

} // namespace dorvelle
