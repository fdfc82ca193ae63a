/*
 * Serves a flat menu over com.canonical.dbusmenu. The exporter's constructor makes a
 * DBusMenuAdaptor, which Qt deletes with the exporter; each bus call on the adaptor becomes a call
 * to layout, itemProperties or handleEvent, and layoutUpdated is relayed as LayoutUpdated. Ids map
 * to entries by position plus one, and only the root (id 0) has children. The bus sees nothing
 * until registerOn succeeds, and the destructor unregisters only a path that registration stored.
 */
#include "DBusMenuExporter.h"

#include <QDBusAbstractAdaptor>
#include <QDBusVariant>

namespace dorvelle {
namespace {

// Item ids: 0 is the root, entry i has id i + 1.
constexpr int rootId = 0;

// An empty list of names means every property; names the item lacks are skipped, so the result may
// hold fewer keys than were asked for.
QVariantMap filtered(const QVariantMap& all, const QStringList& names) {
    if (names.isEmpty()) {
        return all;
    }
    QVariantMap some;
    for (const QString& name : names) {
        if (const auto found = all.constFind(name); found != all.cend()) {
            some.insert(name, *found);
        }
    }
    return some;
}

} // namespace

// The com.canonical.dbusmenu interface over a DBusMenuExporter.
class DBusMenuAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)
public:
    // Parented to the menu, so it lives and dies with the exporter, and registerOn's
    // ExportAdaptors flag is what puts it on the bus.
    explicit DBusMenuAdaptor(DBusMenuExporter* menu)
        : QDBusAbstractAdaptor(menu)
        , _menu(menu) {
        connect(menu, &DBusMenuExporter::layoutUpdated, this, &DBusMenuAdaptor::LayoutUpdated);
    }

    uint version() const { return 3; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public Q_SLOTS:
    // Fills the layout through the out parameter and returns the current revision, so a host can
    // match it against later LayoutUpdated signals.
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                   dorvelle::DBusMenuLayoutItem& layout) {
        layout = _menu->layout(parentId, recursionDepth, propertyNames);
        return _menu->revision();
    }
    dorvelle::DBusMenuItemPropertiesList GetGroupProperties(const QList<int>& ids,
                                                            const QStringList& propertyNames) {
        DBusMenuItemPropertiesList result;
        for (const int id : ids) {
            // Ids that are neither the root nor an entry are left out of the reply rather than
            // answered with an empty map.
            if (id == rootId || (id > 0 && id <= _menu->entries().size())) {
                result.append({id, _menu->itemProperties(id, propertyNames)});
            }
        }
        return result;
    }
    QDBusVariant GetProperty(int id, const QString& name) {
        // An unknown id or property name yields an invalid variant, because itemProperties returns
        // an empty map for an unknown id.
        return QDBusVariant(_menu->itemProperties(id).value(name));
    }
    void Event(int id, const QString& eventId, const QDBusVariant&, uint) {
        _menu->handleEvent(id, eventId);
    }
    // Returns the ids handleEvent rejected; the root counts as known, so it is never listed.
    QList<int> EventGroup(const dorvelle::DBusMenuEventList& events) {
        QList<int> unknown;
        for (const DBusMenuEvent& event : events) {
            if (!_menu->handleEvent(event.id, event.eventId)) {
                unknown.append(event.id);
            }
        }
        return unknown;
    }
    // Always false: the hosts are told to refresh through setEntries, never through these calls.
    bool AboutToShow(int) { return false; }
    QList<int> AboutToShowGroup(const QList<int>&, QList<int>& idErrors) {
        idErrors.clear();
        return {};
    }

Q_SIGNALS:
    void ItemsPropertiesUpdated(const dorvelle::DBusMenuItemPropertiesList& updated,
                                const dorvelle::DBusMenuItemKeysList& removed);
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

private:
    DBusMenuExporter* _menu;
};

// QDBusConnection has no default constructor, so a named connection that is not connected fills
// the member until registerOn replaces it.
DBusMenuExporter::DBusMenuExporter(QObject* parent)
    : QObject(parent)
    , _connection(QStringLiteral("unconnected")) {
    registerStatusNotifierTypes();
    new DBusMenuAdaptor(this);
}

DBusMenuExporter::~DBusMenuExporter() {
    if (!_path.isEmpty()) {
        _connection.unregisterObject(_path);
    }
}

// On failure nothing is stored, so the destructor will not try to unregister a path this object
// never held.
bool DBusMenuExporter::registerOn(QDBusConnection connection, const QString& path) {
    if (!connection.registerObject(path, this, QDBusConnection::ExportAdaptors)) {
        return false;
    }
    _connection = connection;
    _path = path;
    return true;
}

// An equal list changes nothing: no revision bump and no signal. Otherwise revision 1 becomes 2
// and LayoutUpdated(2, 0) goes out for the root.
void DBusMenuExporter::setEntries(QList<Entry> entries) {
    if (entries == _entries) {
        return;
    }
    _entries = std::move(entries);
    ++_revision;
    Q_EMIT layoutUpdated(_revision, rootId);
}

// The root only carries children-display; a separator carries only its type. Id 3 reads
// _entries[2].
QVariantMap DBusMenuExporter::itemProperties(int id, const QStringList& propertyNames) const {
    QVariantMap all;
    if (id == rootId) {
        all.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    } else if (id > 0 && id <= _entries.size()) {
        const Entry& entry = _entries[id - 1];
        if (entry.kind == Entry::Kind::separator) {
            all.insert(QStringLiteral("type"), QStringLiteral("separator"));
        } else {
            all.insert(QStringLiteral("label"), entry.label);
            all.insert(QStringLiteral("enabled"), entry.enabled);
            all.insert(QStringLiteral("visible"), true);
        }
    }
    return filtered(all, propertyNames);
}

// Depth 0 returns the item alone; any other depth, -1 included, lists every entry under the root,
// each without children. A parent other than the root gets no children.
DBusMenuLayoutItem DBusMenuExporter::layout(int parentId, int depth,
                                            const QStringList& propertyNames) const {
    DBusMenuLayoutItem item{parentId, itemProperties(parentId, propertyNames), {}};
    // Only the root has children.
    if (parentId == rootId && depth != 0) {
        for (int i = 0; i < _entries.size(); ++i) {
            item.children.append({i + 1, itemProperties(i + 1, propertyNames), {}});
        }
    }
    return item;
}

// Ids below 1 or past the last entry are unknown except the root, which is accepted. Only a
// "clicked" event on an enabled action emits triggered, with the index id - 1 (id 1 gives
// triggered(0)); any other event on a known id is accepted and ignored.
bool DBusMenuExporter::handleEvent(int id, const QString& eventId) {
    if (id <= 0 || id > _entries.size()) {
        return id == rootId;
    }
    const Entry& entry = _entries[id - 1];
    if (eventId == QLatin1String("clicked") && entry.kind == Entry::Kind::action && entry.enabled) {
        Q_EMIT triggered(id - 1);
    }
    return true;
}

} // namespace dorvelle

#include "DBusMenuExporter.moc"
