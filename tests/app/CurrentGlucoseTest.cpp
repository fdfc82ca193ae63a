// dorvelle current-glucose answers from the stored latest reading alone.
#include "FilePreferencesStore.h"
#include "GlucoseSnapshot.h"
#include "Instant.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>

using namespace dorvelle;

namespace {

// Builds the stored record for a reading taken ageSeconds before now; a negative offset moves the
// timestamp back. With 185 seconds, the reading shows as "3 minutes ago".
QByteArray snapshotJson(qint64 mgdl, qint64 trend, double ageSeconds) {
    const auto now =
        std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    return GlucoseSnapshot{mgdl, trend, addSeconds(now, -ageSeconds)}.toJson();
}

} // namespace

class CurrentGlucoseTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rows show that an unset unit gives mg/dL. Trends 0 and an unknown 42 both drop the trend
    // phrase, while 4 gives "steady". A reading 20 minutes old in mmol gets the longer "last
    // reading" sentence.
    void sentence_data() {
        QTest::addColumn<QString>("unit");      // empty: not stored
        QTest::addColumn<QByteArray>("record"); // empty: not stored
        QTest::addColumn<QString>("expected");
        const QString none = QStringLiteral(
            "No recent glucose reading.  Open Dorvelle and sign in to your Dexcom account.");
        QTest::newRow("nothing stored") << QString() << QByteArray() << none;
        // A cut-off JSON record is treated like no record at all, and the command still exits with
        // 0.
        QTest::newRow("corrupt record") << QString() << QByteArray("{\"valueMgdl\":") << none;
        QTest::newRow("3 min, steady")
            << QString() << snapshotJson(112, 4, 185)
            << QStringLiteral("Your glucose is 112 mg/dL and steady, as of 3 minutes ago.");
        QTest::newRow("just now, no trend")
            << QStringLiteral("mgdl") << snapshotJson(112, 0, 5)
            << QStringLiteral("Your glucose is 112 mg/dL, as of just now.");
        QTest::newRow("unknown trend number")
            << QString() << snapshotJson(112, 42, 5)
            << QStringLiteral("Your glucose is 112 mg/dL, as of just now.");
        QTest::newRow("20 min, mmol")
            << QStringLiteral("mmol") << snapshotJson(112, 4, 20 * 60 + 10)
            << QStringLiteral("Your last Dorvelle glucose reading was 6.2 mmol/L, 20 minutes "
                              "ago.  Open Dorvelle for a current reading.");
    }
    void sentence() {
        QFETCH(QString, unit);
        QFETCH(QByteArray, record);
        QFETCH(QString, expected);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        // This is the same file the child reads, because XDG_CONFIG_HOME is set to home below.
        FilePreferencesStore store(home.path() + QStringLiteral("/dorvelle/preferences.json"));
        if (!unit.isEmpty()) {
            store.set(QStringLiteral("display.unit"), unit);
        }
        if (!record.isEmpty()) {
            store.set(QStringLiteral("intent.latestReading"), record);
        }

        QProcess p;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
        // Must not matter: the command never contacts the service.
        env.insert(QStringLiteral("DORVELLE_SHARE_URL"),
                   QStringLiteral("http://127.0.0.1:1/ShareWebServices/Services/"));
        p.setProcessEnvironment(env);
        // The binary's folder comes from DORVELLE_BIN_DIR in the environment, falling back to the
        // value fixed at build time.
        p.start(qEnvironmentVariable("DORVELLE_BIN_DIR", QStringLiteral(DORVELLE_BIN_DIR)) +
                    QStringLiteral("/dorvelle"),
                {QStringLiteral("current-glucose")});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(QString::fromUtf8(p.readAllStandardError()), QString());
        // The answer is the sentence alone, with one trailing newline and nothing on stderr.
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), expected + QLatin1Char('\n'));
        QCOMPARE(p.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(CurrentGlucoseTest)
#include "CurrentGlucoseTest.moc"
