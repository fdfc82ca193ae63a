#include "ControllerSession.h"

#include "BootTimeSleeper.h"
#include "CommandGuards.h"
#include "CommandRegistry.h"
#include "DexcomShareClientFactory.h"
#include "FilePreferencesStore.h"
#include "FreedesktopNotificationCenter.h"
#include "InMemoryKeychain.h"
#include "InMemoryPreferencesStore.h"
#include "LogindWakeSource.h"
#include "ReadoutClass.h"
#include "SecretServiceKeychain.h"
#include "StatusTexts.h"
#include "SystemClock.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <QTimeZone>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace dorvelle::app {

Profile Profile::user() {
    auto preferences = std::make_shared<FilePreferencesStore>(FilePreferencesStore::defaultPath());
    // Every command on the user's profile says so when its settings could not be read, rather
    // than just showing the account signed out.
    warnIfPreferencesDamaged(*preferences);
    auto keychain = std::make_shared<SecretServiceKeychain>();
    return {preferences, keychain, std::make_shared<CredentialsStore>(*preferences, *keychain)};
}

Profile Profile::throwAway() {
    auto preferences = std::make_shared<InMemoryPreferencesStore>();
    auto keychain = std::make_shared<InMemoryKeychain>();
    return {preferences, keychain, std::make_shared<CredentialsStore>(*preferences, *keychain)};
}

std::unique_ptr<GlucoseController> makeController(const Profile& profile, WakeNotices wake,
                                                  QObject* parent, AlertDelivery alerts) {
    ControllerEnvironment environment;
    environment.clock = std::make_shared<SystemClock>();
    environment.sleeper = std::make_shared<BootTimeSleeper>();
    if (wake == WakeNotices::listen) {
        // Parented to the application so it outlives the controller.
        environment.wakeSource = new LogindWakeSource(QCoreApplication::instance());
    }
    if (alerts == AlertDelivery::desktop) {
        // Made on first use: with alerts off the session bus is never touched for them.
        environment.makeNotificationCenter = [] {
            return std::make_shared<FreedesktopNotificationCenter>();
        };
    }
    // Left unset: quiet hours follow the system's zone as it is on each alert pass.
    return std::make_unique<GlucoseController>(profile.credentials, profile.preferences,
                                               makeDexcomShareClientFactory(),
                                               std::move(environment), parent);
}

AlertDeliveryNotice::AlertDeliveryNotice(GlucoseController& controller, QObject* parent)
    : QObject(parent)
    , _controller(controller) {
    for (const auto signal :
         {&GlucoseController::alertConfigChanged, &GlucoseController::alertsDeliverableChanged,
          &GlucoseController::notificationPermissionChanged}) {
        connect(&controller, signal, this, &AlertDeliveryNotice::update);
    }
    update();
}

QString AlertDeliveryNotice::problem(const GlucoseController& controller) {
    // Before the first permission check there is nothing to say yet.
    if (!controller.alertConfig().enabled || controller.alertsDeliverable() ||
        !controller.notificationPermission()) {
        return {};
    }
    if (*controller.notificationPermission() == NotificationPermission::denied) {
        return QStringLiteral("dorvelle: alerts are on, but notifications are turned off for "
                              "Dorvelle; no alert can be shown.");
    }
    return QStringLiteral("dorvelle: alerts are on, but no desktop notification service is "
                          "answering; no alert can be shown until one runs.");
}

void AlertDeliveryNotice::update() {
    const QString next = problem(_controller);
    if (next == _reported) {
        return;
    }
    if (!next.isEmpty()) {
        printErr(next);
    } else if (_controller.alertsDeliverable()) {
        printErr(QStringLiteral("dorvelle: alerts can be shown again."));
    }
    _reported = next;
}

bool takeFormatOption(QStringList& args, HeadlessFormat& format) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString value;
        if (args[i] == QLatin1String("--format")) {
            if (i + 1 >= args.size()) {
                return false;
            }
            value = args[i + 1];
            args.remove(i, 2);
        } else if (args[i].startsWith(QLatin1String("--format="))) {
            value = args[i].mid(9);
            args.remove(i);
        } else {
            continue;
        }
        if (value == QLatin1String("plain")) {
            format = HeadlessFormat::plain;
        } else if (value == QLatin1String("json")) {
            format = HeadlessFormat::json;
        } else {
            return false;
        }
        return takeFormatOption(args, format); // a later --format wins
    }
    return true;
}

HeadlessPrinter::HeadlessPrinter(GlucoseController& controller, HeadlessFormat format,
                                 QObject* parent)
    : QObject(parent)
    , _controller(controller)
    , _format(format) {
    // Everything the title, the tooltip or the class is made from.
    for (const auto signal :
         {&GlucoseController::stateChanged, &GlucoseController::unitChanged,
          &GlucoseController::historyChanged, &GlucoseController::showDeltaChanged,
          &GlucoseController::showTrendArrowChanged, &GlucoseController::lowThresholdMgdlChanged,
          &GlucoseController::highThresholdMgdlChanged}) {
        connect(&controller, signal, this, &HeadlessPrinter::scheduleUpdate);
    }
    // Ages move on between changes: look again after every refresh.
    connect(&controller, &GlucoseController::refreshFinished, this,
            &HeadlessPrinter::scheduleUpdate);
    update();
}

QString HeadlessPrinter::stateClass(const GlucoseController& controller) {
    return readoutClass(controller);
}

static QString jsonString(const QString& text) {
    // A one-element array is the simplest way to get the encoder's escaping of a lone string.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

QString HeadlessPrinter::line(const GlucoseController& controller, HeadlessFormat format) {
    const Instant now = controller.now();
    const QString title = controller.menuBarTitle(now);
    if (format == HeadlessFormat::plain) {
        return title;
    }
    return QStringLiteral("{\"text\":%1,\"tooltip\":%2,\"class\":%3}")
        .arg(jsonString(title), jsonString(controller.statusToolTip(now)),
             jsonString(stateClass(controller)));
}

void HeadlessPrinter::scheduleUpdate() {
    // A refresh changes the history and then the state: print once, after both, never the
    // mix of a new history with the old reading in between.
    if (_updateScheduled) {
        return;
    }
    _updateScheduled = true;
    QMetaObject::invokeMethod(this, &HeadlessPrinter::update, Qt::QueuedConnection);
}

void HeadlessPrinter::update() {
    _updateScheduled = false;
    const QString next = line(_controller, _format);
    if (next == _last) {
        return;
    }
    _last = next;
    printOut(next);
}

namespace {
int signalPipe[2] = {-1, -1};

extern "C" void onTerminationSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(signalPipe[1], &byte, 1);
}
} // namespace

void exitProcess(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

void quitOnTerminationSignals() {
    if (signalPipe[0] >= 0 || ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    // Qt must not be called from a signal handler: the handler only wakes the event loop.
    auto* notifier =
        new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, QCoreApplication::instance(),
                     [] { QCoreApplication::exit(exitSuccess); });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

} // namespace dorvelle::app
