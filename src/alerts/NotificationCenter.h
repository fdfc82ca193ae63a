#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>

namespace dorvelle {

// What the desktop's notification service reports about this app's permission to notify.
enum class AuthorizationStatus { notDetermined, denied, authorized, provisional, ephemeral };

// What the app asks permission for. Alerts need a banner and a sound, never a badge.
struct AuthorizationOptions {
    bool alert = true;
    bool sound = true;
    bool badge = false;
    bool operator==(const AuthorizationOptions&) const = default;
};

// How prominently a notification interrupts; the values are the service's own levels.
enum class NotificationInterruptionLevel { active = 1, timeSensitive = 2, critical = 3 };

// A picture in raw pixels: `height` rows of `rowStride` bytes, each pixel `channels` samples of
// `bitsPerSample` bits (red, green, blue and, with alpha, alpha; not premultiplied).
struct NotificationImage {
    int width = 0;
    int height = 0;
    int rowStride = 0;
    bool hasAlpha = true;
    int bitsPerSample = 8;
    int channels = 4;
    QByteArray pixels;
    bool operator==(const NotificationImage&) const = default;
};

struct NotificationContent {
    QString title;
    QString body;
    // Notifications of one alert family stack together under this key.
    QString threadIdentifier;
    NotificationInterruptionLevel interruptionLevel = NotificationInterruptionLevel::active;
    // The service's default notification sound; silent when false.
    bool sound = false;
    // Shown beside the text where the service shows pictures.
    std::optional<NotificationImage> image = std::nullopt;
    bool operator==(const NotificationContent&) const = default;
};

// Delivered at once. A request whose identifier matches one posted earlier replaces it.
struct NotificationRequest {
    QString identifier;
    NotificationContent content;
    bool operator==(const NotificationRequest&) const = default;
};

// How a post ended.
enum class PostOutcome {
    // The service took the notification.
    delivered,
    // Sent, but the service did not answer in time. It has the notification and most likely
    // shows it (a slow server); posting it again would show it twice.
    unanswered,
    // Refused, no service, or never sent: the notification was not shown.
    failed,
};

struct PresentationOptions {
    bool banner = false;
    bool sound = false;
    bool operator==(const PresentationOptions&) const = default;
};

// Asked by a center that can tell when the app is frontmost how to show a notification then.
class NotificationCenterDelegate {
public:
    virtual ~NotificationCenterDelegate() = default;
    virtual PresentationOptions willPresent(const NotificationContent& content) const = 0;
};

// The desktop's user-notification service as the alerts see it. Everything runs on the main
// thread; no operation may block it, whatever the state of the service.
class NotificationCenter {
public:
    virtual ~NotificationCenter() = default;

    // Not owned; a null delegate lets the center present notifications its own way.
    virtual void setDelegate(const NotificationCenterDelegate* delegate) = 0;

    virtual QCoro::Task<AuthorizationStatus> authorizationStatus() = 0;

    // Whether the permission was granted. May throw when the service reports a failure.
    virtual QCoro::Task<bool> requestAuthorization(AuthorizationOptions options) = 0;

    // Posts and finishes once the service has answered or the time to answer is up (never
    // throws). The request is copied before the first wait, so it may be a temporary of the
    // caller.
    virtual QCoro::Task<PostOutcome> add(const NotificationRequest& request) = 0;
};

} // namespace dorvelle
