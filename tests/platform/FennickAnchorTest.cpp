// The anchor exchange with the Fennick menu-bar manager, against a stand-in manager on its own
// connection to a private session bus. Time for the glyph debounce moves only by hand.
#include "FennickAnchor.h"

#include <QDBusConnection>
#include <QDBusMetaType>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

using namespace dorvelle;
using namespace std::chrono_literals;

using AnchorMap = QMap<QString, QList<double>>;

namespace {

// A restartable one-shot timer on a clock the test moves.
class ManualTimer final : public FennickAnchor::Timer {
public:
    void start(std::chrono::milliseconds delay, std::function<void()> call) override {
        _dueAt = _now + delay;
        _call = std::move(call);
    }
    void advance(std::chrono::milliseconds step) {
        _now += step;
        if (_call && _dueAt <= _now) {
            std::exchange(_call, {})();
        }
    }

private:
    std::chrono::milliseconds _now{0};
    std::chrono::milliseconds _dueAt{0};
    std::function<void()> _call;
};

// The manager: its own bus connection, sending anchors and recording what it is sent.
class StandInManager : public QObject {
    Q_OBJECT
public:
    explicit StandInManager(const QString& name = QStringLiteral("fennick"))
        : connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name))
        , _name(name) {
        for (const char* member : {"requestDrawnAnchors", "glyphChanged", "marker"}) {
            connection.connect(QString(), FennickAnchor::objectPath, FennickAnchor::interfaceName,
                               QLatin1String(member), this, SLOT(record(QDBusMessage)));
        }
        // The bus applies another connection's subscriptions in its own time: a marker sent on
        // this connection comes back only once they are all in place.
        QVERIFY(connection.send(QDBusMessage::createSignal(
            FennickAnchor::objectPath, FennickAnchor::interfaceName, QStringLiteral("marker"))));
        QTRY_COMPARE(received.count(QStringLiteral("marker()")), 1);
        received.clear();
    }
    ~StandInManager() override { leave(); }

    void sendAnchors(const QVariant& payload) {
        auto signal =
            QDBusMessage::createSignal(FennickAnchor::objectPath, FennickAnchor::interfaceName,
                                       QStringLiteral("drawnAnchors"));
        signal << payload;
        QVERIFY(connection.send(signal));
    }
    void sendAnchors(const AnchorMap& anchors) { sendAnchors(QVariant::fromValue(anchors)); }

    // Drops the connection: the manager quit.
    void leave() {
        if (connection.isConnected()) {
            // The connection closes once no copy of it is left.
            connection = QDBusConnection(QString());
            QDBusConnection::disconnectFromBus(_name);
        }
    }

    // Signals the manager received, as "member(argument)".
    QStringList received;

public Q_SLOTS:
    void record(const QDBusMessage& message) {
        QString entry = message.member() + QLatin1Char('(');
        if (!message.arguments().isEmpty()) {
            entry += message.arguments().constFirst().toString();
        }
        received.append(entry + QLatin1Char(')'));
    }

public:
    QDBusConnection connection;

private:
    QString _name;
};

// Everything sent on the app's connection before this call has reached the manager once it
// returns: messages of one sender arrive in order.
void flushTo(StandInManager& manager) {
    const int before = static_cast<int>(manager.received.count(QStringLiteral("marker()")));
    QDBusConnection::sessionBus().send(QDBusMessage::createSignal(
        FennickAnchor::objectPath, FennickAnchor::interfaceName, QStringLiteral("marker")));
    QTRY_COMPARE(manager.received.count(QStringLiteral("marker()")), before + 1);
    manager.received.removeAll(QStringLiteral("marker()"));
}

// Counts markers reaching the app's connection.
class MarkerCatcher : public QObject {
    Q_OBJECT
public:
    MarkerCatcher() {
        QDBusConnection::sessionBus().connect(QString(), FennickAnchor::objectPath,
                                              FennickAnchor::interfaceName,
                                              QStringLiteral("marker"), this, SLOT(caught()));
    }
    int count = 0;
public Q_SLOTS:
    void caught() { ++count; }
};

MarkerCatcher* catcher = nullptr;

// Every subscription made on the app's connection so far is in place at the bus.
void syncAppConnection() {
    const int before = catcher->count;
    QVERIFY(QDBusConnection::sessionBus().send(QDBusMessage::createSignal(
        FennickAnchor::objectPath, FennickAnchor::interfaceName, QStringLiteral("marker"))));
    QTRY_COMPARE(catcher->count, before + 1);
}

// Everything the manager sent before this call has been handled by the app's connection once
// it returns.
void flushFrom(StandInManager& manager) {
    const int before = catcher->count;
    QVERIFY(manager.connection.send(QDBusMessage::createSignal(
        FennickAnchor::objectPath, FennickAnchor::interfaceName, QStringLiteral("marker"))));
    QTRY_COMPARE(catcher->count, before + 1);
}

struct Fixture {
    ManualTimer* timer = nullptr;
    QList<qint64> probedPids;
    bool processAlive = true;
    std::optional<QPoint> screenOrigin = QPoint(0, 0);
    std::unique_ptr<FennickAnchor> anchor;

    Fixture() {
        auto manual = std::make_unique<ManualTimer>();
        timer = manual.get();
        FennickAnchor::Environment environment;
        environment.timer = std::move(manual);
        environment.processExists = [this](qint64 pid) {
            probedPids.append(pid);
            return processAlive;
        };
        environment.primaryScreenOrigin = [this] { return screenOrigin; };
        anchor =
            std::make_unique<FennickAnchor>(QDBusConnection::sessionBus(), std::move(environment));
        anchor->start();
        syncAppConnection();
    }
};

const AnchorMap ours{{FennickAnchor::applicationId, {1200, 4, 64, 22}}};

} // namespace

class FennickAnchorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(),
                 "run inside tests/support/with-session-bus");
        qDBusRegisterMetaType<QList<double>>();
        qDBusRegisterMetaType<AnchorMap>();
        catcher = new MarkerCatcher;
        syncAppConnection();
    }

    void startAsksForAnchorsOnce() {
        StandInManager manager;
        FennickAnchor anchor;
        anchor.start();
        anchor.start();
        flushTo(manager);
        QCOMPARE(manager.received, QStringList{QStringLiteral("requestDrawnAnchors()")});
    }

    // The anchor is placed relative to the primary screen's corner, which need not be the
    // desktop's origin.
    void anchorIsOnThePrimaryScreen() {
        StandInManager manager;
        Fixture f;
        f.screenOrigin = QPoint(-1920, 300);
        QSignalSpy changed(f.anchor.get(), &FennickAnchor::anchorChanged);
        manager.sendAnchors(ours);
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(f.anchor->currentAnchor(), QRectF(-720, 304, 64, 22));
        // The same anchor again is no change.
        manager.sendAnchors(ours);
        flushFrom(manager);
        QTRY_COMPARE(f.anchor->senderPid(), QCoreApplication::applicationPid());
        QCOMPARE(changed.count(), 1);
    }

    // Whatever the manager sends that holds no usable rectangle for us takes the anchor away,
    // and the dropdown goes back under the tray icon.
    void payloadsWithoutOurRectangleClearTheAnchor_data() {
        QTest::addColumn<QVariant>("payload");
        const QString id = FennickAnchor::applicationId;
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const auto map = [](const AnchorMap& m) { return QVariant::fromValue(m); };
        QTest::newRow("other apps only")
            << map({{QStringLiteral("com.example.other"), {1, 2, 3, 4}}});
        QTest::newRow("empty") << map({});
        QTest::newRow("3 numbers") << map({{id, {1, 2, 3}}});
        QTest::newRow("5 numbers") << map({{id, {1, 2, 3, 4, 5}}});
        QTest::newRow("not a number") << map({{id, {1, nan, 3, 4}}});
        QTest::newRow("negative width") << map({{id, {1, 2, -3, 4}}});
        QTest::newRow("another payload type") << QVariant(QStringLiteral("1 2 3 4"));
        QTest::newRow("numbers as variants") << QVariant::fromValue(
            QVariantMap{{id, QVariant::fromValue(QList<double>{1, 2, 3, 4})}});
    }
    void payloadsWithoutOurRectangleClearTheAnchor() {
        QFETCH(QVariant, payload);
        StandInManager manager;
        Fixture f;
        manager.sendAnchors(ours);
        QTRY_VERIFY(f.anchor->currentAnchor().has_value());
        manager.sendAnchors(payload);
        QTRY_VERIFY(!f.anchor->currentAnchor().has_value());
    }

    void withoutAScreenThereIsNoAnchor() {
        StandInManager manager;
        Fixture f;
        f.screenOrigin = std::nullopt;
        QSignalSpy changed(f.anchor.get(), &FennickAnchor::anchorChanged);
        manager.sendAnchors(ours);
        flushFrom(manager);
        QVERIFY(!f.anchor->currentAnchor().has_value());
        QCOMPARE(changed.count(), 0);
    }

    // Two changes within 0.4 s make one notice, 0.4 s after the last; the same look again
    // makes none; without an anchor nobody is told.
    void glyphChangesAreDebounced() {
        StandInManager manager;
        Fixture f;
        f.anchor->glyphDidChange(QStringLiteral("112 flat"));
        f.timer->advance(400ms);
        flushTo(manager);
        QCOMPARE(manager.received.count(QStringLiteral("glyphChanged(com.ombrix.dorvelle)")), 0);

        manager.sendAnchors(ours);
        QTRY_VERIFY(f.anchor->currentAnchor().has_value());
        manager.received.clear();
        f.anchor->glyphDidChange(QStringLiteral("114 flat"));
        f.timer->advance(200ms);
        f.anchor->glyphDidChange(QStringLiteral("114 up"));
        f.timer->advance(399ms);
        flushTo(manager);
        QCOMPARE(manager.received, QStringList());
        f.timer->advance(1ms);
        flushTo(manager);
        QCOMPARE(manager.received,
                 QStringList{QStringLiteral("glyphChanged(com.ombrix.dorvelle)")});

        f.anchor->glyphDidChange(QStringLiteral("114 up"));
        f.timer->advance(1000ms);
        flushTo(manager);
        QCOMPARE(manager.received.size(), 1);
    }

    void managerLeavingTheBusClearsTheAnchor() {
        StandInManager manager;
        Fixture f;
        manager.sendAnchors(ours);
        QTRY_VERIFY(f.anchor->currentAnchor().has_value());
        manager.leave();
        QTRY_VERIFY(!f.anchor->currentAnchor().has_value());
    }

    // A manager whose process died while its bus name lingers: the next use finds out.
    void managerProcessGoneClearsTheAnchorOnNextUse() {
        StandInManager manager;
        Fixture f;
        QSignalSpy changed(f.anchor.get(), &FennickAnchor::anchorChanged);
        manager.sendAnchors(ours);
        QTRY_COMPARE(f.anchor->senderPid(), QCoreApplication::applicationPid());
        QVERIFY(f.anchor->currentAnchor().has_value());
        QCOMPARE(f.probedPids.constLast(), QCoreApplication::applicationPid());

        f.processAlive = false;
        QVERIFY(!f.anchor->currentAnchor().has_value());
        QCOMPARE(changed.count(), 2);
        // The glyph notice is a use too: nothing is sent for a gone manager.
        manager.received.clear();
        f.anchor->glyphDidChange(QStringLiteral("99"));
        f.timer->advance(400ms);
        flushTo(manager);
        QCOMPARE(manager.received, QStringList());

        // A manager that comes back is believed again.
        f.processAlive = true;
        manager.sendAnchors(ours);
        QTRY_VERIFY(f.anchor->currentAnchor().has_value());
    }

    // A sender that is gone before its process can be looked up (here gdbus, which quits right
    // after sending) leaves no anchor behind.
    void senderGoneBeforeTheLookUpLeavesNoAnchor() {
        Fixture f;
        QSignalSpy changed(f.anchor.get(), &FennickAnchor::anchorChanged);
        QProcess gdbus;
        gdbus.start(QStringLiteral("gdbus"),
                    {QStringLiteral("emit"), QStringLiteral("--session"),
                     QStringLiteral("--object-path"), FennickAnchor::objectPath,
                     QStringLiteral("--signal"), QStringLiteral("com.ombrix.Fennick.drawnAnchors"),
                     QStringLiteral("{'com.ombrix.dorvelle': [10.0, 0.0, 64.0, 22.0]}")});
        if (!gdbus.waitForStarted(10000)) {
            QSKIP("gdbus is missing (package libglib2.0-bin)");
        }
        QVERIFY(gdbus.waitForFinished(10000));
        QCOMPARE(gdbus.exitCode(), 0);
        // Set (the payload of a GLib sender reads as ours), then cleared.
        QTRY_COMPARE(changed.count(), 2);
        QVERIFY(!f.anchor->currentAnchor().has_value());
    }
};

QTEST_GUILESS_MAIN(FennickAnchorTest)
#include "FennickAnchorTest.moc"
