#pragma once

#include "AlertConfig.h"
#include "AlertNotificationCopy.h"
#include "NotificationCenter.h"

#include <functional>
#include <memory>

namespace dorvelle {

// The alerts' one way to the desktop's notification service. It makes the center on first use
// (so a desktop without one costs nothing until alerts are switched on), answers the center's
// presentation questions, and turns each notification copy into a posted notification.
//
// Lives on the main thread as long as its owner; the owner must outlive every task it returns.
class NotificationScheduler : public NotificationCenterDelegate {
public:
    using CenterFactory = std::function<std::shared_ptr<NotificationCenter>()>;

    explicit NotificationScheduler(CenterFactory makeCenter);
    ~NotificationScheduler() override;
    NotificationScheduler(const NotificationScheduler&) = delete;
    NotificationScheduler& operator=(const NotificationScheduler&) = delete;

    // Made by the factory on first use; the same center from then on.
    NotificationCenter& center();

    QCoro::Task<AuthorizationStatus> authorizationStatus();

    // Asks for alerts with sound. Never throws: a failure counts as not granted, and the caller
    // reads the outcome back through authorizationStatus().
    QCoro::Task<bool> requestAuthorization();

    // Posts a copy at once with the interruption level and sound of the normalised config, and
    // finishes with how the post ended (never throws). A copy with the identifier of one still
    // pending or shown replaces it. The arguments are read before the first wait only.
    QCoro::Task<PostOutcome> deliver(const AlertNotificationCopy& copy, const AlertConfig& config);

    static NotificationRequest request(const AlertNotificationCopy& copy,
                                       AlertConfig::InterruptionLevel level, bool soundEnabled);

    // While Dorvelle is in front: a banner, with sound only when the notification has one.
    PresentationOptions willPresent(const NotificationContent& content) const override;

private:
    CenterFactory _makeCenter;
    std::shared_ptr<NotificationCenter> _center;
};

NotificationInterruptionLevel notificationInterruptionLevel(AlertConfig::InterruptionLevel level);

} // namespace dorvelle
