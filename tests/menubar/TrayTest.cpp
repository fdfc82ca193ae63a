// The tray application as a tray host and the user meet it: the item on a private session bus
// with a watcher stand-in, read and clicked over the bus; the dropdown window offscreen.
#include "ControllerHarness.h"

#include "BusCallsOnLoop.h"
#include "DropdownContentView.h"
#include "DropdownPlacement.h"
#include "StatusNotifierTypes.h"
#include "StatusNotifierWatcherStandIn.h"
#include "TrayApplication.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QScreen>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

#include <memory>

using namespace dorvelle;
using namespace dorvelle::testing;

namespace {

const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");

class SignalLog : public QObject {
    Q_OBJECT
public:
    QStringList received;
public Q_SLOTS:
    void onSignal(const QDBusMessage& message) { received.append(message.member()); }
};

// A panel stand-in of the real panel's width.
QWidget* plainPanel(GlucoseController&, DropdownWindow&) {
    auto* panel = new QWidget;
    panel->setFixedSize(DropdownContentView::panelWidth, 200);
    panel->setFocusPolicy(Qt::StrongFocus);
    return panel;
}

} // namespace

class TrayTest : public QObject {
    Q_OBJECT

    int _connections = 0;
    QDBusConnection _host{QStringLiteral("unset")};
    std::unique_ptr<StatusNotifierWatcherStandIn> _watcher;
    std::unique_ptr<Harness> _harness;
    qint64 _monotonicMs = 1'000'000;

    QDBusConnection newConnection() {
        return QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                             QStringLiteral("c%1").arg(++_connections));
    }
    void startWatcher() {
        _watcher = std::make_unique<StatusNotifierWatcherStandIn>(
            QStringLiteral("watcher%1").arg(++_connections));
    }

    // Signed in and showing "112→ +3".
    GlucoseController& loadedController() {
        _harness = std::make_unique<Harness>();
        _harness->storeAccount();
        auto client = _harness->lineUp();
        client->fallback = QList<GlucoseReading>{reading(112, 60), reading(109, 360)};
        GlucoseController& controller = _harness->make();
        settle();
        return controller;
    }

    std::unique_ptr<TrayApplication> startedTray(GlucoseController& controller,
                                                 bool systemTrayAvailable = false,
                                                 bool realPanel = false) {
        TrayApplication::Options options;
        options.bus = newConnection();
        options.clock = _harness->time;
        options.monotonic = [this] { return _monotonicMs; };
        options.systemTrayAvailable = [systemTrayAvailable] { return systemTrayAvailable; };
        options.timeZone = [] { return QTimeZone::utc(); };
        if (!realPanel) {
            options.makeDropdownContent = plainPanel;
        }
        auto tray = std::make_unique<TrayApplication>(controller, options);
        StatusNotifierItem& item = tray->presence().item();
        QSignalSpy tried(&item, &StatusNotifierItem::registrationTried);
        tray->start();
        if (!item.hasTriedRegistering()) {
            tried.wait(5000);
        }
        return tray;
    }

    QDBusMessage call(const QString& service, const QString& path, const QString& interface,
                      const QString& method, const QVariantList& arguments = {}) {
        return callOnLoop(_host, service, path, interface, method, arguments);
    }
    QVariant property(TrayApplication& tray, const QString& name) {
        return propertyOnLoop(_host, tray.presence().item().serviceName(),
                              StatusNotifierItem::itemPath, itemInterface, name);
    }
    QString toolTipText(TrayApplication& tray) {
        SniToolTip toolTip;
        property(tray, QStringLiteral("ToolTip")).value<QDBusArgument>() >> toolTip;
        return toolTip.text;
    }
    void activate(TrayApplication& tray, QPoint at) {
        const QDBusMessage reply =
            call(tray.presence().item().serviceName(), StatusNotifierItem::itemPath, itemInterface,
                 QStringLiteral("Activate"), {at.x(), at.y()});
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QCoreApplication::processEvents();
    }
    void clickMenuEntry(TrayApplication& tray, int id) {
        call(tray.presence().item().serviceName(), StatusNotifierItem::menuPath,
             QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"),
             {id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    }

private Q_SLOTS:
    void init() {
        registerStatusNotifierTypes();
        _host = newConnection();
        startWatcher();
    }
    void cleanup() {
        _watcher.reset();
        _harness.reset();
    }

    // The label, the tooltip and the icon are the readout's, and follow the controller.
    void itemFollowsTheController() {
        GlucoseController& controller = loadedController();
        const auto tray = startedTray(controller);
        QCOMPARE(tray->presence().host(), TrayPresence::Host::statusNotifier);
        QCOMPARE(property(*tray, QStringLiteral("XAyatanaLabel")).toString(),
                 QStringLiteral("112\u2192 +3"));
        QCOMPARE(toolTipText(*tray), controller.statusToolTip());
        SniPixmapList icons;
        property(*tray, QStringLiteral("IconPixmap")).value<QDBusArgument>() >> icons;
        QList<int> sides;
        for (const SniPixmap& icon : icons) {
            QCOMPARE(icon.width, icon.height);
            sides.append(icon.width);
        }
        QCOMPARE(sides, (QList<int>{16, 22, 24, 32, 48, 64}));

        SignalLog log;
        const QString service = tray->presence().item().serviceName();
        for (const QString& name : {QStringLiteral("NewIcon"), QStringLiteral("NewToolTip"),
                                    QStringLiteral("XAyatanaNewLabel")}) {
            QVERIFY(_host.connect(service, StatusNotifierItem::itemPath, itemInterface, name, &log,
                                  SLOT(onSignal(QDBusMessage))));
        }
        // The arrow goes: the label changes, the square glyph (the value only) does not.
        controller.setShowTrendArrow(false);
        settle();
        QCOMPARE(property(*tray, QStringLiteral("XAyatanaLabel")).toString(),
                 QStringLiteral("112 +3"));
        QCOMPARE(log.received, QStringList{QStringLiteral("XAyatanaNewLabel")});

        // Signed out: no text beside the symbol, and the signed-out tooltip.
        log.received.clear();
        controller.signOut();
        settle();
        QCOMPARE(property(*tray, QStringLiteral("XAyatanaLabel")).toString(), QString());
        QCOMPARE(toolTipText(*tray),
                 QStringLiteral("Dorvelle - not signed in.  Add your Dexcom account in Settings."));
        QVERIFY(log.received.contains(QStringLiteral("NewIcon")));
        QVERIFY(log.received.contains(QStringLiteral("NewToolTip")));
        QVERIFY(log.received.contains(QStringLiteral("XAyatanaNewLabel")));
    }

    // A click on the item opens the dropdown centred under the click; the next click closes it.
    void activateOpensAndClosesTheDropdown() {
        GlucoseController& controller = loadedController();
        const auto tray = startedTray(controller);
        DropdownWindow& dropdown = tray->dropdown();
        QVERIFY(!dropdown.isVisible());

        activate(*tray, QPoint(400, 10));
        QVERIFY(dropdown.isVisible());
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(dropdown.pos(), recentre(QRect(400, 10, 0, 0), dropdown.size(), available));
        QCOMPARE(dropdown.width(), DropdownContentView::panelWidth);

        _monotonicMs += 5000;
        activate(*tray, QPoint(400, 10));
        QVERIFY(!dropdown.isVisible());
        // Closed, it keeps no panel and no native window; the next opening builds both again,
        // in the same place.
        QTRY_VERIFY(!dropdown.content());
        QTRY_VERIFY(!dropdown.windowHandle());
        activate(*tray, QPoint(400, 10));
        QVERIFY(dropdown.isVisible());
        QVERIFY(dropdown.content());
        QVERIFY(QTest::qWaitForWindowExposed(&dropdown));
        QCOMPARE(dropdown.pos(), recentre(QRect(400, 10, 0, 0), dropdown.size(), available));
        QCOMPARE(dropdown.width(), DropdownContentView::panelWidth);
    }

    // While a menu-bar manager draws a copy of the readout, the dropdown opens under that copy
    // and follows it; without one it returns under the clicked item.
    void opensUnderADrawnCopy() {
        GlucoseController& controller = loadedController();
        const auto tray = startedTray(controller);
        std::optional<QRect> drawn = QRect(100, 0, 80, 24);
        tray->setDrawnAnchor([&drawn] { return drawn; });
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        DropdownWindow& dropdown = tray->dropdown();

        activate(*tray, QPoint(400, 10));
        QCOMPARE(dropdown.pos(), recentre(*drawn, dropdown.size(), available));
        drawn = QRect(300, 0, 80, 24);
        tray->recentreDropdown();
        QCOMPARE(dropdown.pos(), recentre(*drawn, dropdown.size(), available));
        drawn.reset();
        tray->recentreDropdown();
        QCOMPARE(dropdown.pos(), recentre(QRect(400, 10, 0, 0), dropdown.size(), available));
    }

    // Escape closes the dropdown; with a modifier it is left to the panel.
    void plainEscapeCloses() {
        GlucoseController& controller = loadedController();
        const auto tray = startedTray(controller);
        activate(*tray, QPoint(400, 10));
        DropdownWindow& dropdown = tray->dropdown();
        QVERIFY(dropdown.isVisible());
        QWidget* panel = dropdown.content();
        for (const auto modifier :
             {Qt::ControlModifier, Qt::ShiftModifier, Qt::AltModifier, Qt::MetaModifier}) {
            QTest::keyClick(panel, Qt::Key_Escape, modifier);
            QVERIFY(dropdown.isVisible());
        }
        QTest::keyClick(panel, Qt::Key_Escape);
        QVERIFY(!dropdown.isVisible());
    }

    // Losing the focus closes it. The click on the item that took the focus arrives just after:
    // it must not open the dropdown again; a later click does.
    void focusLossClosesAndTheClosingClickDoesNotReopen() {
        GlucoseController& controller = loadedController();
        const auto tray = startedTray(controller);
        DropdownWindow& dropdown = tray->dropdown();
        activate(*tray, QPoint(400, 10));
        QVERIFY(QTest::qWaitForWindowActive(&dropdown));

        QWidget elsewhere;
        elsewhere.show();
        elsewhere.activateWindow();
        QTRY_VERIFY(!dropdown.isVisible());

        _monotonicMs += 100;
        activate(*tray, QPoint(400, 10));
        QVERIFY(!dropdown.isVisible());
        QTRY_VERIFY(!dropdown.windowHandle());
        _monotonicMs += 1000;
        activate(*tray, QPoint(400, 10));
        QVERIFY(dropdown.isVisible());
        // Reopened on a new native window, it takes the focus again.
        QVERIFY(QTest::qWaitForWindowActive(&dropdown));
    }

    // Closed and opened again before the event loop came round: the native window the open
    // dropdown shows on stays.
    void reopenedAtOnceKeepsItsWindow() {
        GlucoseController& controller = loadedController();
        const auto tray = startedTray(controller);
        DropdownWindow& dropdown = tray->dropdown();
        activate(*tray, QPoint(400, 10));
        QVERIFY(QTest::qWaitForWindowExposed(&dropdown));
        tray->toggleDropdown();
        QVERIFY(!dropdown.isVisible());
        tray->toggleDropdown();
        QCoreApplication::processEvents();
        QVERIFY(dropdown.isVisible());
        QVERIFY(dropdown.windowHandle());
        QVERIFY(QTest::qWaitForWindowExposed(&dropdown));
    }

    // The item's menu: Settings… closes the dropdown first.
    void menuEntries() {
        GlucoseController& controller = loadedController();
        const auto tray = startedTray(controller);
        QSignalSpy settings(tray.get(), &TrayApplication::settingsRequested);
        QSignalSpy help(tray.get(), &TrayApplication::helpRequested);
        QSignalSpy quit(tray.get(), &TrayApplication::quitRequested);
        activate(*tray, QPoint(400, 10));
        QVERIFY(tray->dropdown().isVisible());

        clickMenuEntry(*tray, 1);
        QCOMPARE(settings.size(), 1);
        QVERIFY(!tray->dropdown().isVisible());
        clickMenuEntry(*tray, 3);
        QCOMPARE(help.size(), 1);
        clickMenuEntry(*tray, 5);
        QCOMPARE(quit.size(), 1);
    }

    // The real panel, built on the first click, at its fixed width.
    void holdsTheDropdownPanel() {
        GlucoseController& controller = loadedController();
        const auto tray = startedTray(controller, false, true);
        QVERIFY(!tray->dropdown().content());
        activate(*tray, QPoint(400, 10));
        QVERIFY(qobject_cast<DropdownContentView*>(tray->dropdown().content()));
        QCOMPARE(tray->dropdown().width(), DropdownContentView::panelWidth);
    }

    // No watcher: the system tray icon stands in with the same icon and tooltip, and its click
    // opens the dropdown. When a watcher appears, the item moves there.
    void fallsBackToTheSystemTrayWithoutAWatcher() {
        _watcher.reset();
        GlucoseController& controller = loadedController();
        const auto tray = startedTray(controller, true);
        QCOMPARE(tray->presence().host(), TrayPresence::Host::systemTray);
        QSystemTrayIcon* icon = tray->presence().systemTrayIcon();
        QVERIFY(icon);
        QCOMPARE(icon->toolTip(), controller.statusToolTip());
        QVERIFY(!icon->icon().isNull());
        QVERIFY(icon->isVisible());
        QCOMPARE(icon->contextMenu(), tray->presence().menu());

        Q_EMIT icon->activated(QSystemTrayIcon::Trigger);
        QVERIFY(tray->dropdown().isVisible());

        controller.signOut();
        settle();
        QCOMPARE(icon->toolTip(),
                 QStringLiteral("Dorvelle - not signed in.  Add your Dexcom account in Settings."));

        startWatcher();
        QTRY_COMPARE(tray->presence().host(), TrayPresence::Host::statusNotifier);
        QVERIFY(!icon->isVisible());
    }

    // A tray host that restarts gets the item back; no stand-in icon shows meanwhile, even
    // where a system tray is there (it would be a second item once the host is back).
    void aRestartingHostGetsTheItemBackWithoutAStandIn() {
        GlucoseController& controller = loadedController();
        const auto tray = startedTray(controller, true);
        QCOMPARE(tray->presence().host(), TrayPresence::Host::statusNotifier);
        _watcher.reset();
        QTRY_COMPARE(tray->presence().host(), TrayPresence::Host::none);
        QVERIFY(!tray->presence().systemTrayIcon());
        startWatcher();
        QTRY_COMPARE(tray->presence().host(), TrayPresence::Host::statusNotifier);
        QCOMPARE(_watcher->registeredItems(), QStringList{tray->presence().item().serviceName()});
    }

    // Neither a watcher nor a system tray: nothing shows yet, and a watcher that starts later
    // gets the item.
    void waitsForAHostWhenThereIsNone() {
        _watcher.reset();
        GlucoseController& controller = loadedController();
        const auto tray = startedTray(controller, false);
        QCOMPARE(tray->presence().host(), TrayPresence::Host::none);
        startWatcher();
        QTRY_COMPARE(tray->presence().host(), TrayPresence::Host::statusNotifier);
    }
};

QTEST_MAIN(TrayTest)
#include "TrayTest.moc"
