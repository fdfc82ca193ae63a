/*
 * Follows a rectangle published on the bus for this application. start subscribes to drawnAnchors
 * and asks for a fresh payload; each payload is checked, moved by the primary screen origin and
 * stored, with anchorChanged on every change. The sending bus name is tracked with a service
 * watcher and a process id lookup, and the anchor is cleared when the name leaves, the lookup
 * fails, or the process is found gone when currentAnchor is read. glyphDidChange delays glyph keys
 * through the timer and sends glyphChanged only for the latest key while an anchor exists.
 */
#include "FennickAnchor.h"

#include <QDBusArgument>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QList>
#include <QMap>
#include <QTimer>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <utility>

namespace dorvelle {

namespace {

// A new start replaces the pending call, so only the last one runs; the call is taken out before
// it runs, so a call that starts the timer again keeps its new call.
class QtTimer final : public FennickAnchor::Timer {
public:
    QtTimer() {
        _timer.setSingleShot(true);
        QObject::connect(&_timer, &QTimer::timeout, [this] {
            if (_call) {
                std::exchange(_call, {})();
            }
        });
    }
    void start(std::chrono::milliseconds delay, std::function<void()> call) override {
        _call = std::move(call);
        _timer.start(delay);
    }

private:
    QTimer _timer;
    std::function<void()> _call;
};

// Signal 0 only checks that the process exists; nothing is delivered to it.
bool processExists(qint64 pid) {
    // A process of another user answers EPERM: it exists.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// The rectangle for our id in a drawnAnchors payload; absent when the payload does not hold one
// that can be used (not a{sad}, no entry for us, not exactly four finite numbers, a negative
// size).
std::optional<QRectF> anchorIn(const QDBusMessage& message) {
    // The signature is checked first so qdbus_cast is only applied to a map of string to double
    // lists.
    if (message.signature() != QLatin1String("a{sad}") || message.arguments().size() != 1) {
        return std::nullopt;
    }
    const auto anchors = qdbus_cast<QMap<QString, QList<double>>>(message.arguments().constFirst());
    const auto it = anchors.constFind(FennickAnchor::applicationId);
    if (it == anchors.cend() || it->size() != 4) {
        return std::nullopt;
    }
    const QList<double>& v = *it;
    for (const double number : v) {
        if (!std::isfinite(number)) {
            return std::nullopt;
        }
    }
    // Position may be negative and a zero size is allowed: [10, 20, 30, 40] gives QRectF(10, 20,
    // 30, 40).
    if (v[2] < 0 || v[3] < 0) {
        return std::nullopt;
    }
    return QRectF(v[0], v[1], v[2], v[3]);
}

} // namespace

FennickAnchor::FennickAnchor(QDBusConnection connection, Environment environment, QObject* parent)
    : QObject(parent)
    , _connection(std::move(connection))
    , _environment(std::move(environment)) {
    // Any part the caller left empty gets the real implementation here, so the rest of the class
    // never checks for empty functions.
    if (!_environment.timer) {
        _environment.timer = std::make_unique<QtTimer>();
    }
    if (!_environment.processExists) {
        _environment.processExists = processExists;
    }
    if (!_environment.primaryScreenOrigin) {
        // The default origin (0, 0) leaves rectangles unmoved; an origin function returning
        // nullopt makes every payload clear the anchor.
        _environment.primaryScreenOrigin = [] { return std::optional<QPoint>(QPoint(0, 0)); };
    }
}

FennickAnchor::~FennickAnchor() = default;

void FennickAnchor::start() {
    // Runs once; on a disconnected connection _started stays false, so a later call can still
    // subscribe.
    if (_started || !_connection.isConnected()) {
        return;
    }
    _started = true;
    // An empty service matches this signal from any sender on the bus.
    _connection.connect(QString(), objectPath, interfaceName, QStringLiteral("drawnAnchors"), this,
                        SLOT(onDrawnAnchors(QDBusMessage)));
    _connection.send(QDBusMessage::createSignal(objectPath, interfaceName,
                                                QStringLiteral("requestDrawnAnchors")));
}

void FennickAnchor::onDrawnAnchors(const QDBusMessage& message) {
    const auto anchor = anchorIn(message);
    // The screen origin is only asked for when the payload held a usable rectangle.
    const auto origin = anchor ? _environment.primaryScreenOrigin() : std::nullopt;
    if (!anchor || !origin) {
        clearAnchor();
        return;
    }
    // A new sender, or the same name back after it left, starts tracking afresh; a pid of 0 turns
    // off the process check until the lookup answers.
    if (message.service() != _sender || _senderGone) {
        _sender = message.service();
        _senderPid = 0;
        _senderGone = false;
        watchSender(_sender);
        lookUpSenderPid(_sender);
    }
    setAnchor(anchor->translated(*origin));
}

void FennickAnchor::watchSender(const QString& sender) {
    // The old watcher goes first so only the current sender can clear the anchor.
    delete _senderWatcher;
    _senderWatcher = new QDBusServiceWatcher(sender, _connection,
                                             QDBusServiceWatcher::WatchForUnregistration, this);
    connect(_senderWatcher, &QDBusServiceWatcher::serviceUnregistered, this,
            [this](const QString& name) {
                if (name == _sender) {
                    _senderGone = true;
                    clearAnchor();
                }
            });
}

void FennickAnchor::lookUpSenderPid(const QString& sender) {
    auto call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
    call << sender;
    auto* watcher = new QDBusPendingCallWatcher(_connection.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, sender](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                if (sender != _sender) {
                    return; // a newer sender took over meanwhile
                }
                const QDBusPendingReply<uint> reply = *finished;
                if (reply.isError()) {
                    // The sender left before we could ask: its watcher may never have seen it.
                    _senderGone = true;
                    clearAnchor();
                    return;
                }
                _senderPid = reply.value();
            });
}

std::optional<QRectF> FennickAnchor::currentAnchor() {
    // The process check runs only with an anchor, a living sender and a known pid, so a sender
    // whose pid is not yet known keeps its anchor.
    if (_anchor && !_senderGone && _senderPid > 0 && !_environment.processExists(_senderPid)) {
        _senderGone = true;
        clearAnchor();
    }
    return _anchor;
}

// A repeated key is ignored. For keys A then B inside glyphDelay, the callback for A finds B is
// latest and sends nothing; only B is sent.
void FennickAnchor::glyphDidChange(const QString& key) {
    if (key == _lastGlyph) {
        return;
    }
    _lastGlyph = key;
    _environment.timer->start(glyphDelay, [this, key] {
        if (key == _lastGlyph) {
            sendGlyphChanged(key);
        }
    });
}

// The key is not sent; the signal carries only applicationId. Reading currentAnchor here may clear
// the anchor if the sender's process has gone.
void FennickAnchor::sendGlyphChanged(const QString&) {
    if (!_connection.isConnected() || !currentAnchor()) {
        return;
    }
    auto signal =
        QDBusMessage::createSignal(objectPath, interfaceName, QStringLiteral("glyphChanged"));
    signal << applicationId;
    _connection.send(signal);
}

void FennickAnchor::setAnchor(std::optional<QRectF> anchor) {
    // An equal rectangle, or nullopt twice, emits nothing.
    if (anchor == _anchor) {
        return;
    }
    _anchor = anchor;
    Q_EMIT anchorChanged();
}

void FennickAnchor::clearAnchor() {
    setAnchor(std::nullopt);
}

} // namespace dorvelle
