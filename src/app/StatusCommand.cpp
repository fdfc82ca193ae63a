// dorvelle status: fetch once and print what the tray tooltip would say.
#include "CommandGuards.h"
#include "CommandRegistry.h"
#include "ControllerSession.h"

#include <QCoreApplication>

namespace dorvelle::app {
namespace {

// Extra arguments and an unusable share URL both return exitUsage before any application object or
// network request exists.
int runStatus(Invocation& call) {
    if (!call.args.isEmpty()) {
        printErr(QStringLiteral("Usage: dorvelle status"));
        return exitUsage;
    }
    if (refuseUnusableShareUrl(QStringLiteral("status"))) {
        return exitUsage;
    }
    // A core application is enough, since nothing is drawn; only the event loop is needed for the
    // asynchronous refresh.
    QCoreApplication app(call.argc, call.argv);
    const Profile profile = Profile::user();
    const auto controller =
        makeController(profile, WakeNotices::ignore, nullptr, AlertDelivery::none);
    // Without stored credentials the controller has no client and never polls, so the tooltip is
    // printed at once with exit 1.
    if (!controller->hasClient()) {
        printOut(controller->statusToolTip());
        return exitFailure;
    }
    // The poll loop has started the first refresh; report when it is done.
    QObject::connect(
        controller.get(), &GlucoseController::refreshFinished, &app,
        [&controller] {
            printOut(controller->statusToolTip());
            QCoreApplication::exit(controller->state().kind() == GlucoseDisplayState::Kind::loaded
                                       ? exitSuccess
                                       : exitFailure);
        },
        Qt::SingleShotConnection);
    exitProcess(app.exec());
}

const RegisterCommand status{{QStringLiteral("status"), QString(),
                              QStringLiteral("Fetch the latest reading once and print the tray "
                                             "tooltip (exit 1 when no reading came)."),
                              runStatus}};

} // namespace
} // namespace dorvelle::app
