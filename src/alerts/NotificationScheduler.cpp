/*
 * Sits between the alert code and a NotificationCenter. center() makes the center through the
 * factory on first use and registers the scheduler as its delegate; every other call goes through
 * it. deliver turns a copy, plus the config's level and sound flag, into a request, posts it and
 * logs failed or unanswered outcomes. requestAuthorization turns any exception into false. The
 * destructor clears the delegate, so a center shared with another owner stops asking this object.
 */
#include "NotificationScheduler.h"

#include <QLoggingCategory>

#include <exception>

// Failed posts log as warnings; slow answers and failed permission requests log at debug level.
Q_LOGGING_CATEGORY(lcScheduler, "dorvelle.alerts.delivery")

namespace dorvelle {

NotificationScheduler::NotificationScheduler(CenterFactory makeCenter)
    : _makeCenter(std::move(makeCenter)) {}

NotificationScheduler::~NotificationScheduler() {
    // The center may outlive us through another owner; it must not call back into freed memory.
    if (_center) {
        _center->setDelegate(nullptr);
    }
}

NotificationCenter& NotificationScheduler::center() {
    // After the first successful creation, every call returns the same center.
    if (!_center) {
        _center = _makeCenter();
        _center->setDelegate(this);
    }
    return *_center;
}

QCoro::Task<AuthorizationStatus> NotificationScheduler::authorizationStatus() {
    co_return co_await center().authorizationStatus();
}

QCoro::Task<bool> NotificationScheduler::requestAuthorization() {
    try {
        co_return co_await center().requestAuthorization(
            AuthorizationOptions{.alert = true, .sound = true, .badge = false});
    } catch (const std::exception& e) {
        qCDebug(lcScheduler) << "notification permission request failed:" << e.what();
    } catch (...) {
        qCDebug(lcScheduler) << "notification permission request failed";
    }
    co_return false;
}

QCoro::Task<PostOutcome> NotificationScheduler::deliver(const AlertNotificationCopy& copy,
                                                        const AlertConfig& config) {
    // A named local: the argument outlives the wait without being a temporary of the co_await.
    const NotificationRequest posted = request(copy, config.interruptionLevel, config.soundEnabled);
    // posted lives in the coroutine frame, so the reference held by add stays valid across the
    // suspension.
    const PostOutcome outcome = co_await center().add(posted);
    // A delivered post logs nothing.
    if (outcome == PostOutcome::failed) {
        qCWarning(lcScheduler) << "notification not delivered:" << posted.identifier;
    } else if (outcome == PostOutcome::unanswered) {
        qCDebug(lcScheduler) << "notification server slow to answer:" << posted.identifier;
    }
    co_return outcome;
}

NotificationRequest NotificationScheduler::request(const AlertNotificationCopy& copy,
                                                   AlertConfig::InterruptionLevel level,
                                                   bool soundEnabled) {
    // The copy's identifier is passed through unchanged, so a second copy with the same identifier
    // replaces the first at the center.
    return NotificationRequest{
        .identifier = copy.identifier,
        .content = NotificationContent{.title = copy.title,
                                       .body = copy.body,
                                       .threadIdentifier = copy.threadIdentifier,
                                       .interruptionLevel = notificationInterruptionLevel(level),
                                       .sound = soundEnabled},
    };
}

PresentationOptions NotificationScheduler::willPresent(const NotificationContent& content) const {
    // Always a banner; sound follows the request. For example, a config with sound off gives a
    // banner with no sound.
    return PresentationOptions{.banner = true, .sound = content.sound};
}

NotificationInterruptionLevel notificationInterruptionLevel(AlertConfig::InterruptionLevel level) {
    // One-to-one mapping. A value outside the enum falls through to timeSensitive below.
    switch (level) {
    case AlertConfig::InterruptionLevel::active:
        return NotificationInterruptionLevel::active;
    case AlertConfig::InterruptionLevel::timeSensitive:
        return NotificationInterruptionLevel::timeSensitive;
    case AlertConfig::InterruptionLevel::critical:
        return NotificationInterruptionLevel::critical;
    }
    return NotificationInterruptionLevel::timeSensitive;
}

} // namespace dorvelle
