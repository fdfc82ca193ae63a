#pragma once

#include <QObject>

namespace dorvelle {
class GlucoseController;
}

namespace dorvelle::app {

// For commands that run until stopped: while the controller is signed out only because the
// keyring could not give the password, tries again when org.freedesktop.secrets gets an owner
// on the session bus and on a slow back-off, and starts polling once the password loads.
// Everything it makes is a child of parent.
void retryUnreadableKeyring(GlucoseController& controller, QObject* parent);

} // namespace dorvelle::app
