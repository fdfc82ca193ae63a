// dorvelle current-glucose --notify against a notification server stand-in on a private bus: the
// sentence goes to stdout and into a notification whose picture is the reading's card.
#include "DorvelleRun.h"
#include "FilePreferencesStore.h"
#include "GlucoseSnapshot.h"
#include "NotificationStandIn.h"

#include <QDBusConnection>
#include <QImage>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>

using namespace dorvelle;

namespace {

using Run = testing::DorvelleRun;

QByteArray snapshotJson(qint64 mgdl, qint64 trend, double ageSeconds) {
    const auto now =
        std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    return GlucoseSnapshot{mgdl, trend, addSeconds(now, -ageSeconds)}.toJson();
}

// Runs the command while this process's event loop serves the stand-in. unset names
// environment variables the command runs without.
Run currentGlucose(const QString& configHome, const QStringList& unset = {}) {
    static const QTemporaryDir runtime;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    for (const QString& name : unset) {
        env.remove(name);
    }
    return testing::runDorvelleServing(
        {QStringLiteral("current-glucose"), QStringLiteral("--notify")}, env);
}

// The picture a Notify call carried, from the stand-in's record of the raw image.
QImage pictureOf(const NotificationStandIn::NotifyCall& call) {
    const QVariantMap image = call.hints.value(QStringLiteral("image-data")).toMap();
    const int width = image.value(QStringLiteral("width")).toInt();
    const int height = image.value(QStringLiteral("height")).toInt();
    const int stride = image.value(QStringLiteral("rowstride")).toInt();
    const QByteArray pixels =
        QByteArray::fromBase64(image.value(QStringLiteral("data_base64")).toString().toLatin1());
    if (width <= 0 || height <= 0 || stride < width * 4 || pixels.size() < stride * height ||
        image.value(QStringLiteral("channels")).toInt() != 4 ||
        image.value(QStringLiteral("bits_per_sample")).toInt() != 8 ||
        !image.value(QStringLiteral("has_alpha")).toBool()) {
        return {};
    }
    return QImage(reinterpret_cast<const uchar*>(pixels.constData()), width, height, stride,
                  QImage::Format_RGBA8888)
        .copy();
}

// Pixels that are not fully transparent.
int paintedPixels(const QImage& image) {
    int painted = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            painted += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        }
    }
    return painted;
}

const QString noReading =
    QStringLiteral("No recent glucose reading.  Open Dorvelle and sign in to your Dexcom account.");

} // namespace

class CurrentGlucoseNotifyTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(),
                 "run inside tests/support/with-session-bus");
    }

    void notificationCarriesTheSentenceAndTheCard_data() {
        QTest::addColumn<QByteArray>("record"); // empty: nothing stored
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<QStringList>("unset");
        QTest::newRow("reading")
            << snapshotJson(112, 4, 185)
            << QStringLiteral("Your glucose is 112 mg/dL and steady, as of 3 minutes ago.")
            << QStringList();
        QTest::newRow("no reading") << QByteArray() << noReading << QStringList();
        // Run from a terminal without a display: the card is drawn offscreen all the same.
        QTest::newRow("no display")
            << snapshotJson(62, 4, 65)
            << QStringLiteral("Your glucose is 62 mg/dL and steady, as of 1 minute ago.")
            << QStringList{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("DISPLAY"),
                           QStringLiteral("WAYLAND_DISPLAY")};
    }
    void notificationCarriesTheSentenceAndTheCard() {
        QFETCH(QByteArray, record);
        QFETCH(QString, sentence);
        QFETCH(QStringList, unset);
        QTemporaryDir home;
        if (!record.isEmpty()) {
            FilePreferencesStore(home.path() + QStringLiteral("/dorvelle/preferences.json"))
                .set(QStringLiteral("intent.latestReading"), record);
        }
        NotificationStandIn server;
        QVERIFY2(server.registerOn(QDBusConnection::sessionBus()), qPrintable(server.error()));

        const Run run = currentGlucose(home.path(), unset);
        QCOMPARE(run.err, QString());
        QCOMPARE(run.out, sentence + QLatin1Char('\n'));
        QCOMPARE(run.exitCode, 0);

        QCOMPARE(server.calls().size(), 1);
        const auto& call = server.calls().constFirst();
        QCOMPARE(call.appName, QStringLiteral("Dorvelle"));
        QCOMPARE(call.summary, QStringLiteral("Current Glucose"));
        QCOMPARE(call.body, sentence);
        QCOMPARE(call.hintSignatures.value(QStringLiteral("image-data")),
                 QStringLiteral("(iiibiiay)"));
        const QImage picture = pictureOf(call);
        QVERIFY(!picture.isNull());
        QCOMPARE(picture.width(), 304);
        // A card is drawn on it, not an empty frame.
        QVERIFY(paintedPixels(picture) > picture.width() * picture.height() / 2);
    }

    // The sentence is the answer even when it cannot be shown; the exit code says it was not.
    void withoutAServerTheSentenceStillComes() {
        QTemporaryDir home;
        const Run run = currentGlucose(home.path());
        QCOMPARE(run.out, noReading + QLatin1Char('\n'));
        QCOMPARE(run.err, QStringLiteral("dorvelle: the notification could not be shown: no "
                                         "notification server took it.\n"));
        QCOMPARE(run.exitCode, 1);
    }
};

QTEST_GUILESS_MAIN(CurrentGlucoseNotifyTest)
#include "CurrentGlucoseNotifyTest.moc"
