/*
 * Turns the service's authorization status and the alerts settings into what the settings pane
 * shows: a three-way permission, the step the user must take, and the wording for each step and
 * for the Focus and background-activity tips. notificationPermissionState folds the five statuses
 * into allowed, denied or notAsked. notificationStep picks a step from that permission and from
 * how long ago a request started, and stepText supplies its heading, detail and button. Settings
 * paths use non-breaking spaces inside item names so each name wraps as one unit.
 */
#include "PermissionGuidance.h"

namespace dorvelle {

NotificationPermissionState notificationPermissionState(AuthorizationStatus status) {
    // Authorized and provisional can deliver. Only denied maps to denied; notDetermined and
    // ephemeral both map to notAsked.
    const bool deliverable =
        status == AuthorizationStatus::authorized || status == AuthorizationStatus::provisional;
    if (deliverable) {
        return {.alertsDeliverable = true, .permission = NotificationPermission::allowed};
    }
    return {.alertsDeliverable = false,
            .permission = status == AuthorizationStatus::denied ? NotificationPermission::denied
                                                                : NotificationPermission::notAsked};
}

namespace PermissionGuidance {

namespace {

// A settings item's name kept on one line.
QString item(const QString& name) {
    QString kept = name;
    // Each space becomes U+00A0, so "System Settings" never breaks across lines.
    kept.replace(QLatin1Char(' '), QChar(0x00A0));
    return kept;
}

} // namespace

NotificationStep notificationStep(bool alertsEnabled,
                                  std::optional<NotificationPermission> permission,
                                  std::optional<Instant> requestStartedAt, Instant now) {
    // No step while alerts are off or the permission has not been read yet.
    if (!alertsEnabled || !permission) {
        return NotificationStep::none;
    }
    // The comparison is strict. A request started exactly requestInFlightSeconds before now no
    // longer counts as in flight.
    const bool inFlight =
        requestStartedAt && secondsBetween(*requestStartedAt, now) < requestInFlightSeconds;
    // asking overrides only denied and notAsked; an allowed permission shows nothing even while a
    // request is pending.
    if (*permission != NotificationPermission::allowed && inFlight) {
        return NotificationStep::asking;
    }
    switch (*permission) {
    case NotificationPermission::allowed:
        return NotificationStep::none;
    case NotificationPermission::denied:
        return NotificationStep::turnedOff;
    case NotificationPermission::notAsked:
        return NotificationStep::notAsked;
    }
    // Reached only for a value outside the enum.
    return NotificationStep::none;
}

std::optional<StepText> stepText(NotificationStep step) {
    switch (step) {
    case NotificationStep::none:
        // No text at all, so there is nothing to show for this step.
        return std::nullopt;
    case NotificationStep::notAsked:
        return StepText{
            .heading = QStringLiteral("Dorvelle can’t send notifications yet"),
            // The desktop's notification service did not answer: there is no per-app
            // permission to grant, only a service to start.
            .detail = QStringLiteral("No notification service answered.  Start your desktop’s "
                                     "notification service, then click Allow Notifications."),
            .buttonTitle = QStringLiteral("Allow Notifications"),
            .buttonToolTip = QStringLiteral("Look again for your desktop’s notification service."),
        };
    // While waiting, the button title and tooltip are empty strings.
    case NotificationStep::asking:
        return StepText{
            .heading = QStringLiteral("Looking for your desktop’s notification service"),
            .detail = QStringLiteral("Dorvelle is waiting for the notification service to "
                                     "answer."),
            .buttonTitle = {},
            .buttonToolTip = {},
        };
    case NotificationStep::turnedOff:
        return StepText{
            .heading = QStringLiteral("Notifications are turned off for Dorvelle"),
            .detail = notificationsPath(),
            .buttonTitle = QStringLiteral("Open System Settings"),
            .buttonToolTip =
                QStringLiteral("Open System Settings at Dorvelle’s notification settings."),
        };
    }
    return std::nullopt;
}

QString alertsOffFootnote() {
    return QStringLiteral(
        "Dorvelle asks for notification permission the first time you enable alerts.");
}

const QString& notificationsPath() {
    // Built once on the first call and returned by reference from then on.
    static const QString path = item(QStringLiteral("System Settings")) +
                                QStringLiteral(" › Notifications › Dorvelle: turn on ") +
                                item(QStringLiteral("Allow notifications")) + QStringLiteral(".");
    return path;
}

QString focusGuidance() {
    // Every settings item name goes through item(), so only the separators can wrap.
    return QStringLiteral(
               "Time-Sensitive alerts can break through a Focus once it allows them.  ") +
           item(QStringLiteral("System Settings")) + QStringLiteral(" › Focus › ") +
           item(QStringLiteral("Do Not Disturb")) + QStringLiteral(" › ") +
           item(QStringLiteral("Allowed Apps")) + QStringLiteral(": turn on ") +
           item(QStringLiteral("Time Sensitive Notifications")) +
           QStringLiteral(", and the same in any other Focus you use.");
}

QString focusButtonHint(int osMajorVersion) {
    // Versions below 27 name Focus; 27 and above name Do Not Disturb. For example, 26 gives "Open
    // System Settings at Focus, to let Time-Sensitive alerts through."
    return QStringLiteral("Open System Settings at ") +
           (osMajorVersion < 27 ? QStringLiteral("Focus") : QStringLiteral("Do Not Disturb")) +
           QStringLiteral(", to let Time-Sensitive alerts through.");
}

QString backgroundActivity(int osMajorVersion) {
    // Only version 15 uses the longer pane name.
    const QString loginItems = osMajorVersion == 15 ? QStringLiteral("Login Items & Extensions")
                                                    : QStringLiteral("Login Items");
    QString label;
    // Three ranges: below 26, exactly 26, and above 26. For example, 15 gives "Login Items &
    // Extensions" with "Allow in the Background".
    if (osMajorVersion < 26) {
        label = QStringLiteral("Allow in the Background");
    } else if (osMajorVersion == 26) {
        label = QStringLiteral("App Background Activity");
    } else {
        label = QStringLiteral("Background App Activity");
    }
    return item(QStringLiteral("System Settings")) + QStringLiteral(" › General › ") +
           item(loginItems) + QStringLiteral(": under ") + item(label) +
           QStringLiteral(", turn on Dorvelle.");
}

bool shouldShowFocusTip(bool paneVisible, bool sheetOpen, const AlertConfig& config,
                        std::optional<NotificationPermission> permission, bool tipShown) {
    // Every condition must hold. Comparing the optional with == makes an unread permission count
    // as not allowed, and once tipShown is true the tip stays hidden.
    return paneVisible && !sheetOpen && config.enabled &&
           permission == NotificationPermission::allowed &&
           config.interruptionLevel == AlertConfig::InterruptionLevel::timeSensitive && !tipShown;
}

} // namespace PermissionGuidance

} // namespace dorvelle
