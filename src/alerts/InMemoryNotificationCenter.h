#pragma once

#include "NotificationCenter.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace dorvelle {

// A notification center held in memory, for tests. It behaves like a desktop service that asks
// the user once: a request while the status is not determined moves it to statusAfterRequest.
class InMemoryNotificationCenter : public NotificationCenter {
public:
    explicit InMemoryNotificationCenter(
        AuthorizationStatus status = AuthorizationStatus::notDetermined);

    void setDelegate(const NotificationCenterDelegate* delegate) override { _delegate = delegate; }
    const NotificationCenterDelegate* delegate() const { return _delegate; }

    QCoro::Task<AuthorizationStatus> authorizationStatus() override;
    QCoro::Task<bool> requestAuthorization(AuthorizationOptions options) override;
    // Delivered when the request is shown; never while notifications are not allowed or posts
    // fail.
    QCoro::Task<PostOutcome> add(const NotificationRequest& request) override;

    void setStatus(AuthorizationStatus status) { _status = status; }
    AuthorizationStatus status() const { return _status; }
    // What the user answers to the next request.
    void setStatusAfterRequest(AuthorizationStatus status) { _statusAfterRequest = status; }
    // When set, requests fail with this message instead of asking.
    void setRequestFailure(std::optional<QString> message) { _requestFailure = std::move(message); }
    // When set, posts fail as with a server that went away after the permission was read: they
    // are recorded in added() but not shown, and add() reports false.
    void setPostsFail(bool fail) { _postsFail = fail; }
    // The next `count` posts fail as above; those after them are shown.
    void failNextPosts(int count) { _failNext = count; }
    // As a server that answers too late: posts are shown but reported unanswered.
    void setPostsUnanswered(bool unanswered) { _postsUnanswered = unanswered; }

    // Every request made, with its options, in order.
    const QList<AuthorizationOptions>& authorizationRequests() const { return _requests; }
    // Every add() call in order, including those the center dropped.
    const QList<NotificationRequest>& added() const { return _added; }
    // What the user sees: one entry per identifier, newest content, in first-posted order.
    // Nothing is shown while notifications are not allowed.
    const QList<NotificationRequest>& shown() const { return _shown; }

    // How the notification with this identifier is presented while the app is frontmost: the
    // delegate's answer, or nothing without a delegate or such a notification.
    std::optional<PresentationOptions> presentWhileFrontmost(const QString& identifier) const;

private:
    AuthorizationStatus _status;
    AuthorizationStatus _statusAfterRequest = AuthorizationStatus::authorized;
    std::optional<QString> _requestFailure;
    bool _postsFail = false;
    int _failNext = 0;
    bool _postsUnanswered = false;
    const NotificationCenterDelegate* _delegate = nullptr;
    QList<AuthorizationOptions> _requests;
    QList<NotificationRequest> _added;
    QList<NotificationRequest> _shown;
};

} // namespace dorvelle
