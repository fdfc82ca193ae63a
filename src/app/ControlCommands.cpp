// dorvelle refresh | snooze MINUTES | snooze --end | settings: ask the running tray copy, over
// the session bus, to do something. Nothing is done in this process (except that settings opens
// the window itself when no copy runs), so a missing copy is an error, never a silent success.
#include "ControlCommands.h"

#include "BusControl.h"
#include "ControllerSession.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>

#include <memory>
#include <optional>

namespace dorvelle::app {
namespace {

SettingsWindowFallback& settingsFallback() {
    static SettingsWindowFallback fallback;
    return fallback;
}

// Refresh waits for the service, whose own time-outs are well under this.
constexpr int refreshTimeoutMs = 120'000;
constexpr int callTimeoutMs = 10'000;

const QString notRunning = QStringLiteral("Dorvelle is not running.");

enum class Outcome { done, notRunning, failed };

// Calls method on the running copy; says what went wrong on stderr unless it is that no copy
// runs (the caller decides what that means).
Outcome callRunningCopy(const QString& method, const QVariantList& arguments, int timeoutMs) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return Outcome::notRunning;
    }
    auto message = QDBusMessage::createMethodCall(BusControl::serviceName, BusControl::objectPath,
                                                  BusControl::interfaceName, method);
    message.setArguments(arguments);
    const QDBusMessage reply = bus.call(message, QDBus::Block, timeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage) {
        return Outcome::done;
    }
    if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
        return Outcome::notRunning;
    }
    switch (QDBusError(reply).type()) {
    case QDBusError::ServiceUnknown:
        return Outcome::notRunning;
    case QDBusError::UnknownObject:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod:
        // The name is taken but the control is not there yet: a copy that is starting.
        printErr(QStringLiteral("dorvelle: Dorvelle is starting; try again in a moment."));
        return Outcome::failed;
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
        printErr(QStringLiteral("dorvelle: the running Dorvelle did not answer."));
        return Outcome::failed;
    default:
        break;
    }
    printErr(QStringLiteral("dorvelle: ") + reply.errorMessage());
    return Outcome::failed;
}

int exitFor(Outcome outcome) {
    switch (outcome) {
    case Outcome::done:
        return exitSuccess;
    case Outcome::notRunning:
        printErr(QStringLiteral("dorvelle: ") + notRunning);
        return exitFailure;
    case Outcome::failed:
        break;
    }
    return exitFailure;
}

int runRefresh(Invocation& call) {
    if (!call.args.isEmpty()) {
        printErr(QStringLiteral("Usage: dorvelle refresh"));
        return exitUsage;
    }
    QCoreApplication app(call.argc, call.argv);
    // Leaves at once: Qt's bus thread may still be reading while the process tears down.
    exitProcess(exitFor(callRunningCopy(QStringLiteral("Refresh"), {}, refreshTimeoutMs)));
}

// MINUTES as a whole number in the snooze range; absent otherwise.
std::optional<int> snoozeMinutes(const QString& text) {
    bool ok = false;
    const int minutes = text.toInt(&ok, 10);
    if (!ok || minutes < BusControl::shortestSnoozeMinutes ||
        minutes > BusControl::longestSnoozeMinutes) {
        return std::nullopt;
    }
    return minutes;
}

int runSnooze(Invocation& call) {
    const QString usage = QStringLiteral("Usage: dorvelle snooze MINUTES | dorvelle snooze --end");
    if (call.args.size() != 1) {
        printErr(usage);
        return exitUsage;
    }
    const QString& argument = call.args.constFirst();
    if (argument == QLatin1String("--end")) {
        QCoreApplication app(call.argc, call.argv);
        exitProcess(exitFor(callRunningCopy(QStringLiteral("EndSnooze"), {}, callTimeoutMs)));
    }
    const auto minutes = snoozeMinutes(argument);
    if (!minutes) {
        printErr(QStringLiteral("dorvelle snooze: MINUTES must be a whole number from %1 to %2, "
                                "not \"%3\".")
                     .arg(BusControl::shortestSnoozeMinutes)
                     .arg(BusControl::longestSnoozeMinutes)
                     .arg(argument));
        printErr(usage);
        return exitUsage;
    }
    QCoreApplication app(call.argc, call.argv);
    exitProcess(exitFor(callRunningCopy(QStringLiteral("Snooze"), {*minutes}, callTimeoutMs)));
}

int runSettings(Invocation& call) {
    if (!call.args.isEmpty()) {
        printErr(QStringLiteral("Usage: dorvelle settings"));
        return exitUsage;
    }
    // QT_QPA_PLATFORM names a platform that needs no display server (offscreen, for tests). The
    // application object is made once, for the question and the window: Qt's bus connection
    // does not outlive the first one.
    const bool canShowWindows = !qEnvironmentVariableIsEmpty("DISPLAY") ||
                                !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
                                !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    const std::unique_ptr<QCoreApplication> app =
        canShowWindows ? std::make_unique<QApplication>(call.argc, call.argv)
                       : std::make_unique<QCoreApplication>(call.argc, call.argv);
    // The running copy is asked first: two windows on one set of preferences would each
    // overwrite the other's changes.
    const Outcome outcome = callRunningCopy(QStringLiteral("ShowSettings"), {}, callTimeoutMs);
    if (outcome != Outcome::notRunning || !settingsFallback()) {
        exitProcess(exitFor(outcome));
    }
    if (!canShowWindows) {
        printErr(QStringLiteral("dorvelle: Dorvelle is not running, and there is no display to "
                                "show the settings on (neither DISPLAY nor WAYLAND_DISPLAY is "
                                "set)."));
        exitProcess(exitFailure);
    }
    return settingsFallback()(call);
}

const RegisterCommand refresh{{QStringLiteral("refresh"), QString(),
                               QStringLiteral("Ask the running Dorvelle to fetch the newest "
                                              "reading now."),
                               runRefresh}};
const RegisterCommand snooze{{QStringLiteral("snooze"), QStringLiteral("MINUTES | --end"),
                              QStringLiteral("Snooze the running Dorvelle's alerts for 1 to "
                                             "1440 minutes, or end the snooze."),
                              runSnooze}};
const RegisterCommand settings{{QStringLiteral("settings"), QString(),
                                QStringLiteral("Show the settings window (of the running "
                                               "Dorvelle, if one runs)."),
                                runSettings}};

} // namespace

RegisterSettingsWindowFallback::RegisterSettingsWindowFallback(SettingsWindowFallback fallback) {
    settingsFallback() = std::move(fallback);
}

} // namespace dorvelle::app
