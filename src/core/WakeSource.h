#pragma once

#include <QObject>

namespace dorvelle {

// Tells when the computer has woken from sleep. This base never fires: it serves where the
// system offers no such notice, and in tests, which emit woke() themselves.
class WakeSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void woke();
};

} // namespace dorvelle
