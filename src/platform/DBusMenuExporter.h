#pragma once

#include "StatusNotifierTypes.h"

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>

namespace dorvelle {

// A flat menu published over com.canonical.dbusmenu, the menu protocol of StatusNotifierItem
// hosts: each entry is an action with a label or a separator. A host's "clicked" event on an
// action comes back as triggered(index of the entry).
class DBusMenuExporter : public QObject {
    Q_OBJECT
public:
    struct Entry {
        enum class Kind { action, separator };
        Kind kind = Kind::action;
        QString label;
        bool enabled = true;

        bool operator==(const Entry&) const = default;
    };

    explicit DBusMenuExporter(QObject* parent = nullptr);
    ~DBusMenuExporter() override;

    // Exports the menu at path; false when the path is taken.
    bool registerOn(QDBusConnection connection, const QString& path);

    // A new list bumps the layout revision and tells the hosts.
    void setEntries(QList<Entry> entries);
    const QList<Entry>& entries() const { return _entries; }
    quint32 revision() const { return _revision; }

    // The layout below parentId (0 = the root) down to depth levels (-1 = all), with only the
    // named properties (all when empty).
    DBusMenuLayoutItem layout(int parentId, int depth, const QStringList& propertyNames) const;
    // The properties of one item; empty for an unknown id.
    QVariantMap itemProperties(int id, const QStringList& propertyNames = {}) const;
    // Handles a host's event; false for an unknown id.
    bool handleEvent(int id, const QString& eventId);

Q_SIGNALS:
    void triggered(int index);
    // For the adaptor: the layout under parent changed.
    void layoutUpdated(quint32 revision, int parent);

private:
    QList<Entry> _entries;
    quint32 _revision = 1;
    QDBusConnection _connection;
    QString _path;
};

} // namespace dorvelle
