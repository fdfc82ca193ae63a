#pragma once

#include "ControllerSession.h"

#include <memory>

namespace dorvelle {
class ShareSimulator;
}

namespace dorvelle::app {

// The demo: a simulated Share service in this process, running a minute of sensor time every
// second, and a throw-away profile that polls it every five seconds with alerts on.
class DemoAccount {
public:
    DemoAccount();
    ~DemoAccount();

    // Starts the simulator and points every region at it (DORVELLE_SHARE_URL); says where on
    // stderr. False, with the reason printed, when it cannot start.
    bool start();

    // A fresh in-memory profile set up for the demo; nothing outlives the process.
    static Profile profile();

    // Signs the controller in to the demo account; a failure is printed and ends the event loop
    // with exit code 1.
    static void signIn(GlucoseController& controller);

private:
    std::unique_ptr<ShareSimulator> _simulator;
};

} // namespace dorvelle::app
