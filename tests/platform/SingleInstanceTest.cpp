// The one-copy-per-session check: the bus name where there is a bus, and the process list
// (read from a /proc-shaped folder) where there is none.
#include "SingleInstance.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace dorvelle;
using Copy = SingleInstance::Copy;

namespace {

// A /proc/PID/stat line with the given name, state and start time (field 22).
QByteArray statLine(qint64 pid, const QByteArray& name, char state, quint64 start) {
    QByteArray line = QByteArray::number(pid) + " (" + name + ") " + state;
    // Fields 4 to 21.
    for (int field = 4; field <= 21; ++field) {
        line += ' ' + QByteArray::number(field);
    }
    line += ' ' + QByteArray::number(start) + " 123456 789\n";
    return line;
}

} // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT

    // A fake /proc: one folder per process with stat, cmdline and an exe link.
    struct ProcTree {
        QTemporaryDir root;

        void add(qint64 pid, const QString& exe, const QStringList& argv, char state,
                 quint64 start) {
            const QString dir = root.filePath(QString::number(pid));
            QDir().mkpath(dir);
            QFile stat(dir + QStringLiteral("/stat"));
            QVERIFY(stat.open(QIODevice::WriteOnly));
            stat.write(statLine(pid, "dorvelle", state, start));
            QFile cmdline(dir + QStringLiteral("/cmdline"));
            QVERIFY(cmdline.open(QIODevice::WriteOnly));
            for (const QString& arg : argv) {
                cmdline.write(arg.toLocal8Bit() + '\0');
            }
            QVERIFY(QFile::link(exe, dir + QStringLiteral("/exe")));
        }
    };

private Q_SLOTS:
    void parsesStartTimeAndLiveness_data() {
        QTest::addColumn<QByteArray>("stat");
        QTest::addColumn<bool>("parsed");
        QTest::addColumn<quint64>("start");
        QTest::addColumn<bool>("alive");
        QTest::newRow("running") << statLine(10, "dorvelle", 'S', 4242) << true << 4242ull << true;
        // The name may contain spaces and parentheses: fields count from the last ")".
        QTest::newRow("name with ) and spaces")
            << statLine(10, "dor) (velle 2", 'R', 77) << true << 77ull << true;
        QTest::newRow("zombie") << statLine(10, "dorvelle", 'Z', 5) << true << 5ull << false;
        QTest::newRow("dead") << statLine(10, "dorvelle", 'X', 5) << true << 5ull << false;
        QTest::newRow("empty (process gone)") << QByteArray() << false << 0ull << false;
        QTest::newRow("cut short") << QByteArray("10 (dorvelle) S 1 2 3") << false << 0ull << false;
        QTest::newRow("no name") << QByteArray("10 dorvelle S 1 2 3") << false << 0ull << false;
    }
    void parsesStartTimeAndLiveness() {
        QFETCH(QByteArray, stat);
        QFETCH(bool, parsed);
        const auto copy = SingleInstance::parseStat(10, stat);
        QCOMPARE(copy.has_value(), parsed);
        if (parsed) {
            QFETCH(quint64, start);
            QFETCH(bool, alive);
            QCOMPARE(copy->startTicks, start);
            QCOMPARE(copy->alive, alive);
            QCOMPARE(copy->pid, 10);
        }
    }

    void olderCopyDecides_data() {
        QTest::addColumn<QList<Copy>>("others");
        QTest::addColumn<bool>("older");
        // This process: id 500, started at tick 1000.
        QTest::newRow("alone") << QList<Copy>{} << false;
        QTest::newRow("started earlier") << QList<Copy>{{600, 999, true}} << true;
        // Process ids wrapped around: the older copy has the larger id.
        QTest::newRow("earlier, larger id") << QList<Copy>{{30000, 10, true}} << true;
        QTest::newRow("later, smaller id") << QList<Copy>{{100, 1001, true}} << false;
        QTest::newRow("same tick, smaller id") << QList<Copy>{{499, 1000, true}} << true;
        QTest::newRow("same tick, larger id") << QList<Copy>{{501, 1000, true}} << false;
        QTest::newRow("earlier but gone") << QList<Copy>{{600, 999, false}} << false;
        QTest::newRow("itself") << QList<Copy>{{500, 1000, true}} << false;
        QTest::newRow("one of several")
            << QList<Copy>{{700, 2000, true}, {600, 999, false}, {800, 5, true}} << true;
    }
    void olderCopyDecides() {
        QFETCH(QList<Copy>, others);
        QFETCH(bool, older);
        QCOMPARE(SingleInstance::olderCopyRunning({500, 1000, true}, others), older);
    }

    // Only tray copies of the same executable count: not the one-shot commands of the same
    // binary, not other programs, not processes that have ended.
    void scanFindsTheOtherTrayCopies() {
        ProcTree proc;
        QVERIFY(proc.root.isValid());
        const QString exe = QStringLiteral("/usr/bin/dorvelle");
        const QString other = QStringLiteral("/usr/bin/bash");
        proc.add(500, exe, {exe}, 'S', 1000);                          // this process
        proc.add(501, exe, {exe, QStringLiteral("--demo")}, 'S', 900); // a tray copy
        proc.add(502, exe, {exe, QStringLiteral("status")}, 'R', 800); // a one-shot command
        proc.add(503, other, {QStringLiteral("dorvelle")}, 'S', 700);  // another program
        proc.add(504, exe, {exe}, 'Z', 600);                           // a crashed copy
        QDir().mkpath(proc.root.filePath(QStringLiteral("505")));      // gone while scanning
        QDir().mkpath(proc.root.filePath(QStringLiteral("self")));

        SingleInstance::ProcessQuery query;
        query.procRoot = proc.root.path();
        query.selfPid = 500;
        query.isCopy = [](const QStringList& argv) {
            return argv.size() == 1 || argv.value(1) == QLatin1String("--demo");
        };
        const auto scan = SingleInstance::scan(query);
        QVERIFY(scan);
        QCOMPARE(scan->self, (Copy{500, 1000, true}));
        QList<Copy> others = scan->others;
        std::sort(others.begin(), others.end(),
                  [](const Copy& a, const Copy& b) { return a.pid < b.pid; });
        QCOMPARE(others, (QList<Copy>{{501, 900, true}, {504, 600, false}}));
        QVERIFY(SingleInstance::olderCopyRunning(scan->self, scan->others));
    }

    void scanOfTheRealProcessTableFindsItself() {
        SingleInstance::ProcessQuery query;
        const auto scan = SingleInstance::scan(query);
        QVERIFY(scan);
        QCOMPARE(scan->self.pid, QCoreApplication::applicationPid());
        QVERIFY(scan->self.alive);
        QVERIFY(scan->self.startTicks > 0);
    }

    // Without a bus, a launch that cannot read its own entry goes on rather than refusing.
    void withoutBusAnUnreadableTableLetsTheLaunchGoOn() {
        QTemporaryDir empty;
        SingleInstance::ProcessQuery query;
        query.procRoot = empty.path();
        query.selfPid = 500;
        const QDBusConnection noBus(QStringLiteral("no bus"));
        QCOMPARE(SingleInstance::claim(noBus, query), SingleInstance::Outcome::first);
    }

    // The bus name decides atomically; it is free again once its owner leaves the bus.
    void busNameGoesToTheFirstClaimOnly() {
        SingleInstance::ProcessQuery query;
        QDBusConnection second =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("second"));
        {
            const QDBusConnection first =
                QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("first"));
            QVERIFY(first.isConnected() && second.isConnected());
            QCOMPARE(SingleInstance::claim(first, query), SingleInstance::Outcome::first);
            QCOMPARE(SingleInstance::claim(second, query), SingleInstance::Outcome::anotherRunning);
            // No control object is served in this test: asking to show settings fails, it
            // does not hang.
            QVERIFY(!SingleInstance::askToShowSettings(second, 2000));
        }
        // The first copy ends.
        QDBusConnection::disconnectFromBus(QStringLiteral("first"));
        QTRY_COMPARE(SingleInstance::claim(second, query), SingleInstance::Outcome::first);
        QDBusConnection::disconnectFromBus(QStringLiteral("second"));
    }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
