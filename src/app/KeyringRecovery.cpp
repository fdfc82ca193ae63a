/*
 * Arms a password retry only when the controller could not read its stored credentials: a back-off
 * retry object and a session-bus watcher that nudges it, both children of parent.
 */
#include "KeyringRecovery.h"

#include "BootTimeSleeper.h"
#include "GlucoseController.h"
#include "StoredCredentialsRetry.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>

namespace dorvelle::app {

void retryUnreadableKeyring(GlucoseController& controller, QObject* parent) {
    if (!controller.storedCredentialsUnreadable()) {
        return;
    }
    auto* retry =
        new StoredCredentialsRetry(controller, std::make_shared<BootTimeSleeper>(), parent);
    // Registration only: the retry is nudged when the secrets service gains an owner, not when it
    // goes away.
    auto* watcher = new QDBusServiceWatcher(QStringLiteral("org.freedesktop.secrets"),
                                            QDBusConnection::sessionBus(),
                                            QDBusServiceWatcher::WatchForRegistration, parent);
    QObject::connect(watcher, &QDBusServiceWatcher::serviceRegistered, retry,
                     &StoredCredentialsRetry::keychainServiceAppeared);
}

} // namespace dorvelle::app
