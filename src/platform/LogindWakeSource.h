#pragma once

#include "WakeSource.h"

#include <QDBusConnection>

namespace dorvelle {

// Emits woke() when logind reports the end of a suspend (PrepareForSleep(false) on the system
// bus). Without a reachable system bus (containers, some CI machines) it simply never fires.
class LogindWakeSource final : public WakeSource {
    Q_OBJECT
public:
    explicit LogindWakeSource(QObject* parent = nullptr);
    // For tests: listen on another bus.
    LogindWakeSource(const QDBusConnection& bus, QObject* parent = nullptr);

    bool isListening() const { return _listening; }

private Q_SLOTS:
    void onPrepareForSleep(bool goingToSleep);

private:
    bool _listening = false;
};

} // namespace dorvelle
