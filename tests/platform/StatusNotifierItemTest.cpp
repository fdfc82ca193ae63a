// The tray item as a tray host sees it: a watcher stand-in and a "host" connection on a private
// session bus read the item's properties, listen to its signals and click it, all over the bus.
#include "StatusNotifierItem.h"
#include "BusCallsOnLoop.h"
#include "StatusNotifierTypes.h"
#include "StatusNotifierWatcherStandIn.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace dorvelle;
using namespace dorvelle::testing;

namespace {

const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");

// Counts the signals of one item as a host's connection receives them.
class SignalLog : public QObject {
    Q_OBJECT
public:
    QStringList received;
public Q_SLOTS:
    void onSignal(const QDBusMessage& message) { received.append(message.member()); }
};

QImage filled(int side, QColor colour) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

} // namespace

// Each test function gets a fresh host connection and watcher from init(), and builds its items
// with startedItem(), so no test sees another's registrations.
class StatusNotifierItemTest : public QObject {
    Q_OBJECT

    int _connections = 0;
    // QDBusConnection cannot be built without a name; init() assigns a real connection before
    // every test, so this one is never used for calls.
    QDBusConnection _host{QStringLiteral("unset")};
    // Held by pointer so a test can take the watcher off the bus by destroying it and bring a new
    // one up with startWatcher().
    std::unique_ptr<StatusNotifierWatcherStandIn> _watcher;

    // connectToBus hands back the existing connection when a name is already in use, and earlier
    // connections are never disconnected, so the counter gives every item and host its own bus
    // identity. The counter runs across test functions because the test object lives for the whole
    // run.
    QDBusConnection newConnection() {
        return QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                             QStringLiteral("c%1").arg(++_connections));
    }
    // Takes its name from the same counter, so a watcher started again within one test never
    // reuses the name of the one just destroyed.
    void startWatcher() {
        _watcher = std::make_unique<StatusNotifierWatcherStandIn>(
            QStringLiteral("watcher%1").arg(++_connections));
    }

    // Calls from the host connection.
    QDBusMessage call(const QString& service, const QString& path, const QString& interface,
                      const QString& method, const QVariantList& arguments = {}) {
        // Sent on _host, so the item sees the host's connection as the caller, the same as a real
        // tray host.
        return callOnLoop(_host, service, path, interface, method, arguments);
    }
    // Reads through the bus under the item's own service name, so the test checks what a host
    // receives rather than the C++ object's state.
    QVariant property(const StatusNotifierItem& item, const QString& name) {
        return propertyOnLoop(_host, item.serviceName(), StatusNotifierItem::itemPath,
                              itemInterface, name);
    }
    // Structured properties arrive as a QDBusArgument inside the QVariant; streaming it into T
    // needs an operator>> for T, as for SniPixmapList, SniToolTip and DBusMenuLayoutItem here.
    template <typename T>
    T demarshalled(const QVariant& value) {
        T result;
        value.value<QDBusArgument>() >> result;
        return result;
    }
    // Returns nullptr only when start() fails, which every caller checks with QVERIFY(item).
    // Otherwise the item is returned whether registration succeeded or the 5 s wait ran out; tests
    // check isRegistered() themselves.
    std::unique_ptr<StatusNotifierItem> startedItem() {
        auto item = std::make_unique<StatusNotifierItem>(
            QStringLiteral("dorvelle"), QStringLiteral("Dorvelle"), newConnection());
        if (!item->start()) {
            qWarning("the item did not start");
            return nullptr;
        }
        // The spy exists before the check, so an emission that comes after hasTriedRegistering()
        // returns false is still caught by wait(). If the attempt already finished inside start(),
        // waiting is skipped, because the signal will not come again and wait() would just use up
        // the full 5 s.
        QSignalSpy tried(item.get(), &StatusNotifierItem::registrationTried);
        if (!item->hasTriedRegistering()) {
            tried.wait(5000);
        }
        return item;
    }

private Q_SLOTS:
    void init() {
        // Registered before anything is read, so the structured property types can be
        // demarshalled.
        registerStatusNotifierTypes();
        _host = newConnection();
        QVERIFY(_host.isConnected());
        startWatcher();
    }
    // Items are freed by their unique_ptr at the end of each test; only the watcher outlives the
    // test body and has to be dropped here.
    void cleanup() { _watcher.reset(); }

    void registersUnderItsOwnName() {
        const auto item = startedItem();
        QVERIFY(item);
        QVERIFY(item->isRegistered());
        QCOMPARE(_watcher->registeredItems(), QStringList{item->serviceName()});
        QVERIFY(item->serviceName().startsWith(QStringLiteral("org.kde.StatusNotifierItem-")));
        // The name really leads to the item's connection.
        const QString owner = _host.interface()->serviceOwner(item->serviceName());
        // The watcher records the caller's unique name for each registration; matching it with the
        // owner of the well-known name shows that both belong to one connection.
        QCOMPARE(owner, _watcher->registrations().first().sender);
    }

    void fixedProperties() {
        const auto item = startedItem();
        QVERIFY(item);
        QCOMPARE(property(*item, QStringLiteral("Id")).toString(), QStringLiteral("dorvelle"));
        QCOMPARE(property(*item, QStringLiteral("Title")).toString(), QStringLiteral("Dorvelle"));
        QCOMPARE(property(*item, QStringLiteral("Category")).toString(),
                 QStringLiteral("ApplicationStatus"));
        QCOMPARE(property(*item, QStringLiteral("Status")).toString(), QStringLiteral("Active"));
        QCOMPARE(property(*item, QStringLiteral("ItemIsMenu")).toBool(), false);
        QCOMPARE(property(*item, QStringLiteral("Menu")).value<QDBusObjectPath>().path(),
                 QStringLiteral("/MenuBar"));
    }

    // Each size arrives whole, straight alpha, bytes in A R G B order whatever the host's
    // endianness: a half-transparent orange and an opaque blue pixel check all four channels.
    void iconPixmapsAtEverySizeInNetworkOrder() {
        const auto item = startedItem();
        QVERIFY(item);
        QList<QImage> images;
        for (const int side : {16, 22, 32, 48}) {
            // Read back in A R G B order, this first pixel is 80 ff 80 10. A little-endian dump of
            // the 32-bit value would start with 10 instead, so first[0] tells the byte order
            // apart.
            QImage image = filled(side, QColor(0xff, 0x80, 0x10, 0x80));
            // In the last pixel, blue is opaque, so its four bytes are exact after premultiplying
            // and pin down where G and B sit.
            image.setPixelColor(side - 1, side - 1, QColor(0x00, 0x00, 0xff));
            // A premultiplied source must still travel as straight alpha.
            images.append(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        }
        // Four sizes go out in one call, and the loop below expects them back in the same order,
        // one pixmap for each image.
        item->setIcon(images);
        const auto pixmaps =
            demarshalled<SniPixmapList>(property(*item, QStringLiteral("IconPixmap")));
        QCOMPARE(pixmaps.size(), 4);
        for (int i = 0; i < pixmaps.size(); ++i) {
            const SniPixmap& pixmap = pixmaps[i];
            const int side = images[i].width();
            QCOMPARE(pixmap.width, side);
            QCOMPARE(pixmap.height, side);
            // Four bytes per pixel with no row padding: 16 × 16 gives 1024 bytes, 48 × 48 gives
            // 9216.
            QCOMPARE(pixmap.argb.size(), side * side * 4);
            // Premultiplying rounds the colour channels a little; alpha is exact.
            const auto* first = reinterpret_cast<const uchar*>(pixmap.argb.constData());
            QCOMPARE(first[0], uchar(0x80));
            // Premultiplied at alpha 0x80, red 0xff is stored as about 0x80. A pixmap sent without
            // turning it back into straight alpha would fail this ±2 check.
            QVERIFY(qAbs(first[1] - 0xff) <= 2);
            QVERIFY(qAbs(first[2] - 0x80) <= 2);
            QVERIFY(qAbs(first[3] - 0x10) <= 2);
            // right(4) is the bottom-right pixel, the last one in row-major order.
            const QByteArray last = pixmap.argb.right(4);
            QCOMPARE(last, QByteArray::fromHex("ff0000ff"));
        }
    }

    void labelAndToolTip() {
        const auto item = startedItem();
        QVERIFY(item);
        // Label and guide are given the same text but are stored and read back as two separate
        // properties.
        item->setLabel(QStringLiteral("112\u2192 +3"), QStringLiteral("112\u2192 +3"));
        item->setToolTip(QStringLiteral("Dorvelle"),
                         QStringLiteral("112 mg/dL, steady - just now"));
        QCOMPARE(property(*item, QStringLiteral("XAyatanaLabel")).toString(),
                 QStringLiteral("112\u2192 +3"));
        QCOMPARE(property(*item, QStringLiteral("XAyatanaLabelGuide")).toString(),
                 QStringLiteral("112\u2192 +3"));
        const auto toolTip = demarshalled<SniToolTip>(property(*item, QStringLiteral("ToolTip")));
        QCOMPARE(toolTip.title, QStringLiteral("Dorvelle"));
        QCOMPARE(toolTip.text, QStringLiteral("112 mg/dL, steady - just now"));
    }

    // Hosts redraw on every signal: a value set again unchanged must not send one.
    void changeSignalsOnlyOnRealChange() {
        const auto item = startedItem();
        QVERIFY(item);
        // Stays alive until the end of the test. The bus connections below deliver into it by
        // pointer.
        SignalLog log;
        for (const QString& name :
             {QStringLiteral("NewIcon"), QStringLiteral("NewToolTip"), QStringLiteral("NewTitle"),
              QStringLiteral("XAyatanaNewLabel")}) {
            // A match on service, path, interface and member for each name, so only this item's
            // change signals are counted. connect() returns false if the slot string does not
            // match onSignal's signature.
            QVERIFY(_host.connect(item->serviceName(), StatusNotifierItem::itemPath, itemInterface,
                                  name, &log, SLOT(onSignal(QDBusMessage))));
        }
        const auto settleOnBus = [&] {
            // A round trip to the item: everything it sent before has arrived by then.
            property(*item, QStringLiteral("Id"));
            // The round trip only brings the signals to _host. Processing events is what
            // dispatches the queued signal messages to SignalLog.
            QCoreApplication::processEvents();
        };

        const QList<QImage> red{filled(16, Qt::red), filled(32, Qt::red)};
        // The icons are opaque red, so converting to RGB32 further down loses no information and
        // leaves the pixels the same.
        item->setIcon(red);
        item->setIcon(red);
        // The same pixels in another format are the same icon.
        item->setIcon({red[0].convertToFormat(QImage::Format_RGB32),
                       red[1].convertToFormat(QImage::Format_RGB32)});
        item->setLabel(QStringLiteral("112\u2192"), QStringLiteral("112\u2192"));
        item->setLabel(QStringLiteral("112\u2192"), QStringLiteral("112\u2192"));
        item->setToolTip(QStringLiteral("Dorvelle"), QStringLiteral("a"));
        item->setToolTip(QStringLiteral("Dorvelle"), QStringLiteral("a"));
        item->setTitle(QStringLiteral("Dorvelle"));
        settleOnBus();
        // Traced: the first setIcon sends NewIcon, while the repeat and the RGB32 copy send
        // nothing. The first setLabel sends XAyatanaNewLabel and the first setToolTip sends
        // NewToolTip; their repeats send nothing. setTitle passes the title already given to the
        // constructor, so no NewTitle appears.
        QCOMPARE(log.received,
                 (QStringList{QStringLiteral("NewIcon"), QStringLiteral("XAyatanaNewLabel"),
                              QStringLiteral("NewToolTip")}));

        log.received.clear();
        // A single-size green icon differs from the two red ones, so each of the three setters
        // sends exactly one signal again, in call order.
        item->setIcon({filled(16, Qt::green)});
        item->setLabel(QStringLiteral("113\u2192"), QStringLiteral("113\u2192"));
        item->setToolTip(QStringLiteral("Dorvelle"), QStringLiteral("b"));
        settleOnBus();
        QCOMPARE(log.received,
                 (QStringList{QStringLiteral("NewIcon"), QStringLiteral("XAyatanaNewLabel"),
                              QStringLiteral("NewToolTip")}));
    }

    void clicksArriveWithTheirPoint() {
        const auto item = startedItem();
        QVERIFY(item);
        QSignalSpy activated(item.get(), &StatusNotifierItem::activated);
        QSignalSpy secondary(item.get(), &StatusNotifierItem::secondaryActivated);
        QSignalSpy context(item.get(), &StatusNotifierItem::contextMenuRequested);
        for (const auto& [method, x, y] : {std::tuple{QStringLiteral("Activate"), 640, 12},
                                           std::tuple{QStringLiteral("SecondaryActivate"), 5, 6},
                                           std::tuple{QStringLiteral("ContextMenu"), 7, 8}}) {
            // Each method takes the click point as two integers, x then y.
            const QDBusMessage reply = call(item->serviceName(), StatusNotifierItem::itemPath,
                                            itemInterface, method, {x, y});
            // A method return, not an error reply, shows the item exports all three methods.
            QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        }
        // Only Activate's count is checked exactly. For the other two, first() would fail the test
        // if no emission had arrived.
        QCOMPARE(activated.size(), 1);
        QCOMPARE(activated.first().first().toPoint(), QPoint(640, 12));
        QCOMPARE(secondary.first().first().toPoint(), QPoint(5, 6));
        QCOMPARE(context.first().first().toPoint(), QPoint(7, 8));
    }

    // A host that restarts (its watcher leaves the bus and comes back) shows the item again only
    // if the item registers anew.
    void registersAgainWhenTheWatcherRestarts() {
        const auto item = startedItem();
        QVERIFY(item);
        QVERIFY(item->isRegistered());
        // Created after the first registration, so it counts only the loss and the regain: 2.
        QSignalSpy changed(item.get(), &StatusNotifierItem::registeredChanged);

        _watcher.reset();
        // The item learns of the watcher's departure over the bus, so the check polls instead of
        // reading the state once.
        QTRY_VERIFY(!item->isRegistered());

        startWatcher();
        QTRY_VERIFY(item->isRegistered());
        QCOMPARE(_watcher->registeredItems(), QStringList{item->serviceName()});
        QCOMPARE(changed.size(), 2);
    }

    void withoutWatcherTheAttemptEndsUnregistered() {
        // Taken off the bus before the item exists, so startedItem() returns once the attempt has
        // failed rather than after a success.
        _watcher.reset();
        const auto item = startedItem();
        QVERIFY(item);
        QVERIFY(item->hasTriedRegistering());
        QVERIFY(!item->isRegistered());

        // A host that starts later still gets the item.
        startWatcher();
        // The item registers again by itself when a watcher appears, without start() being called
        // a second time.
        QTRY_VERIFY(item->isRegistered());
    }

    void twoItemsInOneProcessGetTheirOwnNames() {
        const auto first = startedItem();
        // Each item gets its own connection from newConnection().
        const auto second = startedItem();
        QVERIFY(first && second);
        QVERIFY(first->serviceName() != second->serviceName());
        // Both names are kept side by side, so the second registration did not replace the first.
        QCOMPARE(_watcher->registeredItems().size(), 2);
    }

    // The menu as a dbusmenu host reads and clicks it.
    void menuLayoutAndClicks() {
        const auto item = startedItem();
        QVERIFY(item);
        using Kind = DBusMenuExporter::Entry::Kind;
        // The comment on the click loop names the last entry disabled, so the third field marks
        // whether an entry is enabled. The ids used below follow entry order: 1 to 4.
        item->menu().setEntries({{Kind::action, QStringLiteral("Settings\u2026"), true},
                                 {Kind::separator, {}, true},
                                 {Kind::action, QStringLiteral("Quit"), true},
                                 {Kind::action, QStringLiteral("Off"), false}});
        // GetLayout from the root (id 0), all levels deep (-1), with no property filter (the empty
        // list).
        const QDBusMessage reply =
            call(item->serviceName(), StatusNotifierItem::menuPath, menuInterface,
                 QStringLiteral("GetLayout"), {0, -1, QStringList{}});
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        // The first reply argument must be the same revision the exporter reports locally.
        QCOMPARE(reply.arguments().value(0).toUInt(), item->menu().revision());
        const auto root = demarshalled<DBusMenuLayoutItem>(reply.arguments().value(1));
        QCOMPARE(root.id, 0);
        QCOMPARE(root.properties.value(QStringLiteral("children-display")).toString(),
                 QStringLiteral("submenu"));
        QCOMPARE(root.children.size(), 4);
        QCOMPARE(root.children[0].properties.value(QStringLiteral("label")).toString(),
                 QStringLiteral("Settings\u2026"));
        QCOMPARE(root.children[1].properties.value(QStringLiteral("type")).toString(),
                 QStringLiteral("separator"));
        QCOMPARE(root.children[2].properties.value(QStringLiteral("label")).toString(),
                 QStringLiteral("Quit"));

        QSignalSpy triggered(&item->menu(), &DBusMenuExporter::triggered);
        // Event takes the entry id, the event name, a variant payload and a timestamp.
        for (const int id : {3, 1, 2, 4}) { // Quit, Settings…, a separator, a disabled entry
            call(item->serviceName(), StatusNotifierItem::menuPath, menuInterface,
                 QStringLiteral("Event"),
                 {id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
        }
        // Hovering is not clicking.
        call(item->serviceName(), StatusNotifierItem::menuPath, menuInterface,
             QStringLiteral("Event"),
             {1, QStringLiteral("hovered"), QVariant::fromValue(QDBusVariant(0)), 0u});
        // Traced: id 3 (Quit) reports index 2 and id 1 (Settings…) reports index 0. The separator,
        // the disabled entry and the hover event trigger nothing.
        QCOMPARE(triggered.size(), 2);
        QCOMPARE(triggered[0].first().toInt(), 2);
        QCOMPARE(triggered[1].first().toInt(), 0);
    }
};

QTEST_GUILESS_MAIN(StatusNotifierItemTest)
#include "StatusNotifierItemTest.moc"
