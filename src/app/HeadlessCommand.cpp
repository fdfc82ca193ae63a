// dorvelle --headless: the tray readout as lines on stdout, for status bars and scripts.
// dorvelle --demo: the same against a built-in simulated account, with nothing stored.
#include "CommandGuards.h"
#include "CommandRegistry.h"
#include "ControllerSession.h"

#include "AlertConfig.h"
#include "Preferences.h"
#include "ShareSimulator.h"

#include <QCoreApplication>
#include <QCoroTask>

namespace dorvelle::app {
namespace {

int usageError(const QString& synopsis) {
    printErr(QStringLiteral("Usage: dorvelle %1").arg(synopsis));
    return exitUsage;
}

const QString formatSynopsis = QStringLiteral("[--format plain|json]");

int runHeadless(Invocation& call) {
    QStringList args = call.args;
    HeadlessFormat format = HeadlessFormat::plain;
    if (!takeFormatOption(args, format) || !args.isEmpty()) {
        return usageError(call.name + QLatin1Char(' ') + formatSynopsis);
    }
    if (refuseUnusableShareUrl(call.name)) {
        return exitUsage;
    }
    QCoreApplication app(call.argc, call.argv);
    quitOnTerminationSignals();
    const Profile profile = Profile::user();
    const auto controller = makeController(profile, WakeNotices::listen);
    HeadlessPrinter printer(*controller, format);
    AlertDeliveryNotice notice(*controller);
    exitProcess(app.exec());
}

// The demo's account is on a simulator that runs a minute of sensor time every second, so a
// new reading arrives every five seconds; the poll interval matches it.
constexpr double demoSpeed = 60;
constexpr qint64 demoPollSeconds = 5;

QCoro::Task<void> signInToDemo(GlucoseController& controller) {
    const auto error = co_await controller.signIn(QStringLiteral("demo"), QStringLiteral("demo"),
                                                  DexcomRegion::us);
    if (error) {
        printErr(QStringLiteral("dorvelle: the demo account did not sign in: ") +
                 error->userMessage());
        QCoreApplication::exit(exitFailure);
    }
}

int runDemo(Invocation& call) {
    QStringList args = call.args;
    HeadlessFormat format = HeadlessFormat::plain;
    if (!takeFormatOption(args, format) || !args.isEmpty()) {
        return usageError(call.name + QLatin1Char(' ') + formatSynopsis);
    }
    QCoreApplication app(call.argc, call.argv);
    quitOnTerminationSignals();

    ShareSimulator::Options options;
    options.speed = demoSpeed;
    ShareSimulator simulator(options);
    if (!simulator.start()) {
        printErr(QStringLiteral("dorvelle: the demo server did not start: ") +
                 simulator.errorString());
        return exitFailure;
    }
    // Every region's requests go to the simulator, and only there.
    qputenv("DORVELLE_SHARE_URL", simulator.baseUrl().toString().toUtf8());
    printErr(QStringLiteral("Demo: simulated Share service at %1 (account demo / demo).")
                 .arg(simulator.rootUrl().toString()));

    const Profile profile = Profile::throwAway();
    Preferences::pollIntervalSeconds.write(*profile.preferences, demoPollSeconds);
    // The demo shows the alerts too, with the zones alerts start with (urgent low and high).
    AlertConfig alerts;
    alerts.enabled = true;
    alerts.save(*profile.preferences);
    const auto controller = makeController(profile, WakeNotices::listen);
    HeadlessPrinter printer(*controller, format);
    AlertDeliveryNotice notice(*controller);
    signInToDemo(*controller);
    exitProcess(app.exec());
}

const RegisterCommand headless{{QStringLiteral("--headless"), formatSynopsis,
                                QStringLiteral("Show the latest reading as lines on standard "
                                               "output instead of in the tray."),
                                runHeadless}};
const RegisterCommand demo{{QStringLiteral("--demo"), formatSynopsis,
                            QStringLiteral("Run headless against a built-in simulated account "
                                           "(demo / demo); stores nothing."),
                            runDemo}};

} // namespace
} // namespace dorvelle::app
