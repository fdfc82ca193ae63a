/*
 * Checks how InMemoryPreferencesStore turns one stored PreferenceValue into each typed reader.
 * Each data row picks a stored value by index and gives the integer, real, boolean and string
 * results expected from it, where an empty QVariant means the reader returns nothing. The other
 * tests cover reads of an absent key, and writes made after failWritesWith is set.
 */
#include "InMemoryPreferencesStore.h"

#include <QTest>

using namespace dorvelle;

class PreferencesStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rows encode the conversion rules: a whole double also reads as an integer, and an
    // integer also reads as a real. Text never reads as a number, and a boolean reads only as a
    // boolean. 1e300 is whole but gives no integer, being outside the qint64 range.
    void typedReads_data() {
        QTest::addColumn<int>("stored"); // index into the stored values below
        QTest::addColumn<QVariant>("asInteger");
        QTest::addColumn<QVariant>("asReal");
        QTest::addColumn<QVariant>("asBoolean");
        QTest::addColumn<QVariant>("asString");

        const QVariant none;
        QTest::newRow("integer") << 0 << QVariant(qint64(65)) << QVariant(65.0) << none << none;
        QTest::newRow("whole double")
            << 1 << QVariant(qint64(16)) << QVariant(16.0) << none << none;
        QTest::newRow("fractional double") << 2 << none << QVariant(16.5) << none << none;
        QTest::newRow("numeric text")
            << 3 << none << none << none << QVariant(QStringLiteral("65"));
        QTest::newRow("boolean") << 4 << none << none << QVariant(true) << none;
        QTest::newRow("huge double") << 5 << none << QVariant(1e300) << none << none;
    }

    void typedReads() {
        QFETCH(int, stored);
        QFETCH(QVariant, asInteger);
        QFETCH(QVariant, asReal);
        QFETCH(QVariant, asBoolean);
        QFETCH(QVariant, asString);

        // The order must match the indices in the data rows: 0 is the integer 65, 2 is 16.5 and 5
        // is 1e300.
        const PreferenceValue values[] = {qint64(65),           16.0, 16.5,
                                          QStringLiteral("65"), true, 1e300};
        InMemoryPreferencesStore store;
        const QString key = QStringLiteral("k");
        store.set(key, values[stored]);

        // The generic lambda turns any std::optional reader result into a QVariant, empty when the
        // reader has nothing, so every reader compares against the same column type.
        const auto toVariant = [](const auto& opt) {
            return opt ? QVariant::fromValue(*opt) : QVariant();
        };
        QCOMPARE(toVariant(store.integer(key)), asInteger);
        QCOMPARE(toVariant(store.real(key)), asReal);
        QCOMPARE(toVariant(store.boolean(key)), asBoolean);
        QCOMPARE(toVariant(store.string(key)), asString);
        QVERIFY(store.contains(key));
        // None of these values is raw data, so data() gives nothing even though the key exists.
        QVERIFY(!store.data(key));
    }

    void missingKeyReadsAsNothing() {
        InMemoryPreferencesStore store;
        const QString key = QStringLiteral("absent");
        QVERIFY(!store.contains(key));
        QVERIFY(!store.integer(key) && !store.real(key) && !store.boolean(key));
        QVERIFY(!store.string(key) && !store.data(key));
    }

    // Once failWritesWith is set, both set and remove must report the message through lastError,
    // and the value written before still reads as 1.
    void failingWritesReportAndKeepValues() {
        InMemoryPreferencesStore store;
        const QString key = QStringLiteral("k");
        store.set(key, qint64(1));
        QCOMPARE(store.lastError(), QString());
        store.failWritesWith = QStringLiteral("disk full");
        store.set(key, qint64(2));
        store.remove(key);
        QCOMPARE(store.lastError(), QStringLiteral("disk full"));
        QCOMPARE(store.integer(key), qint64(1));
    }
};

QTEST_GUILESS_MAIN(PreferencesStoreTest)
#include "PreferencesStoreTest.moc"
