// dorvelle current-glucose [--notify]: the "Current Glucose" answer, from the stored latest
// reading only. It never contacts the service. Plain, it starts no event loop and answers at
// once; with --notify it also posts the sentence as a desktop notification with the reading's
// card as its picture (the desktop file's "Current Glucose" action runs it that way).
#include "CommandGuards.h"
#include "CommandRegistry.h"
#include "ControllerSession.h"

#include "CurrentGlucoseAnswer.h"
#include "FilePreferencesStore.h"
#include "FreedesktopNotificationCenter.h"
#include "GlucoseSnippetView.h"
#include "SystemClock.h"
#include "ThemeColors.h"

#include <QApplication>
#include <QCoroTask>
#include <QLoggingCategory>

namespace dorvelle::app {
namespace {

// The card's picture in the notification server's raw format.
NotificationImage notificationImage(const QImage& picture) {
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    return NotificationImage{
        .width = rgba.width(),
        .height = rgba.height(),
        .rowStride = static_cast<int>(rgba.bytesPerLine()),
        .hasAlpha = true,
        .bitsPerSample = 8,
        .channels = 4,
        .pixels = QByteArray(reinterpret_cast<const char*>(rgba.constBits()),
                             static_cast<qsizetype>(rgba.sizeInBytes())),
    };
}

QCoro::Task<void> post(NotificationCenter& center, NotificationRequest request, int& exitCode) {
    const PostOutcome outcome = co_await center.add(request);
    switch (outcome) {
    case PostOutcome::delivered:
        exitCode = exitSuccess;
        break;
    case PostOutcome::unanswered:
        printErr(QStringLiteral("dorvelle: the notification server did not answer in time; the "
                                "notification may not have been shown."));
        exitCode = exitFailure;
        break;
    case PostOutcome::failed:
        printErr(QStringLiteral("dorvelle: the notification could not be shown: no notification "
                                "server took it."));
        exitCode = exitFailure;
        break;
    }
    QCoreApplication::exit(exitCode);
}

int notify(Invocation& call, const CurrentGlucoseAnswer& answer) {
    // Only a picture is drawn, no window is shown: without a display, draw offscreen.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(call.argc, call.argv);
    // The failure is said once, in the command's own words below.
    QLoggingCategory::setFilterRules(QStringLiteral("dorvelle.notifications.debug=false"));
    const ThemeColors colors = ThemeColors::current();
    const GlucoseSnippet snippet{.reading = answer.reading,
                                 .status = answer.status,
                                 .unit = answer.unit,
                                 .mode = answer.mode,
                                 .range = answer.range,
                                 .accent = colors.resolve(answer.accent),
                                 .now = answer.now};
    // Servers show pictures at icon size or a little larger: one device pixel per point is
    // plenty and keeps the message small.
    const QImage picture = renderGlucoseSnippet(snippet, colors, 1);
    NotificationRequest request{
        .identifier = QStringLiteral("current-glucose"),
        .content = NotificationContent{.title = QStringLiteral("Current Glucose"),
                                       .body = answer.dialog,
                                       .threadIdentifier = QStringLiteral("current-glucose"),
                                       .interruptionLevel = NotificationInterruptionLevel::active,
                                       .sound = false,
                                       .image = notificationImage(picture)},
    };
    FreedesktopNotificationCenter center;
    int exitCode = exitFailure;
    // Posted from inside the event loop, so that an answer that comes at once still ends it.
    QMetaObject::invokeMethod(
        &app, [&] { post(center, std::move(request), exitCode); }, Qt::QueuedConnection);
    app.exec();
    exitProcess(exitCode);
}

int runCurrentGlucose(Invocation& call) {
    const bool withNotification =
        call.args.size() == 1 && call.args.constFirst() == QLatin1String("--notify");
    if (!call.args.isEmpty() && !withNotification) {
        printErr(QStringLiteral("Usage: dorvelle current-glucose [--notify]"));
        return exitUsage;
    }
    const FilePreferencesStore store(FilePreferencesStore::defaultPath());
    warnIfPreferencesDamaged(store);
    const CurrentGlucoseAnswer answer = CurrentGlucoseAnswer::read(store, SystemClock().now());
    // Printed first: the sentence is the answer even when no notification can be shown.
    printOut(answer.dialog);
    if (!withNotification) {
        return exitSuccess;
    }
    return notify(call, answer);
}

const RegisterCommand currentGlucose{
    {QStringLiteral("current-glucose"), QStringLiteral("[--notify]"),
     QStringLiteral("Say the latest stored reading, without contacting the service; --notify "
                    "also shows it as a desktop notification."),
     runCurrentGlucose}};

} // namespace
} // namespace dorvelle::app
