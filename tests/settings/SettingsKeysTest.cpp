// The keys the settings window and the update check write are listed for `dorvelle prefs` with
// the type and default they are read with; a key added here but not there would be refused by
// `prefs set` without --type, and a changed type would make a hand-set value silently ignored.

#include "AppUpdater.h"
#include "PreferenceKeys.h"
#include "SettingsWindow.h"

#include <QTest>

using namespace dorvelle;

class SettingsKeysTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keysAreKnownWithTheirTypes_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<PreferenceType>("type");
        QTest::addColumn<bool>("hasDefault");
        QTest::newRow("window frame")
            << SettingsWindow::frameKey << PreferenceType::string << false;
        QTest::newRow("automatic update checks")
            << QString(Preferences::updatesAutomaticallyCheck.name) << PreferenceType::boolean
            << true;
        QTest::newRow("last update check")
            << QString(Preferences::updatesLastCheckAt.name) << PreferenceType::real << true;
    }
    void keysAreKnownWithTheirTypes() {
        QFETCH(QString, key);
        QFETCH(PreferenceType, type);
        QFETCH(bool, hasDefault);
        const KnownPreference* known = knownPreference(key);
        QVERIFY2(known != nullptr, qPrintable(key));
        QCOMPARE(known->type, type);
        QCOMPARE(known->defaultValue.has_value(), hasDefault);
    }

    void defaultsAgreeWithTheReaders() {
        const auto* automatic =
            knownPreference(QString(Preferences::updatesAutomaticallyCheck.name));
        QVERIFY(automatic != nullptr && automatic->defaultValue);
        QCOMPARE(std::get<bool>(*automatic->defaultValue),
                 Preferences::updatesAutomaticallyCheck.defaultValue);
        const auto* last = knownPreference(QString(Preferences::updatesLastCheckAt.name));
        QVERIFY(last != nullptr && last->defaultValue);
        QCOMPARE(std::get<double>(*last->defaultValue),
                 Preferences::updatesLastCheckAt.defaultValue);
    }
};

QTEST_GUILESS_MAIN(SettingsKeysTest)
#include "SettingsKeysTest.moc"
