#pragma once

#include "StatusNotifierItem.h"

#include <QDBusConnection>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace dorvelle {

// The application's item in the desktop's tray.
//
// It is published as a StatusNotifierItem, which every current tray host understands and which
// carries a text label and the clicked point. While no StatusNotifierWatcher takes it (an older
// X11 desktop with only an XEmbed tray), a QSystemTrayIcon stands in, and is put away again once
// a watcher has taken the item; a watcher that restarts later gets the item back without the
// stand-in. Both offer the same menu: Settings…, Dorvelle Help, Quit.
class TrayPresence : public QObject {
    Q_OBJECT
public:
    struct Appearance {
        // Text beside the icon, for hosts that show one; empty for none.
        QString label;
        QString toolTip;
        // The same square image at several sizes.
        QList<QImage> icons;

        bool operator==(const Appearance&) const = default;
    };

    enum class Host {
        // Nothing shows the item (yet): no watcher, and no XEmbed tray either.
        none,
        statusNotifier,
        systemTray,
    };

    static inline const QString itemId = QStringLiteral("dorvelle");
    static inline const QString itemTitle = QStringLiteral("Dorvelle");

    // Whether an XEmbed tray is there for the fallback icon.
    using TrayAvailability = std::function<bool()>;

    explicit TrayPresence(QDBusConnection bus = QDBusConnection::sessionBus(),
                          TrayAvailability systemTrayAvailable = {}, QObject* parent = nullptr);
    ~TrayPresence() override;

    // Publishes the item; the host is known once the first registration attempt has ended.
    void start();

    void setAppearance(const Appearance& appearance);
    const Appearance& appearance() const { return _appearance; }

    Host host() const { return _host; }
    StatusNotifierItem& item() { return *_item; }
    QMenu* menu() const { return _menu.get(); }
    // The fallback icon while it is in use; null otherwise.
    QSystemTrayIcon* systemTrayIcon() const;

Q_SIGNALS:
    // The item was clicked; anchor is the item's rectangle, or a point, in global coordinates.
    void activated(QRect anchor);
    void settingsRequested();
    void helpRequested();
    void quitRequested();
    void hostChanged(dorvelle::TrayPresence::Host host);

private:
    void chooseHost();
    void setHost(Host host);
    void applyToSystemTray();
    void activateAt(QPoint point);

    QDBusConnection _bus;
    TrayAvailability _systemTrayAvailable;
    StatusNotifierItem* _item;
    // A QMenu cannot have a QObject parent.
    std::unique_ptr<QMenu> _menu;
    QSystemTrayIcon* _fallback = nullptr;
    Appearance _appearance;
    Host _host = Host::none;
    bool _itemExported = false;
    // A watcher has taken the item at least once in this run.
    bool _watcherSeen = false;
};

} // namespace dorvelle
