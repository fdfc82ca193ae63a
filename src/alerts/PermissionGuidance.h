#pragma once

#include "AlertConfig.h"
#include "Instant.h"
#include "NotificationCenter.h"

#include <QString>

#include <optional>

namespace dorvelle {

// The app's own view of the notification permission (also reported in support diagnostics).
enum class NotificationPermission { allowed, denied, notAsked };

struct NotificationPermissionState {
    // Notifications can be shown now.
    bool alertsDeliverable = false;
    NotificationPermission permission = NotificationPermission::notAsked;
    bool operator==(const NotificationPermissionState&) const = default;
};

// Authorized and provisional can deliver; only an explicit denial reads as denied.
NotificationPermissionState notificationPermissionState(AuthorizationStatus status);

// What the alerts settings show about the notification permission, and the settings paths they
// point to. Names of settings items never wrap: their blanks are no-break spaces.
namespace PermissionGuidance {

enum class NotificationStep { none, notAsked, asking, turnedOff };

// A permission request younger than this still counts as being answered.
inline constexpr double requestInFlightSeconds = 120;

NotificationStep notificationStep(bool alertsEnabled,
                                  std::optional<NotificationPermission> permission,
                                  std::optional<Instant> requestStartedAt, Instant now);

struct StepText {
    QString heading;
    QString detail;
    // Empty when the step offers no button.
    QString buttonTitle;
    QString buttonToolTip;
    bool operator==(const StepText&) const = default;
};

// The heading, detail and button of a step; none shows nothing.
std::optional<StepText> stepText(NotificationStep step);

// The footnote shown instead while alerts are off.
QString alertsOffFootnote();

// Where notifications are switched back on (the detail of turnedOff).
const QString& notificationsPath();

// How Time-Sensitive alerts get through a Focus.
QString focusGuidance();
QString focusButtonHint(int osMajorVersion);

// Where the app is allowed to keep running in the background.
QString backgroundActivity(int osMajorVersion);

// The Focus tip is offered once, when it applies: the pane in view with nothing over it, alerts
// on and allowed, and the Time-Sensitive style chosen.
bool shouldShowFocusTip(bool paneVisible, bool sheetOpen, const AlertConfig& config,
                        std::optional<NotificationPermission> permission, bool tipShown);

} // namespace PermissionGuidance

} // namespace dorvelle
