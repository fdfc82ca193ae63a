// The remote control on a private session bus, called from a second connection as status bars
// and the dorvelle commands call it, over a controller with a scripted account and hand-driven
// time.
#include "BusControl.h"

#include "ControllerHarness.h"

#include "GlucoseSnapshot.h"
#include "Preferences.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace dorvelle;
using namespace dorvelle::testing;

namespace {

// Outcome of one bus call as the test sees it: either an error name with its message, or the
// reply's arguments.
struct Call {
    QString errorName; // empty on success
    QString errorMessage;
    QVariantList arguments;
};

// One client connection shared by the tests; it outlives each fixture's control object.
QDBusConnection client() {
    // A second, named connection to the same session bus, opened once on first use. Calls through
    // it pass through the bus daemon to the control registered on the default session connection,
    // as calls from another process would.
    static const QDBusConnection connection =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("client"));
    return connection;
}

QDBusPendingCall startCall(const QString& method, const QVariantList& arguments = {}) {
    auto message = QDBusMessage::createMethodCall(BusControl::serviceName, BusControl::objectPath,
                                                  BusControl::interfaceName, method);
    message.setArguments(arguments);
    // The call goes out asynchronously with a 10 s timeout because the control answers from this
    // same thread, which has to keep running its event loop to reply.
    return client().asyncCall(message, 10000);
}

// Waits for the answer with the event loop running, which the control needs to answer.
Call finishCall(QDBusPendingCall pending) {
    // Polls at most 2000 times 5 ms, about the same 10 s as the call timeout, and processes events
    // between checks.
    for (int i = 0; i < 2000 && !pending.isFinished(); ++i) {
        QTest::qWait(5);
    }
    if (!pending.isFinished()) {
        // An error name of the test's own marks a call that never finished, so it cannot be
        // mistaken for a real bus error.
        return {QStringLiteral("test.NoAnswer"), QString(), {}};
    }
    const QDBusMessage reply = pending.reply();
    if (reply.type() == QDBusMessage::ErrorMessage) {
        return {reply.errorName(), reply.errorMessage(), {}};
    }
    return {QString(), QString(), reply.arguments()};
}

Call call(const QString& method, const QVariantList& arguments = {}) {
    return finishCall(startCall(method, arguments));
}

QString error(const char* name) {
    // Builds the full error name: error("SignedOut") is the interface name followed by
    // ".Error.SignedOut".
    return BusControl::interfaceName + QStringLiteral(".Error.") + QLatin1String(name);
}

// A controller and its control, exported and named on the test's session bus.
struct Fixture {
    Harness h;
    // Counts how often each window action ran, for windowActions to check.
    int settingsShown = 0;
    int dropdownToggled = 0;
    std::unique_ptr<BusControl> control;

    explicit Fixture(bool signedIn = true, bool withActions = true) {
        // A signed-out fixture stores no account, so Refresh fails with SignedOut.
        if (signedIn) {
            h.storeAccount();
        }
        h.make();
        settle();
        BusControl::Actions actions;
        // Without actions the callbacks stay empty, and ShowSettings and ToggleDropdown answer
        // NotSupported.
        if (withActions) {
            actions.showSettings = [this] { ++settingsShown; };
            actions.toggleDropdown = [this] { ++dropdownToggled; };
        }
        control = std::make_unique<BusControl>(*h.controller, actions);
        // If registering on the session bus fails, the control's own error text is printed.
        QVERIFY2(control->registerOn(QDBusConnection::sessionBus()), qPrintable(control->error()));
    }
    ~Fixture() {
        // The control goes first, then the controller it was built on; pending events are then
        // processed so nothing from this fixture runs into the next test.
        control.reset();
        h.controller.reset();
        settle();
    }
};

} // namespace

class BusControlTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(),
                 "run inside tests/support/with-session-bus");
        // What the single-instance check does in the app.
        QVERIFY(QDBusConnection::sessionBus().registerService(BusControl::serviceName));
        QVERIFY(client().isConnected());
    }

    // The answer comes once the refresh is done, and says whether it worked.
    void refreshAnswersAfterTheFetch() {
        Fixture f;
        auto account = f.h.made.constLast();
        const int before = static_cast<int>(account->requests.size());
        // The gate holds the scripted fetch open until it is released, so the test can check that
        // Refresh has not answered yet.
        const auto gate = account->queue(QList<GlucoseReading>{reading(112, 60)}, true);
        const QDBusPendingCall pending = startCall(QStringLiteral("Refresh"));
        QTRY_VERIFY(gate->hasWaiters());
        settle();
        // Even with events processed, the reply stays pending while the fetch is held.
        QVERIFY(!pending.isFinished());
        gate->release();
        const Call result = finishCall(pending);
        QCOMPARE(result.errorName, QString());
        // The call led to exactly one more fetch.
        QCOMPARE(account->requests.size(), before + 1);
        QCOMPARE(f.h.controller->state().kind(), GlucoseDisplayState::Kind::loaded);
    }

    void refreshFailures() {
        {
            Fixture f(false);
            const Call result = call(QStringLiteral("Refresh"));
            // With no stored account the call fails with SignedOut and a fixed sentence.
            QCOMPARE(result.errorName, error("SignedOut"));
            QCOMPARE(result.errorMessage,
                     QStringLiteral("Dorvelle is not signed in to an account."));
        }
        {
            Fixture f;
            const DexcomError failure = DexcomError::network(QStringLiteral("offline"));
            f.h.made.constLast()->queue(failure);
            const Call result = call(QStringLiteral("Refresh"));
            QCOMPARE(result.errorName, error("Failed"));
            // A failed fetch comes back as Failed, carrying the error's user-facing message.
            QCOMPARE(result.errorMessage, failure.userMessage());
        }
    }

    void snooze_data() {
        QTest::addColumn<bool>("alertsOn");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("expectedError");
        // Out-of-range minutes are refused with the standard D-Bus invalid-arguments error rather
        // than one of the control's own errors.
        const QString invalid = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
        QTest::newRow("30 minutes") << true << 30 << QString();
        QTest::newRow("shortest") << true << 1 << QString();
        QTest::newRow("longest") << true << 1440 << QString();
        // Accepted lengths run from 1 to 1440 minutes; 0, negatives and 1441 are refused.
        QTest::newRow("zero") << true << 0 << invalid;
        QTest::newRow("negative") << true << -5 << invalid;
        QTest::newRow("over a day") << true << 1441 << invalid;
        // With alerts switched off, even a valid length fails, as AlertsOff.
        QTest::newRow("alerts off") << false << 30 << error("AlertsOff");
    }
    void snooze() {
        QFETCH(bool, alertsOn);
        QFETCH(int, minutes);
        QFETCH(QString, expectedError);
        Fixture f;
        AlertConfig config = f.h.controller->alertConfig();
        config.enabled = alertsOn;
        f.h.controller->setAlertConfig(config);
        const Call result = call(QStringLiteral("Snooze"), {minutes});
        QCOMPARE(result.errorName, expectedError);
        if (expectedError.isEmpty()) {
            // Time is driven by hand and does not move during the call, so the snooze ends exactly
            // minutes × 60 s after now.
            QCOMPARE(f.h.controller->activeSnoozeUntil(),
                     addSeconds(f.h.time->now(), minutes * 60.0));
        } else {
            QVERIFY(!result.errorMessage.isEmpty());
            // A refused snooze leaves no snooze active.
            QCOMPARE(f.h.controller->activeSnoozeUntil(), std::nullopt);
        }
    }

    void endSnooze() {
        Fixture f;
        AlertConfig config = f.h.controller->alertConfig();
        config.enabled = true;
        f.h.controller->setAlertConfig(config);
        // EndSnooze with no active snooze is an error, not a silent success.
        QCOMPARE(call(QStringLiteral("EndSnooze")).errorName, error("NotSnoozed"));
        f.h.controller->snooze(20);
        QCOMPARE(call(QStringLiteral("EndSnooze")).errorName, QString());
        QCOMPARE(f.h.controller->activeSnoozeUntil(), std::nullopt);
        // A snooze that ran out is no snooze.
        f.h.controller->snooze(1);
        f.h.advance(61);
        QCOMPARE(call(QStringLiteral("EndSnooze")).errorName, error("NotSnoozed"));
    }

    void windowActions() {
        {
            Fixture f;
            QCOMPARE(call(QStringLiteral("ShowSettings")).errorName, QString());
            QCOMPARE(call(QStringLiteral("ToggleDropdown")).errorName, QString());
            QCOMPARE(call(QStringLiteral("ToggleDropdown")).errorName, QString());
            // Each call runs its action once: ShowSettings once and ToggleDropdown twice.
            QCOMPARE(f.settingsShown, 1);
            QCOMPARE(f.dropdownToggled, 2);
        }
        {
            Fixture f(true, false);
            QCOMPARE(call(QStringLiteral("ShowSettings")).errorName, error("NotSupported"));
            QCOMPARE(call(QStringLiteral("ToggleDropdown")).errorName, error("NotSupported"));
        }
    }

    // What scripts call by hand (gdbus, busctl, qdbus): the interface as it is published.
    void publishedInterface() {
        Fixture f;
        auto message = QDBusMessage::createMethodCall(
            BusControl::serviceName, BusControl::objectPath,
            QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
        const Call xml = finishCall(client().asyncCall(message));
        QCOMPARE(xml.errorName, QString());
        QString text = xml.arguments.value(0).toString();
        // Newlines and whitespace between tags are removed so the expected fragments match however
        // the XML is indented.
        text.remove(QLatin1Char('\n'))
            .replace(QRegularExpression(QStringLiteral(">\\s+<")), QStringLiteral("><"));
        for (const QString& expected :
             {QStringLiteral("<method name=\"Refresh\"></method>"),
              QStringLiteral("<method name=\"Snooze\"><arg name=\"minutes\" type=\"i\" "
                             "direction=\"in\"/></method>"),
              QStringLiteral("<method name=\"EndSnooze\"></method>"),
              QStringLiteral("<method name=\"ShowSettings\"></method>"),
              QStringLiteral("<method name=\"ToggleDropdown\"></method>"),
              QStringLiteral("<method name=\"CurrentGlucose\"><arg type=\"s\" "
                             "direction=\"out\"/></method>"),
              QStringLiteral("<signal name=\"ReadoutChanged\"><arg name=\"text\" "
                             "type=\"s\" direction=\"out\"/><arg name=\"tooltip\" "
                             "type=\"s\" direction=\"out\"/><arg name=\"readoutClass\" "
                             "type=\"s\" direction=\"out\"/></signal>")}) {
            // On failure the message shows the missing fragment followed by the whole interface
            // text.
            QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral("\n") + text));
        }
    }

    void currentGlucoseIsTheStoredSentence() {
        Fixture f;
        // Before any reading has arrived, the answer is the sentence for having no recent reading.
        QCOMPARE(call(QStringLiteral("CurrentGlucose")).arguments,
                 QVariantList{QStringLiteral("No recent glucose reading.  Open Dorvelle and sign "
                                             "in to your Dexcom account.")});
        f.h.made.constLast()->queue(QList<GlucoseReading>{reading(112, 185)});
        await(f.h.controller->refresh());
        // After a refresh the sentence gives the value, unit, trend and how long ago the reading
        // was taken.
        QCOMPARE(call(QStringLiteral("CurrentGlucose")).arguments,
                 QVariantList{
                     QStringLiteral("Your glucose is 112 mg/dL and steady, as of 3 minutes ago.")});
    }

    // Status bars redraw on the signal: it comes once per visible change, with the class of the
    // json feed, and not at all when nothing changed.
    void readoutChangedFollowsTheController() {
        Fixture f;
        QSignalSpy spy(f.control.get(), &BusControl::ReadoutChanged);
        // The value 62 lies below the current low threshold, so the expected class is low.
        f.h.made.constLast()->queue(QList<GlucoseReading>{reading(62, 60), reading(70, 360)});
        await(f.h.controller->refresh());
        // QTRY_COMPARE keeps processing events, since the signal need not be emitted during the
        // refresh itself.
        QTRY_COMPARE(spy.count(), 1);
        // The three arguments are the menu bar title, the tooltip and the readout class.
        QCOMPARE(spy.constLast().at(0).toString(), f.h.controller->menuBarTitle());
        QCOMPARE(spy.constLast().at(1).toString(), f.h.controller->statusToolTip());
        QCOMPARE(spy.constLast().at(2).toString(), QStringLiteral("low"));

        // Same readings again: nothing visible changed.
        f.h.made.constLast()->queue(QList<GlucoseReading>{reading(62, 60), reading(70, 360)});
        await(f.h.controller->refresh());
        settle();
        // The count is still one, because identical readings produce no new signal.
        QCOMPARE(spy.count(), 1);

        // A wider range makes the same value in range.
        f.h.controller->setLowThresholdMgdl(60);
        QTRY_COMPARE(spy.count(), 2);
        QCOMPARE(spy.constLast().at(2).toString(), QStringLiteral("in-range"));

        f.h.controller->signOut();
        QTRY_COMPARE(spy.count(), 3);
        // Signing out changes the readout to the class signed-out.
        QCOMPARE(spy.constLast().at(2).toString(), QStringLiteral("signed-out"));
    }

    // The signal really goes out on the bus with three strings.
    void readoutChangedReachesTheBus() {
        Fixture f;
        QVERIFY(client().connect(BusControl::serviceName, BusControl::objectPath,
                                 BusControl::interfaceName, QStringLiteral("ReadoutChanged"), this,
                                 SLOT(onReadout(QDBusMessage))));
        // The subscription is in place once a call made after it has been answered.
        QCOMPARE(call(QStringLiteral("CurrentGlucose")).errorName, QString());
        // Drops anything received before this point, so only the sign-out signal is counted.
        _readouts.clear();
        f.h.controller->signOut();
        QTRY_COMPARE(_readouts.size(), 1);
        // The signal carries three string arguments on the wire.
        QCOMPARE(_readouts.constFirst().signature(), QStringLiteral("sss"));
        QCOMPARE(_readouts.constFirst().arguments().at(2).toString(), QStringLiteral("signed-out"));
        // The subscription is removed so this object receives no readouts from later tests'
        // controls.
        client().disconnect(BusControl::serviceName, BusControl::objectPath,
                            BusControl::interfaceName, QStringLiteral("ReadoutChanged"), this,
                            SLOT(onReadout(QDBusMessage)));
    }

public Q_SLOTS:
    // Declared as a public slot because QTest runs every private slot as a test function; the
    // string-based connection above finds it by its signature.
    void onReadout(const QDBusMessage& message) { _readouts.append(message); }

private:
    // Every ReadoutChanged message received by onReadout while subscribed.
    QList<QDBusMessage> _readouts;
};

// QTEST_GUILESS_MAIN provides the QCoreApplication event loop that D-Bus delivery and QTest::qWait
// depend on.
QTEST_GUILESS_MAIN(BusControlTest)
#include "BusControlTest.moc"
