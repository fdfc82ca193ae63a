// dorvelle --headless: the tray readout as lines on stdout, for status bars and scripts.
// dorvelle --demo: the tray application (or, without a display, the same lines) against a
// built-in simulated account, with nothing stored.
#include "CommandGuards.h"
#include "CommandRegistry.h"
#include "ControllerSession.h"
#include "KeyringRecovery.h"

#include "DemoAccount.h"
#include "TrayCommand.h"

#include <QCoreApplication>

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
    quitWhenOutputCloses();
    const Profile profile = Profile::user();
    const auto controller = makeController(profile, WakeNotices::listen);
    retryUnreadableKeyring(*controller, &app);
    HeadlessPrinter printer(*controller, format);
    AlertDeliveryNotice notice(*controller);
    exitProcess(app.exec());
}

int runDemo(Invocation& call) {
    QStringList args = call.args;
    HeadlessFormat format = HeadlessFormat::plain;
    const qsizetype given = args.size();
    if (!takeFormatOption(args, format) || !args.isEmpty()) {
        return usageError(call.name + QLatin1Char(' ') + formatSynopsis);
    }
    const bool formatGiven = given > 0;
    // On a desktop the demo is the tray application; asking for a format asks for the lines.
    if (!formatGiven && displayAvailable()) {
        return runTray(call, TrayAccount::demo);
    }
    QCoreApplication app(call.argc, call.argv);
    quitOnTerminationSignals();

    DemoAccount demo;
    if (!demo.start()) {
        return exitFailure;
    }
    const Profile profile = DemoAccount::profile();
    const auto controller = makeController(profile, WakeNotices::listen);
    HeadlessPrinter printer(*controller, format);
    AlertDeliveryNotice notice(*controller);
    DemoAccount::signIn(*controller);
    exitProcess(app.exec());
}

const RegisterCommand headless{{QStringLiteral("--headless"), formatSynopsis,
                                QStringLiteral("Show the latest reading as lines on standard "
                                               "output instead of in the tray."),
                                runHeadless}};
const RegisterCommand demo{
    {QStringLiteral("--demo"), formatSynopsis,
     QStringLiteral("Run against a built-in simulated account (demo / demo), "
                    "in the tray on a desktop, otherwise (or with "
                    "--format) as lines; stores nothing."),
     runDemo}};

} // namespace
} // namespace dorvelle::app
