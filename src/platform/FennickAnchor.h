#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QPoint>
#include <QRectF>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QDBusServiceWatcher;

namespace dorvelle {

// The exchange with the Fennick menu-bar manager, which can draw a copy of Dorvelle's readout in
// a bar of its own and tells us where, so that the dropdown opens under that copy instead of
// under the tray icon. Three signals on the session bus, interface com.ombrix.Fennick, path
// /com/ombrix/Fennick:
//   requestDrawnAnchors()      sent by us once at start, asking the manager to send its anchors
//   drawnAnchors(a{sad})       received: application id → (x, y, width, height), top-left
//                              coordinates relative to the primary screen's top-left corner
//   glyphChanged(s)            sent by us with our application id when the readout looks
//                              different, 0.4 s after the last change, so the manager redraws
//                              its copy; only while an anchor exists
// The anchor belongs to the process that sent it: it is dropped when that sender leaves the bus,
// and before every use when its process no longer exists (a manager that crashed may leave its
// bus name to a dying connection for a moment).
class FennickAnchor : public QObject {
    Q_OBJECT
public:
    static inline const QString interfaceName = QStringLiteral("com.ombrix.Fennick");
    static inline const QString objectPath = QStringLiteral("/com/ombrix/Fennick");
    static inline const QString applicationId = QStringLiteral("com.ombrix.dorvelle");
    static constexpr std::chrono::milliseconds glyphDelay{400};

    // A restartable one-shot timer: start() replaces a pending call.
    class Timer {
    public:
        virtual ~Timer() = default;
        virtual void start(std::chrono::milliseconds delay, std::function<void()> call) = 0;
    };

    struct Environment {
        // The glyph debounce; a QTimer when absent.
        std::unique_ptr<Timer> timer;
        // Whether a process still exists (a null signal that fails with ESRCH says no); kill()
        // when absent.
        std::function<bool(qint64 pid)> processExists;
        // The global position of the primary screen's top-left corner, absent when there is no
        // screen; (0, 0) when this function is absent.
        std::function<std::optional<QPoint>()> primaryScreenOrigin;
    };

    explicit FennickAnchor(QDBusConnection connection = QDBusConnection::sessionBus(),
                           Environment environment = {}, QObject* parent = nullptr);
    ~FennickAnchor() override;

    // Listens for anchors and asks for them; once per object, later calls do nothing.
    void start();

    // Where the manager draws our readout, in global coordinates, after the liveness check.
    std::optional<QRectF> currentAnchor();

    // The readout's look changed; key changes whenever the drawn readout does.
    void glyphDidChange(const QString& key);

    // The process that sent the anchor, once the bus has told us (0 before).
    qint64 senderPid() const { return _senderPid; }

Q_SIGNALS:
    // The anchor appeared, moved or went away.
    void anchorChanged();

private Q_SLOTS:
    void onDrawnAnchors(const QDBusMessage& message);

private:
    void setAnchor(std::optional<QRectF> anchor);
    void clearAnchor();
    void watchSender(const QString& sender);
    void lookUpSenderPid(const QString& sender);
    void sendGlyphChanged(const QString& key);

    QDBusConnection _connection;
    Environment _environment;
    bool _started = false;
    std::optional<QRectF> _anchor;
    QString _sender;
    qint64 _senderPid = 0;
    bool _senderGone = false;
    QDBusServiceWatcher* _senderWatcher = nullptr;
    QString _lastGlyph;
};

} // namespace dorvelle
