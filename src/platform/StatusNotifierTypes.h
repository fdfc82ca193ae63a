#pragma once

// The value types the StatusNotifierItem and com.canonical.dbusmenu protocols carry, with their
// D-Bus marshalling.

#include <QByteArray>
#include <QDBusArgument>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

namespace dorvelle {

// One image of an icon: width, height and ARGB32 pixels in network byte order (signature iiay).
struct SniPixmap {
    qint32 width = 0;
    qint32 height = 0;
    QByteArray argb;

    bool operator==(const SniPixmap&) const = default;
};
using SniPixmapList = QList<SniPixmap>;

// Signature (sa(iiay)ss): icon name, icon images, title, text.
struct SniToolTip {
    QString iconName;
    SniPixmapList pixmaps;
    QString title;
    QString text;

    bool operator==(const SniToolTip&) const = default;
};

// One node of a dbusmenu layout, signature (ia{sv}av): the children travel as variants holding
// nodes of the same shape.
struct DBusMenuLayoutItem {
    qint32 id = 0;
    QVariantMap properties;
    QList<DBusMenuLayoutItem> children;
};

// Signature (ia{sv}).
struct DBusMenuItemProperties {
    qint32 id = 0;
    QVariantMap properties;
};
using DBusMenuItemPropertiesList = QList<DBusMenuItemProperties>;

// Signature (ias).
struct DBusMenuItemKeys {
    qint32 id = 0;
    QStringList properties;
};
using DBusMenuItemKeysList = QList<DBusMenuItemKeys>;

// Signature (isvu): one event of EventGroup.
struct DBusMenuEvent {
    qint32 id = 0;
    QString eventId;
    QDBusVariant data;
    quint32 timestamp = 0;
};
using DBusMenuEventList = QList<DBusMenuEvent>;

// The image converted to the protocol's pixel layout, whatever format it came in.
SniPixmap toSniPixmap(const QImage& image);

// Makes the types above known to QtDBus; safe to call more than once.
void registerStatusNotifierTypes();

QDBusArgument& operator<<(QDBusArgument& argument, const SniPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& argument, SniPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& argument, const SniToolTip& toolTip);
const QDBusArgument& operator>>(const QDBusArgument& argument, SniToolTip& toolTip);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayoutItem& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayoutItem& item);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemProperties& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemProperties& item);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemKeys& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemKeys& item);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& event);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& event);

} // namespace dorvelle

Q_DECLARE_METATYPE(dorvelle::SniPixmap)
Q_DECLARE_METATYPE(dorvelle::SniToolTip)
Q_DECLARE_METATYPE(dorvelle::DBusMenuLayoutItem)
Q_DECLARE_METATYPE(dorvelle::DBusMenuItemProperties)
Q_DECLARE_METATYPE(dorvelle::DBusMenuItemKeys)
Q_DECLARE_METATYPE(dorvelle::DBusMenuEvent)
