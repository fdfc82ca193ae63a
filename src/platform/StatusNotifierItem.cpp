/*
 * Publishes a tray item on D-Bus. StatusNotifierItem holds the state, and the adaptor created in
 * its constructor exposes that state as org.kde.StatusNotifierItem properties, turns host method
 * calls into the item's signals and relays the item's change signals as the protocol's signals.
 * start() must run after construction: it exports the item and its menu, takes a bus name and
 * registers with the watcher, and it registers again whenever the watcher's owner changes. Replies
 * from the watcher arrive asynchronously and set the registered flag.
 */
#include "StatusNotifierItem.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>

namespace dorvelle {
namespace {

// A host that does not answer within this is taken as absent; the next watcher start retries.
constexpr int registrationTimeoutMs = 5000;

// Each call returns one more than the last, starting at 1, so two items started in one process ask
// for different names, e.g. ...-PID-1 and then ...-PID-2.
int nextInstance() {
    static int instances = 0;
    return ++instances;
}

} // namespace

// The org.kde.StatusNotifierItem interface over a StatusNotifierItem.
class StatusNotifierItemAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconThemePath READ empty)
    Q_PROPERTY(QString IconName READ empty)
    Q_PROPERTY(dorvelle::SniPixmapList IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ empty)
    Q_PROPERTY(dorvelle::SniPixmapList OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ empty)
    Q_PROPERTY(dorvelle::SniPixmapList AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ empty)
    Q_PROPERTY(dorvelle::SniToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
    Q_PROPERTY(QString XAyatanaLabel READ label)
    Q_PROPERTY(QString XAyatanaLabelGuide READ labelGuide)
    Q_PROPERTY(uint XAyatanaOrderingIndex READ orderingIndex)
public:
    // As a QDBusAbstractAdaptor child of the item, it is destroyed with the item and is exported
    // by registerObject with ExportAdaptors.
    explicit StatusNotifierItemAdaptor(StatusNotifierItem* item)
        : QDBusAbstractAdaptor(item)
        , _item(item) {
        // Each change signal of the item is forwarded to the D-Bus signal of the same meaning;
        // labelChanged hands its label and guide straight to XAyatanaNewLabel.
        connect(item, &StatusNotifierItem::iconChanged, this, &StatusNotifierItemAdaptor::NewIcon);
        connect(item, &StatusNotifierItem::titleChanged, this,
                &StatusNotifierItemAdaptor::NewTitle);
        connect(item, &StatusNotifierItem::toolTipChanged, this,
                &StatusNotifierItemAdaptor::NewToolTip);
        connect(item, &StatusNotifierItem::labelChanged, this,
                &StatusNotifierItemAdaptor::XAyatanaNewLabel);
    }

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return _item->id(); }
    QString title() const { return _item->title(); }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    // Serves every icon-name and theme-path property, so the icon is given only as pixmaps.
    QString empty() const { return {}; }
    SniPixmapList iconPixmap() const { return _item->iconPixmaps(); }
    // Overlay and attention pixmaps are always empty lists.
    SniPixmapList noPixmaps() const { return {}; }
    SniToolTip toolTip() const { return _item->toolTip(); }
    // The primary click is ours (the dropdown); the menu is for the secondary one.
    bool itemIsMenu() const { return false; }
    // Must name the same path that start() exports the menu on.
    QDBusObjectPath menu() const { return QDBusObjectPath(StatusNotifierItem::menuPath); }
    QString label() const { return _item->label(); }
    QString labelGuide() const { return _item->labelGuide(); }
    uint orderingIndex() const { return 0; }

public Q_SLOTS:
    // The host's coordinates are passed on unchanged; the item's activated signal documents (0, 0)
    // as the case where the host has no point.
    void Activate(int x, int y) { Q_EMIT _item->activated(QPoint(x, y)); }
    void SecondaryActivate(int x, int y) { Q_EMIT _item->secondaryActivated(QPoint(x, y)); }
    void ContextMenu(int x, int y) { Q_EMIT _item->contextMenuRequested(QPoint(x, y)); }
    // Scrolling is accepted so the call succeeds, but it does nothing.
    void Scroll(int, const QString&) {}
    // Wayland activation tokens are handed to the next window shown through the environment,
    // where Qt's Wayland plugin looks for one.
    void ProvideXdgActivationToken(const QString& token) {
        // A later token replaces an earlier one; the variable stays set after the window is shown.
        qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
    }

Q_SIGNALS:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);
    void XAyatanaNewLabel(const QString& label, const QString& guide);

private:
    // Not owned: the item owns the adaptor, so the pointer is valid for the adaptor's whole life.
    StatusNotifierItem* _item;
};

StatusNotifierItem::StatusNotifierItem(QString id, QString title, QDBusConnection connection,
                                       QObject* parent)
    : QObject(parent)
    , _id(std::move(id))
    , _title(std::move(title))
    , _connection(std::move(connection))
    , _menu(new DBusMenuExporter(this)) {
    // Runs before the adaptor exists, so the pixmap and tooltip property types are known when the
    // item is exported.
    registerStatusNotifierTypes();
    // Only the tooltip starts from the title; setTitle later leaves the tooltip title unchanged.
    _toolTip.title = _title;
    new StatusNotifierItemAdaptor(this);
}

// The flags record what start() achieved, so only that is undone; a unique name in use is not
// released.
StatusNotifierItem::~StatusNotifierItem() {
    if (_exported) {
        _connection.unregisterObject(itemPath);
    }
    if (_ownsServiceName) {
        _connection.unregisterService(_serviceName);
    }
}

bool StatusNotifierItem::start() {
    // A second start() reports the earlier success without exporting again; without a bus it
    // returns false.
    if (_exported || !_connection.isConnected()) {
        return _exported;
    }
    if (!_connection.registerObject(itemPath, this, QDBusConnection::ExportAdaptors)) {
        return false;
    }
    if (!_menu->registerOn(_connection, menuPath)) {
        // Withdraws the item so that a failed start leaves nothing exported and a later start()
        // can try again.
        _connection.unregisterObject(itemPath);
        return false;
    }
    _exported = true;

    // The name the hosts know us by. Hosts written for the first protocol revision expect this
    // form; any host accepts the unique name when it cannot be had.
    const QString wanted = QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                               .arg(QCoreApplication::applicationPid())
                               .arg(nextInstance());
    _ownsServiceName = _connection.registerService(wanted);
    // For example, with pid 4242 the first item asks for org.kde.StatusNotifierItem-4242-1; when
    // that is refused, the connection's unique name is what hosts get.
    _serviceName = _ownsServiceName ? wanted : _connection.baseService();

    _watcherWatch = new QDBusServiceWatcher(watcherService, _connection,
                                            QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(_watcherWatch, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                // An empty new owner means the watcher left, so the item counts as unregistered;
                // any new owner is a fresh watcher that must be told about the item again.
                if (newOwner.isEmpty()) {
                    setRegistered(false);
                } else {
                    registerWithWatcher();
                }
            });
    // A watcher that is already running causes no owner change, so the first registration is sent
    // here.
    registerWithWatcher();
    return true;
}

void StatusNotifierItem::registerWithWatcher() {
    QDBusMessage call = QDBusMessage::createMethodCall(
        watcherService, watcherPath, watcherService, QStringLiteral("RegisterStatusNotifierItem"));
    call << _serviceName;
    auto* pending =
        new QDBusPendingCallWatcher(_connection.asyncCall(call, registrationTimeoutMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                // Deferred because the pending-call watcher is still emitting this signal.
                finished->deleteLater();
                setRegistered(!finished->isError());
                // The flag is never reset, so registrationTried fires at most once per item, after
                // the first reply or timeout.
                if (!_triedRegistering) {
                    _triedRegistering = true;
                    Q_EMIT registrationTried();
                }
            });
}

void StatusNotifierItem::setRegistered(bool registered) {
    // Repeated results, such as each successful re-registration, emit nothing.
    if (registered == _registered) {
        return;
    }
    _registered = registered;
    Q_EMIT registeredChanged(registered);
}

void StatusNotifierItem::setIcon(const QList<QImage>& images) {
    SniPixmapList icon;
    icon.reserve(images.size());
    for (const QImage& image : images) {
        // Null images are dropped; when every image is null the icon becomes an empty list.
        if (!image.isNull()) {
            icon.append(toSniPixmap(image));
        }
    }
    // Compared after conversion, so setting the same images again tells the hosts nothing.
    if (icon == _icon) {
        return;
    }
    _icon = std::move(icon);
    Q_EMIT iconChanged();
}

void StatusNotifierItem::setTitle(const QString& title) {
    if (title == _title) {
        return;
    }
    _title = title;
    Q_EMIT titleChanged();
}

void StatusNotifierItem::setLabel(const QString& label, const QString& guide) {
    // A change in either the label or the guide alone is enough to emit.
    if (label == _label && guide == _labelGuide) {
        return;
    }
    _label = label;
    _labelGuide = guide;
    Q_EMIT labelChanged(_label, _labelGuide);
}

void StatusNotifierItem::setToolTip(const QString& title, const QString& text) {
    if (title == _toolTip.title && text == _toolTip.text) {
        return;
    }
    _toolTip.title = title;
    _toolTip.text = text;
    Q_EMIT toolTipChanged();
}

} // namespace dorvelle

#include "StatusNotifierItem.moc"
