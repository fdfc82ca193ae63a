#pragma once

#include "CancelToken.h"
#include "Sleeper.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <array>
#include <chrono>
#include <memory>
#include <optional>

namespace dorvelle {

class GlucoseController;

// Keeps trying a controller's stored credentials while it is signed out only because the
// keychain could not give the password: at login a status bar often starts before the keyring
// answers, and without this it would show the signed-out line for its whole run. It tries at
// once when told that the keychain service appeared, and otherwise after waits that grow to
// five minutes; it stops for good once the controller has a client or was signed in or out.
class StoredCredentialsRetry : public QObject {
    Q_OBJECT
public:
    static constexpr std::array<std::chrono::seconds, 6> waits{
        std::chrono::seconds(5),  std::chrono::seconds(15),  std::chrono::seconds(30),
        std::chrono::seconds(60), std::chrono::seconds(120), std::chrono::seconds(300)};

    StoredCredentialsRetry(GlucoseController& controller, std::shared_ptr<Sleeper> sleeper,
                           QObject* parent = nullptr);
    ~StoredCredentialsRetry() override;

    // The keychain service has just appeared (or come back): try now.
    void keychainServiceAppeared();

private:
    QCoro::Task<void> retryLoop(CancelToken stop);

    QPointer<GlucoseController> _controller;
    std::shared_ptr<Sleeper> _sleeper;
    CancelSource _stop;
    // Cuts the current wait short.
    std::optional<CancelSource> _wakeUp;
};

} // namespace dorvelle
