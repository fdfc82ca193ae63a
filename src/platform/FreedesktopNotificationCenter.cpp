#include "FreedesktopNotificationCenter.h"

#include <QCoreApplication>
#include <QCoroDBusPendingCall>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QStringList>

#include <algorithm>
#include <utility>

Q_LOGGING_CATEGORY(lcNotifications, "dorvelle.notifications")

namespace dorvelle {

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");

// Enough for every notification a person keeps on screen; older entries are the ones a server
// has long since closed without telling us.
constexpr std::size_t maxRememberedIds = 64;

// The urgency hint is a byte: 1 normal, 2 critical. Critical is what GNOME, Plasma and dunst
// show through Do Not Disturb, the counterpart of an alert that passes a Focus.
uchar urgency(NotificationInterruptionLevel level) {
    switch (level) {
    case NotificationInterruptionLevel::active:
        return 1;
    case NotificationInterruptionLevel::timeSensitive:
    case NotificationInterruptionLevel::critical:
        return 2;
    }
    return 1;
}

} // namespace

FreedesktopNotificationCenter::FreedesktopNotificationCenter(QDBusConnection connection,
                                                             std::chrono::milliseconds timeout,
                                                             QObject* parent)
    : QObject(parent)
    , _connection(std::move(connection))
    , _timeoutMs(static_cast<int>(timeout.count())) {
    if (!_connection.isConnected()) {
        return;
    }
    // A server that closes a notification or goes away takes its ids with it: a later post with
    // the same identifier must not replace some other notification that reuses the id.
    _connection.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
                        SLOT(onNotificationClosed(uint, uint)));
    auto* watcher = new QDBusServiceWatcher(service, _connection,
                                            QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this] { _serverIds.clear(); });
}

FreedesktopNotificationCenter::~FreedesktopNotificationCenter() {
    // Posts still waiting finish as not delivered. Their callers resume on the event loop, never
    // inside this destructor.
    std::vector<std::shared_ptr<Post>> waiting(_queue.begin(), _queue.end());
    if (_inFlight) {
        waiting.push_back(_inFlight);
    }
    QCoreApplication* const app = QCoreApplication::instance();
    for (const std::shared_ptr<Post>& post : waiting) {
        post->serverId = 0;
        post->outcome = PostOutcome::failed;
        post->finished = true;
        if (post->waiter && app != nullptr) {
            QMetaObject::invokeMethod(
                app, [post] { std::exchange(post->waiter, {}).resume(); }, Qt::QueuedConnection);
        }
    }
}

QCoro::Task<AuthorizationStatus> FreedesktopNotificationCenter::authorizationStatus() {
    if (!_connection.isConnected()) {
        co_return AuthorizationStatus::notDetermined;
    }
    const auto message = QDBusMessage::createMethodCall(service, path, interface,
                                                        QStringLiteral("GetServerInformation"));
    const QDBusPendingCall call = _connection.asyncCall(message, _timeoutMs);
    const QDBusMessage reply = co_await call;
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qCDebug(lcNotifications) << "no notification server:" << reply.errorName()
                                 << reply.errorMessage();
        co_return AuthorizationStatus::notDetermined;
    }
    co_return AuthorizationStatus::authorized;
}

QCoro::Task<bool> FreedesktopNotificationCenter::requestAuthorization(AuthorizationOptions) {
    co_return co_await authorizationStatus() == AuthorizationStatus::authorized;
}

QCoro::Task<PostOutcome> FreedesktopNotificationCenter::add(const NotificationRequest& request) {
    const auto post = std::make_shared<Post>();
    post->request = request;
    _queue.push_back(post);
    if (!_sending) {
        _sending = true;
        sendQueued();
    }
    co_await PostAwaiter{post.get()};
    co_return post->outcome;
}

QVariantMap FreedesktopNotificationCenter::hints(const NotificationContent& content) {
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), desktopEntry);
    hints.insert(QStringLiteral("urgency"),
                 QVariant::fromValue(urgency(content.interruptionLevel)));
    if (content.interruptionLevel == NotificationInterruptionLevel::critical) {
        // Stays until the person dismisses it, even after they click it.
        hints.insert(QStringLiteral("resident"), true);
    }
    if (content.sound) {
        hints.insert(QStringLiteral("sound-name"), soundName);
    } else {
        hints.insert(QStringLiteral("suppress-sound"), true);
    }
    if (!content.threadIdentifier.isEmpty()) {
        hints.insert(threadHint, content.threadIdentifier);
    }
    if (content.image) {
        const NotificationImage& image = *content.image;
        // The notification protocol's raw image, a structure (iiibiiay).
        QDBusArgument data;
        data.beginStructure();
        data << image.width << image.height << image.rowStride << image.hasAlpha
             << image.bitsPerSample << image.channels << image.pixels;
        data.endStructure();
        hints.insert(QStringLiteral("image-data"), QVariant::fromValue(data));
    }
    return hints;
}

int FreedesktopNotificationCenter::expireTimeout(const NotificationContent& content) {
    // 0 never expires; -1 leaves the time on screen to the server.
    return content.interruptionLevel == NotificationInterruptionLevel::critical ? 0 : -1;
}

QCoro::Task<> FreedesktopNotificationCenter::sendQueued() {
    const QPointer<FreedesktopNotificationCenter> self(this);
    while (!_queue.empty()) {
        const std::shared_ptr<Post> post = _queue.front();
        _queue.pop_front();
        _inFlight = post;
        const NotificationRequest& request = post->request;
        uint serverId = 0;
        PostOutcome outcome = PostOutcome::failed;
        if (_connection.isConnected()) {
            auto message =
                QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
            message << appName << serverIdFor(request.identifier) << QString()
                    << request.content.title << request.content.body << QStringList()
                    << hints(request.content) << expireTimeout(request.content);
            // Tells the timeout from a server that went away without answering: the bus
            // reports both as NoReply, the latter at once. Timers may fire a little early, so
            // half the time allowed counts as the timeout.
            const QDeadlineTimer answerTime(_timeoutMs / 2);
            const QDBusPendingCall call = _connection.asyncCall(message, _timeoutMs);
            const QDBusMessage reply = co_await call;
            if (self == nullptr) {
                co_return;
            }
            if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1) {
                serverId = reply.arguments().constFirst().toUInt();
                outcome = serverId != 0 ? PostOutcome::delivered : PostOutcome::failed;
            } else if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply") &&
                       answerTime.hasExpired()) {
                // The server has the call and is slow: it will most likely show it.
                outcome = PostOutcome::unanswered;
                qCDebug(lcNotifications)
                    << "notification server did not answer in time:" << request.identifier;
            } else {
                qCDebug(lcNotifications) << "notification not shown:" << request.identifier
                                         << reply.errorName() << reply.errorMessage();
            }
        }
        if (serverId != 0) {
            rememberServerId(request.identifier, serverId);
        }
        Q_EMIT postFinished(request.identifier, serverId);
        if (self == nullptr) {
            co_return;
        }
        _inFlight.reset();
        finish(*post, serverId, outcome);
        if (self == nullptr) {
            co_return;
        }
    }
    _sending = false;
}

void FreedesktopNotificationCenter::finish(Post& post, uint serverId, PostOutcome outcome) {
    post.serverId = serverId;
    post.outcome = outcome;
    post.finished = true;
    if (post.waiter) {
        std::exchange(post.waiter, {}).resume();
    }
}

void FreedesktopNotificationCenter::rememberServerId(const QString& identifier, uint serverId) {
    std::erase_if(_serverIds, [&](const auto& entry) {
        return entry.first == identifier || entry.second == serverId;
    });
    if (_serverIds.size() >= maxRememberedIds) {
        _serverIds.erase(_serverIds.begin());
    }
    _serverIds.emplace_back(identifier, serverId);
}

uint FreedesktopNotificationCenter::serverIdFor(const QString& identifier) const {
    const auto it = std::find_if(_serverIds.begin(), _serverIds.end(),
                                 [&](const auto& entry) { return entry.first == identifier; });
    return it == _serverIds.end() ? 0 : it->second;
}

void FreedesktopNotificationCenter::onNotificationClosed(uint serverId, uint) {
    std::erase_if(_serverIds, [&](const auto& entry) { return entry.second == serverId; });
}

} // namespace dorvelle
