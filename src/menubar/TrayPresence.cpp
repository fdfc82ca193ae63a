#include "TrayPresence.h"

#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace dorvelle {
namespace {

// The menu entries, in the order of the dbusmenu entries and the QMenu actions.
enum MenuEntry { settingsEntry = 0, helpEntry = 2, quitEntry = 4 };

QIcon iconOf(const QList<QImage>& images) {
    QIcon icon;
    for (const QImage& image : images) {
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace

TrayPresence::TrayPresence(QDBusConnection bus, TrayAvailability systemTrayAvailable,
                           QObject* parent)
    : QObject(parent)
    , _bus(std::move(bus))
    , _systemTrayAvailable(systemTrayAvailable
                               ? std::move(systemTrayAvailable)
                               : [] { return QSystemTrayIcon::isSystemTrayAvailable(); })
    , _item(new StatusNotifierItem(itemId, itemTitle, _bus, this))
    , _menu(std::make_unique<QMenu>()) {
    using Kind = DBusMenuExporter::Entry::Kind;
    _item->menu().setEntries({
        {Kind::action, QStringLiteral("Settings\u2026"), true},
        {Kind::separator, {}, true},
        {Kind::action, QStringLiteral("Dorvelle Help"), true},
        {Kind::separator, {}, true},
        {Kind::action, QStringLiteral("Quit"), true},
    });
    connect(&_item->menu(), &DBusMenuExporter::triggered, this, [this](int entry) {
        switch (entry) {
        case settingsEntry:
            Q_EMIT settingsRequested();
            break;
        case helpEntry:
            Q_EMIT helpRequested();
            break;
        case quitEntry:
            Q_EMIT quitRequested();
            break;
        default:
            break;
        }
    });
    // The same entries for the fallback icon and for hosts that ask the application to draw
    // the menu itself.
    _menu->addAction(QStringLiteral("Settings\u2026"), this, &TrayPresence::settingsRequested);
    _menu->addSeparator();
    _menu->addAction(QStringLiteral("Dorvelle Help"), this, &TrayPresence::helpRequested);
    _menu->addSeparator();
    _menu->addAction(QStringLiteral("Quit"), this, &TrayPresence::quitRequested);

    connect(_item, &StatusNotifierItem::activated, this, &TrayPresence::activateAt);
    connect(_item, &StatusNotifierItem::contextMenuRequested, this,
            [this](QPoint point) { _menu->popup(point.isNull() ? QCursor::pos() : point); });
    connect(_item, &StatusNotifierItem::registrationTried, this, &TrayPresence::chooseHost);
    connect(_item, &StatusNotifierItem::registeredChanged, this, &TrayPresence::chooseHost);
}

TrayPresence::~TrayPresence() = default;

void TrayPresence::start() {
    _itemExported = _item->start();
    if (!_itemExported) {
        // No bus at all: only the fallback can show anything.
        chooseHost();
    }
}

QSystemTrayIcon* TrayPresence::systemTrayIcon() const {
    return _host == Host::systemTray ? _fallback : nullptr;
}

void TrayPresence::activateAt(QPoint point) {
    // Some hosts send (0, 0) for "no position": the pointer is the best guess then.
    const QPoint at = point.isNull() ? QCursor::pos() : point;
    Q_EMIT activated(QRect(at, QSize(0, 0)));
}

void TrayPresence::chooseHost() {
    if (_item->isRegistered()) {
        _watcherSeen = true;
        setHost(Host::statusNotifier);
    } else if (_watcherSeen) {
        // The tray host is restarting: the item registers again when its watcher is back. A
        // stand-in icon now could become a second item then (Qt's own tray icon speaks the
        // same protocol on such desktops).
        setHost(Host::none);
    } else if (!_itemExported || _item->hasTriedRegistering()) {
        setHost(_systemTrayAvailable() ? Host::systemTray : Host::none);
    }
}

void TrayPresence::setHost(Host host) {
    if (host == _host) {
        return;
    }
    _host = host;
    if (host == Host::systemTray) {
        if (!_fallback) {
            _fallback = new QSystemTrayIcon(this);
            _fallback->setContextMenu(_menu.get());
            connect(_fallback, &QSystemTrayIcon::activated, this,
                    [this](QSystemTrayIcon::ActivationReason reason) {
                        if (reason != QSystemTrayIcon::Trigger) {
                            return;
                        }
                        const QRect geometry = _fallback->geometry();
                        Q_EMIT activated(geometry.isValid() ? geometry
                                                            : QRect(QCursor::pos(), QSize(0, 0)));
                    });
        }
        applyToSystemTray();
        _fallback->show();
    } else if (_fallback) {
        _fallback->hide();
    }
    Q_EMIT hostChanged(host);
}

void TrayPresence::applyToSystemTray() {
    if (!_fallback) {
        return;
    }
    _fallback->setIcon(iconOf(_appearance.icons));
    _fallback->setToolTip(_appearance.toolTip);
}

void TrayPresence::setAppearance(const Appearance& appearance) {
    if (appearance == _appearance) {
        return;
    }
    _appearance = appearance;
    _item->setIcon(appearance.icons);
    _item->setLabel(appearance.label, appearance.label);
    _item->setToolTip(itemTitle, appearance.toolTip);
    applyToSystemTray();
}

} // namespace dorvelle
