#pragma once

#include "DBusMenuExporter.h"
#include "StatusNotifierTypes.h"

#include <QDBusConnection>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>

class QDBusServiceWatcher;

namespace dorvelle {

// A tray item published as org.kde.StatusNotifierItem: the tray protocol of KDE Plasma, the GNOME
// AppIndicator extension, Cinnamon, XFCE, waybar, swaybar and others. Unlike Qt's own tray icon it
// carries a text label (XAyatanaLabel) and the point where the item was clicked.
//
// The item lives at /StatusNotifierItem under a name of its own ("org.kde.StatusNotifierItem-
// PID-N", or the connection's unique name when that cannot be had), with its menu at /MenuBar.
// It registers with org.kde.StatusNotifierWatcher at start and again every time a watcher
// appears, so a restarted host shows it again. Setters tell the hosts (NewIcon, NewTitle,
// NewToolTip, XAyatanaNewLabel) only when the value really changed.
class StatusNotifierItem : public QObject {
    Q_OBJECT
public:
    static inline const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
    static inline const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
    static inline const QString itemPath = QStringLiteral("/StatusNotifierItem");
    static inline const QString menuPath = QStringLiteral("/MenuBar");

    StatusNotifierItem(QString id, QString title,
                       QDBusConnection connection = QDBusConnection::sessionBus(),
                       QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    // Exports the item and its menu and asks a watcher to show it. False when the item cannot
    // be exported (no bus, or the path is taken); registration with a watcher is reported by
    // registeredChanged.
    bool start();

    // A watcher has accepted the item and is still running.
    bool isRegistered() const { return _registered; }
    // Whether an attempt to register has finished (either way) since start.
    bool hasTriedRegistering() const { return _triedRegistering; }
    QString serviceName() const { return _serviceName; }

    // Several sizes of the same square image; the host picks the best fit.
    void setIcon(const QList<QImage>& images);
    void setTitle(const QString& title);
    // Text shown beside the icon by hosts that show labels; guide is the longest text expected,
    // for hosts that reserve its width.
    void setLabel(const QString& label, const QString& guide);
    void setToolTip(const QString& title, const QString& text);

    DBusMenuExporter& menu() { return *_menu; }

    // For the adaptor.
    QString id() const { return _id; }
    QString title() const { return _title; }
    const SniPixmapList& iconPixmaps() const { return _icon; }
    QString label() const { return _label; }
    QString labelGuide() const { return _labelGuide; }
    const SniToolTip& toolTip() const { return _toolTip; }

Q_SIGNALS:
    // Primary click (or the keyboard equivalent) at a global point; (0, 0) when the host has none.
    void activated(QPoint point);
    void secondaryActivated(QPoint point);
    // The host wants the context menu drawn by the application at point.
    void contextMenuRequested(QPoint point);
    void registeredChanged(bool registered);
    // The first registration attempt after start has finished, successful or not.
    void registrationTried();

    // Relayed to the hosts by the adaptor.
    void iconChanged();
    void titleChanged();
    void toolTipChanged();
    void labelChanged(const QString& label, const QString& guide);

private:
    void registerWithWatcher();
    void setRegistered(bool registered);

    QString _id;
    QString _title;
    QDBusConnection _connection;
    QString _serviceName;
    bool _ownsServiceName = false;
    bool _exported = false;
    bool _registered = false;
    bool _triedRegistering = false;
    SniPixmapList _icon;
    QString _label;
    QString _labelGuide;
    SniToolTip _toolTip;
    DBusMenuExporter* _menu;
    QDBusServiceWatcher* _watcherWatch = nullptr;
};

} // namespace dorvelle
