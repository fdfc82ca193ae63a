/*
 * Tests how ControllerSettings::load turns stored preferences into settings, and how the typed
 * Preferences entries write values back. Each readingRules row stores one value under one key in
 * an empty InMemoryPreferencesStore. It then compares the whole loaded ControllerSettings against
 * the defaults with at most one field changed, so a value of the wrong type or an unknown name
 * must fall back to the default rather than be converted. Other tests check the defaults
 * themselves and that writes store enumerations as their names and numbers in their own type. They
 * also check that raw names round-trip and that record entries accept only raw bytes.
 */
#include "Preferences.h"
#include "InMemoryPreferencesStore.h"

#include <QTest>

using namespace dorvelle;

namespace {

// Builds a string PreferenceValue from UTF-8 text, so rows can store text where a setting expects
// a number, boolean or name.
PreferenceValue textValue(const char* text) {
    return QString::fromUtf8(text);
}

} // namespace

class PreferencesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The store is const and empty, so load and the entry reads must work without writing. Entries
    // with no default, such as alertState and latestReading, read as nothing.
    void emptyStoreGivesDefaults() {
        const InMemoryPreferencesStore store;
        const ControllerSettings s = ControllerSettings::load(store);
        QCOMPARE(s.unit, GlucoseUnit::mgdl);
        QCOMPARE(s.lowThresholdMgdl, 70);
        QCOMPARE(s.highThresholdMgdl, 180);
        QCOMPARE(s.pollIntervalSeconds, 30);
        QCOMPARE(s.menuBarColorMode, MenuBarColorMode::all);
        QCOMPARE(s.dropdownAccent, DropdownAccent::blue);
        QCOMPARE(s.menuBarFontSize, 16.0);
        QCOMPARE(s.showDelta, true);
        QCOMPARE(s.showTrendArrow, true);
        QCOMPARE(s.showMiniGraph, false);
        QCOMPARE(s.graphHours, 3);
        QVERIFY(!Preferences::alertState.read(store));
        QVERIFY(!Preferences::latestReading.read(store));
        QCOMPARE(Preferences::focusTipShown.read(store), false);
        QCOMPARE(Preferences::sidebarIconsUseAccent.read(store), false);
    }

    // One stored value per row, and the settings it should load as. Any setting not named in
    // the row must keep its default.
    void readingRules_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<PreferenceValue>("stored");
        QTest::addColumn<ControllerSettings>("expected");

        // Starts from a default ControllerSettings and applies one change, so each expected value
        // differs from the defaults only in the field the row names.
        const auto with = [](auto change) {
            ControllerSettings s;
            change(s);
            return s;
        };
        const ControllerSettings defaults;

        QTest::newRow("unit mmol") << QStringLiteral("display.unit") << textValue("mmol")
                                   << with([](auto& s) { s.unit = GlucoseUnit::mmol; });
        // Names match case-sensitively: MMOL here and Teal below both fall back to the default.
        QTest::newRow("unit MMOL is not mmol")
            << QStringLiteral("display.unit") << textValue("MMOL") << defaults;
        // The unit is read only from text, so the integer 1 leaves the default mg/dL.
        QTest::newRow("unit stored as a number")
            << QStringLiteral("display.unit") << PreferenceValue{qint64(1)} << defaults;
        // Thresholds are read only from whole numbers: text "65" and 65.5 keep the default of 70,
        // while the double 200.0 loads as 200.
        QTest::newRow("low as text 65")
            << QStringLiteral("range.lowMgdl") << textValue("65") << defaults;
        QTest::newRow("low 65") << QStringLiteral("range.lowMgdl") << PreferenceValue{qint64(65)}
                                << with([](auto& s) { s.lowThresholdMgdl = 65; });
        QTest::newRow("low as fractional double")
            << QStringLiteral("range.lowMgdl") << PreferenceValue{65.5} << defaults;
        QTest::newRow("high as whole double")
            << QStringLiteral("range.highMgdl") << PreferenceValue{200.0}
            << with([](auto& s) { s.highThresholdMgdl = 200; });
        // Loaded values are not limited to a range: -5 for high and 99.5 for font size come
        // through unchanged, as do a 45 s poll and 8 graph hours.
        QTest::newRow("high not clamped")
            << QStringLiteral("range.highMgdl") << PreferenceValue{qint64(-5)}
            << with([](auto& s) { s.highThresholdMgdl = -5; });
        QTest::newRow("poll 45 used as is")
            << QStringLiteral("poll.intervalSeconds") << PreferenceValue{qint64(45)}
            << with([](auto& s) { s.pollIntervalSeconds = 45; });
        // A boolean is not taken as a number, matching the store's typed reads.
        QTest::newRow("poll as boolean")
            << QStringLiteral("poll.intervalSeconds") << PreferenceValue{true} << defaults;
        QTest::newRow("graph hours 8 used as is")
            << QStringLiteral("graph.hours") << PreferenceValue{qint64(8)}
            << with([](auto& s) { s.graphHours = 8; });
        QTest::newRow("color mode unknown name")
            << QStringLiteral("menubar.colorMode") << textValue("colour") << defaults;
        QTest::newRow("color mode arrowOnly")
            << QStringLiteral("menubar.colorMode") << textValue("arrowOnly")
            << with([](auto& s) { s.menuBarColorMode = MenuBarColorMode::arrowOnly; });
        QTest::newRow("accent graphite")
            << QStringLiteral("menubar.dropdownAccent") << textValue("graphite")
            << with([](auto& s) { s.dropdownAccent = DropdownAccent::graphite; });
        QTest::newRow("accent wrong case")
            << QStringLiteral("menubar.dropdownAccent") << textValue("Teal") << defaults;
        // Font size is read as a real, so the integer 12 converts to 12.0, but the text 14 does
        // not.
        QTest::newRow("font size from integer")
            << QStringLiteral("menubar.fontSize") << PreferenceValue{qint64(12)}
            << with([](auto& s) { s.menuBarFontSize = 12.0; });
        QTest::newRow("font size not clamped")
            << QStringLiteral("menubar.fontSize") << PreferenceValue{99.5}
            << with([](auto& s) { s.menuBarFontSize = 99.5; });
        QTest::newRow("font size as text")
            << QStringLiteral("menubar.fontSize") << textValue("14") << defaults;
        QTest::newRow("delta off") << QStringLiteral("display.showDelta") << PreferenceValue{false}
                                   << with([](auto& s) { s.showDelta = false; });
        // Switches are read only from booleans: the integer 0 and the text true both keep the
        // defaults.
        QTest::newRow("delta as integer 0")
            << QStringLiteral("display.showDelta") << PreferenceValue{qint64(0)} << defaults;
        QTest::newRow("arrow off") << QStringLiteral("menubar.showArrow") << PreferenceValue{false}
                                   << with([](auto& s) { s.showTrendArrow = false; });
        QTest::newRow("mini graph on")
            << QStringLiteral("menubar.showMiniGraph") << PreferenceValue{true}
            << with([](auto& s) { s.showMiniGraph = true; });
        QTest::newRow("mini graph as text true")
            << QStringLiteral("menubar.showMiniGraph") << textValue("true") << defaults;
    }

    // Loads after a single set and compares all fields at once, so any setting that changes
    // besides the expected one fails the row.
    void readingRules() {
        QFETCH(QString, key);
        QFETCH(PreferenceValue, stored);
        QFETCH(ControllerSettings, expected);

        InMemoryPreferencesStore store;
        store.set(key, stored);
        QCOMPARE(ControllerSettings::load(store), expected);
        // Reading never rewrites a value it could not use.
        QCOMPARE(store.value(key), std::optional<PreferenceValue>(stored));
    }

    // Writes go through the typed entries, and then the raw store values are checked. Enumerations
    // are stored as their name strings, font size as a double, the poll interval as qint64 and the
    // mini-graph flag as a boolean. Loading then returns exactly what was written.
    void writesKeepTheirType() {
        InMemoryPreferencesStore store;
        Preferences::unit.write(store, GlucoseUnit::mmol);
        Preferences::menuBarColorMode.write(store, MenuBarColorMode::numberOnly);
        Preferences::dropdownAccent.write(store, DropdownAccent::system);
        Preferences::menuBarFontSize.write(store, 18.0);
        Preferences::pollIntervalSeconds.write(store, 120);
        Preferences::showMiniGraph.write(store, true);

        QCOMPARE(store.value(QStringLiteral("display.unit")), textValue("mmol"));
        QCOMPARE(store.value(QStringLiteral("menubar.colorMode")), textValue("numberOnly"));
        QCOMPARE(store.value(QStringLiteral("menubar.dropdownAccent")), textValue("system"));
        QCOMPARE(store.value(QStringLiteral("menubar.fontSize")), PreferenceValue{18.0});
        QCOMPARE(store.value(QStringLiteral("poll.intervalSeconds")), PreferenceValue{qint64(120)});
        QCOMPARE(store.value(QStringLiteral("menubar.showMiniGraph")), PreferenceValue{true});

        const ControllerSettings s = ControllerSettings::load(store);
        QCOMPARE(s.unit, GlucoseUnit::mmol);
        QCOMPARE(s.menuBarColorMode, MenuBarColorMode::numberOnly);
        QCOMPARE(s.dropdownAccent, DropdownAccent::system);
        QCOMPARE(s.menuBarFontSize, 18.0);
        QCOMPARE(s.pollIntervalSeconds, 120);
        QCOMPARE(s.showMiniGraph, true);
    }

    // For every listed mode and accent, rawValue and the matching FromRawValue parser invert each
    // other. An empty name or an unlisted one parses to nothing.
    void enumerationNamesRoundTrip() {
        for (const auto mode : allMenuBarColorModes) {
            QCOMPARE(menuBarColorModeFromRawValue(rawValue(mode)), mode);
        }
        for (const auto accent : allDropdownAccents) {
            QCOMPARE(dropdownAccentFromRawValue(rawValue(accent)), accent);
        }
        QVERIFY(!menuBarColorModeFromRawValue(u""));
        QVERIFY(!dropdownAccentFromRawValue(u"red"));
    }

    // alertState reads only raw bytes: the text "{}" under its key gives nothing, while bytes
    // written through the entry read back unchanged. Removing through the entry deletes the key
    // from the store.
    void recordsAreDataOnly() {
        InMemoryPreferencesStore store;
        store.set(QStringLiteral("alerts.state"), textValue("{}"));
        QVERIFY(!Preferences::alertState.read(store)); // text is not a record
        Preferences::alertState.write(store, QByteArrayLiteral("{}"));
        QCOMPARE(Preferences::alertState.read(store), QByteArrayLiteral("{}"));
        Preferences::alertState.remove(store);
        QVERIFY(!store.contains(QStringLiteral("alerts.state")));
    }
};

// Lets ControllerSettings serve as a QTest column type and be fetched with QFETCH.
Q_DECLARE_METATYPE(dorvelle::ControllerSettings)

QTEST_GUILESS_MAIN(PreferencesTest)
#include "PreferencesTest.moc"
