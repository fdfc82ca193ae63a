// The real clock, the sleep-counting sleeper and the logind wake listener.
#include "BootTimeSleeper.h"
#include "LogindWakeSource.h"
#include "SystemClock.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <optional>

using namespace dorvelle;
using namespace std::chrono_literals;

namespace {

// Runs the sleep as a detached task and reports its result into `out`.
QCoro::Task<void> sleepInto(BootTimeSleeper& sleeper, MonotonicTime deadline, CancelToken token,
                            std::optional<bool>& out) {
    // QCoro tasks start eagerly, so the sleep runs until its first suspension inside sleepInto's
    // call and finishes later from the event loop that the QTRY macros spin. The tests read true
    // as reaching the deadline and false as a cancellation.
    out = co_await sleeper.sleepUntil(deadline, token);
}

} // namespace

class SystemTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void systemClockIsWallTime() {
        const auto before = std::chrono::system_clock::now();
        const Instant now = SystemClock().now();
        const auto after = std::chrono::system_clock::now();
        // now() is compared at microsecond precision, so `before` is truncated to microseconds; at
        // full precision, a clock reading in the same microsecond could compare as earlier.
        QVERIFY(now >= std::chrono::time_point_cast<std::chrono::microseconds>(before));
        QVERIFY(now <= after);
    }

    void bootTimeNeverRunsBehindMonotonicTime() {
        BootTimeSleeper sleeper;
        timespec mono{};
        ::clock_gettime(CLOCK_MONOTONIC, &mono);
        const MonotonicTime boot = sleeper.monotonicNow();
        // A clock that counts time spent suspended never trails CLOCK_MONOTONIC. The comparison
        // uses whole seconds only, so rounding of the nanoseconds cannot fail it.
        QVERIFY(boot >= std::chrono::seconds{mono.tv_sec});
        // Successive readings must not go backwards.
        QVERIFY(sleeper.monotonicNow() >= boot);
    }

    void deadlineInThePastEndsOnTheNextLoopIteration() {
        BootTimeSleeper sleeper;
        std::optional<bool> result;
        sleepInto(sleeper, sleeper.monotonicNow() - 5s, {}, result);
        // Even an expired deadline completes from the loop and not inside the call.
        QVERIFY(!result.has_value()); // never finishes synchronously
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 2000);
        QCOMPARE(*result, true);
    }

    void shortDeadlineIsReachedNotEarly() {
        BootTimeSleeper sleeper;
        const MonotonicTime deadline = sleeper.monotonicNow() + 30ms;
        std::optional<bool> result;
        sleepInto(sleeper, deadline, {}, result);
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 2000);
        QCOMPARE(*result, true);
        // Read after completion, so it shows the sleeper did not return before its deadline.
        QVERIFY(sleeper.monotonicNow() >= deadline);
    }

    void cancelEndsAFarWaitWithoutReenteringTheCanceller() {
        BootTimeSleeper sleeper;
        CancelSource source;
        std::optional<bool> result;
        sleepInto(sleeper, sleeper.monotonicNow() + 1h, source.token(), result);
        source.cancel();
        // Still unset right after cancel(): completion is deferred to the loop, not run inside the
        // canceller's call.
        QVERIFY(!result.has_value());
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 2000);
        QCOMPARE(*result, false);
    }

    void alreadyCancelledTokenReturnsAtOnce() {
        BootTimeSleeper sleeper;
        CancelSource source;
        source.cancel();
        std::optional<bool> result;
        sleepInto(sleeper, sleeper.monotonicNow() + 1h, source.token(), result);
        // Unlike the past-deadline case, an already cancelled token sets the result before
        // sleepInto returns, without the loop.
        QCOMPARE(result, std::optional<bool>{false});
    }

    void wakeSourceFiresOnlyWhenSleepEnds() {
        QProcess daemon;
        // A private bus whose address goes to stdout (--print-address=1), kept out of the session
        // bus's way.
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--nofork"),
                      QStringLiteral("--print-address=1")});
        QVERIFY(daemon.waitForStarted());
        QVERIFY(daemon.waitForReadyRead(5000));
        // The first line of output is the bus address.
        const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
        QVERIFY(!address.isEmpty());
        {
            auto listenerBus = QDBusConnection::connectToBus(address, QStringLiteral("listener"));
            // A second connection sends the signals, so they reach the listener from another peer
            // as they would from logind.
            auto senderBus = QDBusConnection::connectToBus(address, QStringLiteral("sender"));
            QVERIFY(listenerBus.isConnected());

            LogindWakeSource source(listenerBus);
            QVERIFY(source.isListening());
            QSignalSpy woke(&source, &WakeSource::woke);
            // A ping round trip makes sure the match rule is installed before signalling.
            listenerBus.call(QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")));

            // One sleep (true) then one wake (false); only the wake may emit woke.
            for (const bool goingToSleep : {true, false}) {
                auto signal =
                    QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                               QStringLiteral("org.freedesktop.login1.Manager"),
                                               QStringLiteral("PrepareForSleep"));
                signal << goingToSleep;
                QVERIFY(senderBus.send(signal));
            }
            QTRY_COMPARE_WITH_TIMEOUT(woke.count(), 1, 5000);
            QTest::qWait(50); // a stray second emission would arrive in this window
            QCOMPARE(woke.count(), 1);
        }
        // Done after the block, once the connection objects are gone, so the named connections are
        // really closed before the daemon stops.
        QDBusConnection::disconnectFromBus(QStringLiteral("listener"));
        QDBusConnection::disconnectFromBus(QStringLiteral("sender"));
        daemon.terminate();
        daemon.waitForFinished();
    }

    void wakeSourceWithoutBusStaysSilent() {
        const auto bus = QDBusConnection::connectToBus(
            QStringLiteral("unix:path=/nonexistent/dorvelle-no-bus"), QStringLiteral("nobus"));
        LogindWakeSource source(bus);
        QVERIFY(!source.isListening());
        QDBusConnection::disconnectFromBus(QStringLiteral("nobus"));
    }
};

QTEST_GUILESS_MAIN(SystemTest)
#include "SystemTest.moc"
