#include "DemoAccount.h"

#include "AlertConfig.h"
#include "CommandRegistry.h"
#include "Preferences.h"
#include "ShareSimulator.h"

#include <QCoreApplication>
#include <QCoroTask>

namespace dorvelle::app {
namespace {

// A new reading arrives every five seconds at this speed; the poll interval matches it.
constexpr double demoSpeed = 60;
constexpr qint64 demoPollSeconds = 5;

QCoro::Task<void> signInTask(GlucoseController& controller) {
    const auto error = co_await controller.signIn(QStringLiteral("demo"), QStringLiteral("demo"),
                                                  DexcomRegion::us);
    if (error) {
        printErr(QStringLiteral("dorvelle: the demo account did not sign in: ") +
                 error->userMessage());
        QCoreApplication::exit(exitFailure);
    }
}

} // namespace

DemoAccount::DemoAccount() = default;
DemoAccount::~DemoAccount() = default;

bool DemoAccount::start() {
    ShareSimulator::Options options;
    options.speed = demoSpeed;
    // Nothing reads the demo's request log, and over hours of polling it would grow by megabytes.
    options.maxLoggedRequests = 0;
    // Only this process talks to it, a connection per exchange (the poll, a refresh, a sign-in
    // from the settings window), so a few threads answer everything; more connections would wait
    // in the server's queue, not fail.
    options.workerThreads = 4;
    _simulator = std::make_unique<ShareSimulator>(options);
    if (!_simulator->start()) {
        printErr(QStringLiteral("dorvelle: the demo server did not start: ") +
                 _simulator->errorString());
        return false;
    }
    // Every region's requests go to the simulator, and only there.
    qputenv("DORVELLE_SHARE_URL", _simulator->baseUrl().toString().toUtf8());
    printErr(QStringLiteral("Demo: simulated Share service at %1 (account demo / demo).")
                 .arg(_simulator->rootUrl().toString()));
    return true;
}

Profile DemoAccount::profile() {
    Profile profile = Profile::throwAway();
    Preferences::pollIntervalSeconds.write(*profile.preferences, demoPollSeconds);
    // The demo shows the alerts too, with the zones alerts start with (urgent low and high).
    AlertConfig alerts;
    alerts.enabled = true;
    alerts.save(*profile.preferences);
    return profile;
}

void DemoAccount::signIn(GlucoseController& controller) {
    signInTask(controller);
}

} // namespace dorvelle::app
