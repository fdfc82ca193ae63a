#pragma once

#include "NotificationCenter.h"

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <chrono>
#include <coroutine>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace dorvelle {

// Notifications through the desktop's notification server (org.freedesktop.Notifications on the
// session bus): GNOME Shell, Plasma, dunst, mako and the like.
//
// Every bus call is asynchronous with a bounded timeout, so a slow or missing server never holds
// up the main thread or the polling. Posts go out one at a time in the order they were added:
// the server's id for an identifier is known before the next post with that identifier, which
// then replaces the notification instead of adding a second one. A post finishes once the server
// has answered it with an id (delivered); when the server took the call but did not answer within
// the timeout it finishes as unanswered (a slow server still shows it); an error, a missing
// server and the center going away first finish it as failed.
//
// The server shows notifications by its own rules whether or not Dorvelle is in front, so the
// delegate is kept but never asked.
class FreedesktopNotificationCenter : public QObject, public NotificationCenter {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultTimeout{5000};

    static inline const QString appName = QStringLiteral("Dorvelle");
    static inline const QString desktopEntry = QStringLiteral("com.ombrix.dorvelle");
    static inline const QString soundName = QStringLiteral("message-new-instant");
    static inline const QString threadHint = QStringLiteral("x-dorvelle-thread");

    explicit FreedesktopNotificationCenter(
        QDBusConnection connection = QDBusConnection::sessionBus(),
        std::chrono::milliseconds timeout = defaultTimeout, QObject* parent = nullptr);
    ~FreedesktopNotificationCenter() override;

    void setDelegate(const NotificationCenterDelegate* delegate) override { _delegate = delegate; }

    // Authorized while a server answers; not determined without one (or without a session bus),
    // so the next request looks again. There is no per-app permission to be denied.
    QCoro::Task<AuthorizationStatus> authorizationStatus() override;
    // Nothing to ask on this desktop: the server's presence is the permission. Asking starts a
    // server the bus knows how to activate.
    QCoro::Task<bool> requestAuthorization(AuthorizationOptions options) override;
    QCoro::Task<PostOutcome> add(const NotificationRequest& request) override;

    // The Notify hints and expire timeout for a content.
    static QVariantMap hints(const NotificationContent& content);
    static int expireTimeout(const NotificationContent& content);

Q_SIGNALS:
    // A post is done: serverId is the server's id for it, 0 when it failed.
    void postFinished(const QString& identifier, uint serverId);

private Q_SLOTS:
    void onNotificationClosed(uint serverId, uint reason);

private:
    // One add() waiting for its answer; shared by the queue, the sender and the waiting add().
    struct Post {
        NotificationRequest request;
        uint serverId = 0;
        PostOutcome outcome = PostOutcome::failed;
        bool finished = false;
        std::coroutine_handle<> waiter;
    };
    // Holds a plain pointer (the waiting add() keeps the Post alive), so the awaiter is trivially
    // destructible.
    struct PostAwaiter {
        Post* post;
        bool await_ready() const { return post->finished; }
        void await_suspend(std::coroutine_handle<> handle) { post->waiter = handle; }
        void await_resume() const {}
    };

    QCoro::Task<> sendQueued();
    static void finish(Post& post, uint serverId, PostOutcome outcome);
    void rememberServerId(const QString& identifier, uint serverId);
    uint serverIdFor(const QString& identifier) const;

    QDBusConnection _connection;
    int _timeoutMs;
    const NotificationCenterDelegate* _delegate = nullptr;
    std::deque<std::shared_ptr<Post>> _queue;
    // The post waiting for the server's answer, if any.
    std::shared_ptr<Post> _inFlight;
    bool _sending = false;
    // identifier → the server's id of the notification still on screen, oldest first.
    std::vector<std::pair<QString, uint>> _serverIds;
};

} // namespace dorvelle
