// The Alerts pane driven like a user would, on a real controller whose preferences are the test's
// own preferences file and whose notifications go to a notification server stand-in on a private
// session bus.

#include "AlertNotificationCopy.h"
#include "AlertsPaneTexts.h"
#include "ContrastToggle.h"
#include "FreedesktopNotificationCenter.h"
#include "NotificationSettingsProgram.h"
#include "NotificationStandIn.h"
#include "SettingsFixture.h"
#include "SettingsRow.h"
#include "Stepper.h"
#include "SymbolTile.h"

#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>

using namespace dorvelle;
using namespace dorvelle::testing;
using namespace Qt::StringLiterals;

namespace {

// Every lookup and every open in this file targets the Alerts tab.
const PreferencesTab alerts = PreferencesTab::alerts;

// setCurrentIndex alone does not emit activated. Emitting it as well makes the change look like a
// user pick, so handlers connected to activated run.
void choose(QComboBox* popup, int index) {
    popup->setCurrentIndex(index);
    Q_EMIT popup->activated(index);
}

// Reads one key from the fixture's preferences file as JSON, so the assertions see what was
// persisted rather than what the controller holds. A missing key gives an undefined QJsonValue.
QJsonValue stored(const char* key) {
    return SettingsFixture::fileContents().value(QLatin1String(key));
}

// A fixture whose controller posts through the desktop notification center on the test's bus,
// and whose desktop opens notification settings into a counter (or has no settings program).
struct AlertsFixture : SettingsFixture {
    // settingsOpened counts calls to the openNotificationSettings hook. hasSettingsProgram only
    // takes effect if it is set before openAlerts runs.
    int settingsOpened = 0;
    bool hasSettingsProgram = true;

    // Passes keep to SettingsFixture unchanged. It then assigns controller a GlucoseController
    // built from the fixture's credentials and prefs, with the system clock, a BootTimeSleeper,
    // and a factory that makes a FreedesktopNotificationCenter each time it is called.
    explicit AlertsFixture(bool keep = false)
        : SettingsFixture(keep) {
        ControllerEnvironment environment;
        environment.clock = std::make_shared<SystemClock>();
        environment.sleeper = std::make_shared<BootTimeSleeper>();
        environment.makeNotificationCenter = [] {
            return std::make_shared<FreedesktopNotificationCenter>();
        };
        controller = std::make_unique<GlucoseController>(
            credentials, prefs, makeDexcomShareClientFactory(), std::move(environment));
    }

    // Clears openNotificationSettings first, so when hasSettingsProgram is false the window gets
    // no hook at all. Otherwise the hook counts one call and reports success.
    SettingsWindow& openAlerts() {
        openNotificationSettings = {};
        if (hasSettingsProgram) {
            openNotificationSettings = [this] {
                ++settingsOpened;
                return true;
            };
        }
        return open(alerts);
    }

    // Looks a named control of type T up in the Alerts pane. Tests check for a null result to see
    // that a control is not shown.
    template <typename T>
    T* find(const QString& name) const {
        return control<T>(alerts, name);
    }
    // Clicks the named widget with the left button at its centre. If no such widget exists, it
    // marks the test failed with the name and returns without clicking.
    void click(const QString& name) const {
        QWidget* widget = find<QWidget>(name);
        QVERIFY2(widget, qPrintable(name));
        QTest::mouseClick(widget, Qt::LeftButton);
    }
    // Returns a fixed marker text instead of crashing when the pop-up is absent, so a failing
    // QCOMPARE shows that the pop-up was missing.
    QString popupText(const QString& name) const {
        auto* popup = find<QComboBox>(name);
        return popup ? popup->currentText() : QStringLiteral("(no pop-up)");
    }
};

// Each call opens a new named connection to the session bus, with the static counter keeping the
// names distinct, and registers a NotificationStandIn on it. A failed registration aborts the
// whole run. The server stays on the bus for as long as the caller holds the returned pointer.
std::unique_ptr<NotificationStandIn> startServer() {
    static int count = 0;
    auto connection = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                    QStringLiteral("server-%1").arg(++count));
    auto server = std::make_unique<NotificationStandIn>();
    if (!server->registerOn(connection)) {
        qFatal("stand-in: %s", qPrintable(server->error()));
    }
    return server;
}

} // namespace

class AlertsPaneTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Skips every test in the class when no session bus address is set, because the panes reach
    // notifications over D-Bus.
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
            QSKIP("needs a private session bus: run through tests/support/with-session-bus");
        }
    }

    void optionalAlertsSwitchOnAtTheirDefault_data();
    void optionalAlertsSwitchOnAtTheirDefault();
    void quietHoursOfferHalfHourSlots();
    void storedValuesOutsideTheChoicesShowTheFallbacksWithoutWriting();
    void zoneLabelsFollowTheUnit_data();
    void zoneLabelsFollowTheUnit();
    void urgentThresholdsFollowACrossingStepper_data();
    void urgentThresholdsFollowACrossingStepper();
    void zoneTogglesGreyTheirTile();
    void masterSwitchShowsWhatStandsInTheWayOfNotifications();
    void testButtonsPostThroughTheNotificationServer();
    void doNotDisturbSheetOpensTheDesktopsSettings_data();
    void doNotDisturbSheetOpensTheDesktopsSettings();
    void settingsProgramOfTheRunningDesktopComesFirst_data();
    void settingsProgramOfTheRunningDesktopComesFirst();
};

// Each row gives the toggle, its pop-up, the stored key, and the pop-up text and stored value
// right after switching on. It also gives a different entry index and the value that entry stores.
void AlertsPaneTest::optionalAlertsSwitchOnAtTheirDefault_data() {
    QTest::addColumn<QString>("toggle");
    QTest::addColumn<QString>("popup");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("shownWhenOn");
    QTest::addColumn<int>("storedWhenOn");
    // Another entry picked before switching off: switching on again must not bring it back.
    QTest::addColumn<int>("otherEntry");
    QTest::addColumn<int>("otherValue");

    QTest::newRow("rate") << "rateToggle"
                          << "ratePopup"
                          << "alerts.rateAlertMgdlPerMin"
                          << "3 mg/dL/min" << 3 << 3 << 5;
    QTest::newRow("predicted low") << "predictedLowToggle"
                                   << "lookAheadPopup"
                                   << "alerts.predictiveLow.minutes"
                                   << "20 min" << 20 << 5 << 60;
    QTest::newRow("signal lost") << "signalLostToggle"
                                 << "signalLostPopup"
                                 << "alerts.signalLostMinutes"
                                 << "30 min" << 30 << 4 << 90;
}

// Each test first makes sure its alert starts off, which stores 0 if the toggle began on.
// Switching on shows and stores the default, and picking otherEntry stores otherValue. Switching
// off and on again must then restore the default rather than otherValue.
void AlertsPaneTest::optionalAlertsSwitchOnAtTheirDefault() {
    QFETCH(QString, toggle);
    QFETCH(QString, popup);
    QFETCH(QString, key);
    QFETCH(QString, shownWhenOn);
    QFETCH(int, storedWhenOn);
    QFETCH(int, otherEntry);
    QFETCH(int, otherValue);
    // stored takes a C string, so the key is converted to Latin-1 bytes once.
    const QByteArray keyName = key.toLatin1();

    AlertsFixture f;
    f.openAlerts();
    // Signal loss is on by default; the others start off.
    if (f.find<ContrastToggle>(toggle)->isOn()) {
        f.click(toggle);
        QCOMPARE(stored(keyName), 0);
    }
    // While the alert is off its pop-up is not built at all, so find returns null.
    QVERIFY(!f.find<QComboBox>(popup));

    f.click(toggle);
    QCOMPARE(f.popupText(popup), shownWhenOn);
    QCOMPARE(stored(keyName), storedWhenOn);

    choose(f.find<QComboBox>(popup), otherEntry);
    QCOMPARE(stored(keyName), otherValue);

    f.click(toggle);
    QVERIFY(!f.find<QComboBox>(popup));
    QCOMPARE(stored(keyName), 0);
    f.click(toggle);
    QCOMPARE(f.popupText(popup), shownWhenOn);
    QCOMPARE(stored(keyName), storedWhenOn);
}

// Quiet hours are stored as minutes since midnight. The 48 half-hour slots run from index 0 at
// 12:00 AM to index 47 at 11:30 PM, so slot n stores n × 30: slot 47 gives 1410, and slot 13 gives
// 390, shown as 6:30 AM.
void AlertsPaneTest::quietHoursOfferHalfHourSlots() {
    AlertsFixture f;
    f.openAlerts();
    QVERIFY(!f.find<QComboBox>(QStringLiteral("quietFromPopup")));
    f.click(QStringLiteral("quietHoursToggle"));
    QCOMPARE(stored("alerts.quietHours.on"), true);
    QCOMPARE(f.popupText(QStringLiteral("quietFromPopup")), QStringLiteral("10:00 PM"));
    QCOMPARE(f.popupText(QStringLiteral("quietToPopup")), QStringLiteral("7:00 AM"));

    auto* from = f.find<QComboBox>(QStringLiteral("quietFromPopup"));
    QCOMPARE(from->count(), 48);
    QCOMPARE(from->itemText(0), QStringLiteral("12:00 AM"));
    QCOMPARE(from->itemText(1), QStringLiteral("12:30 AM"));
    QCOMPARE(from->itemText(2), QStringLiteral("1:00 AM"));
    QCOMPARE(from->itemText(24), QStringLiteral("12:00 PM"));
    QCOMPARE(from->itemText(47), QStringLiteral("11:30 PM"));

    choose(from, 47);
    QCOMPARE(stored("alerts.quietHours.startMinute"), 1410);
    choose(f.find<QComboBox>(QStringLiteral("quietToPopup")), 13);
    QCOMPARE(stored("alerts.quietHours.endMinute"), 390);
    QCOMPARE(f.popupText(QStringLiteral("quietFromPopup")), QStringLiteral("11:30 PM"));
    QCOMPARE(f.popupText(QStringLiteral("quietToPopup")), QStringLiteral("6:30 AM"));

    // Switching off stores false and removes both time pop-ups.
    f.click(QStringLiteral("quietHoursToggle"));
    QCOMPARE(stored("alerts.quietHours.on"), false);
    QVERIFY(!f.find<QComboBox>(QStringLiteral("quietToPopup")));
    // Switched on again: the default window, not the last one.
    f.click(QStringLiteral("quietHoursToggle"));
    QCOMPARE(f.popupText(QStringLiteral("quietFromPopup")), QStringLiteral("10:00 PM"));
}

// Writes values that match no pop-up entry straight into the preferences file. It then checks that
// each pop-up shows a fallback entry, that the controller still holds the raw values, and that
// opening the pane leaves the file byte for byte unchanged.
void AlertsPaneTest::storedValuesOutsideTheChoicesShowTheFallbacksWithoutWriting() {
    { SettingsFixture clean; }
    // 1335 minutes is 22:15, which lies between half-hour slots, and 5000 minutes is past the 1440
    // in a day. The other numbers match no entry of their pop-ups.
    const QJsonObject contents{
        {QStringLiteral("alerts.reAlertMinutes"), 45},
        {QStringLiteral("alerts.rateAlertMgdlPerMin"), 7},
        {QStringLiteral("alerts.predictiveLow.minutes"), 25},
        {QStringLiteral("alerts.signalLostMinutes"), 600},
        {QStringLiteral("alerts.quietHours.on"), true},
        {QStringLiteral("alerts.quietHours.startMinute"), 1335},
        {QStringLiteral("alerts.quietHours.endMinute"), 5000},
    };
    {
        // The file is written before the fixture below is built, so the controller loads these
        // values when it starts.
        QFile file(FilePreferencesStore::defaultPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(contents).toJson());
    }
    // Snapshot of the file as written, to be compared with its contents after the pane opens. An
    // unreadable file gives empty bytes.
    const QByteArray before = [] {
        QFile file(FilePreferencesStore::defaultPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    AlertsFixture f(true);
    f.openAlerts();
    QCOMPARE(f.popupText(QStringLiteral("repeatPopup")), QStringLiteral("30 min"));
    QCOMPARE(f.popupText(QStringLiteral("ratePopup")), QStringLiteral("3 mg/dL/min"));
    QCOMPARE(f.popupText(QStringLiteral("lookAheadPopup")), QStringLiteral("15 min"));
    QCOMPARE(f.popupText(QStringLiteral("signalLostPopup")), QStringLiteral("30 min"));
    // 22:15 falls in the 10:00 PM slot; the end, kept within the day, in the last one.
    QCOMPARE(f.popupText(QStringLiteral("quietFromPopup")), QStringLiteral("10:00 PM"));
    QCOMPARE(f.popupText(QStringLiteral("quietToPopup")), QStringLiteral("11:30 PM"));

    // The fallbacks exist only in what the pane shows: the controller's alert config still holds
    // 45 and 7.
    QCOMPARE(f.controller->alertConfig().reAlertMinutes, 45);
    QCOMPARE(f.controller->alertConfig().rateAlertMgdlPerMin, 7);
    QFile file(FilePreferencesStore::defaultPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
}

// Each row sets a unit and lists the four zone labels in allAlertKinds order. The defaults 55, 70,
// 180 and 240 mg/dL appear as 3.1, 3.9, 10.0 and 13.3 mmol/L.
void AlertsPaneTest::zoneLabelsFollowTheUnit_data() {
    QTest::addColumn<GlucoseUnit>("unit");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QString>("footnoteUnit");
    QTest::newRow("mg/dL") << GlucoseUnit::mgdl
                           << QStringList{u"55 mg/dL"_s, u"70 mg/dL"_s, u"180 mg/dL"_s,
                                          u"240 mg/dL"_s}
                           << "mg/dL";
    QTest::newRow("mmol/L") << GlucoseUnit::mmol
                            << QStringList{u"3.1 mmol/L"_s, u"3.9 mmol/L"_s, u"10.0 mmol/L"_s,
                                           u"13.3 mmol/L"_s}
                            << "mmol/L";
}

// Sets the unit before opening, so the pane is built with it. Each zone's value label must be at
// least as wide as the 388 threshold text in that unit, and some label in the pane must carry the
// footnote for that unit.
void AlertsPaneTest::zoneLabelsFollowTheUnit() {
    QFETCH(GlucoseUnit, unit);
    QFETCH(QStringList, labels);
    QFETCH(QString, footnoteUnit);
    AlertsFixture f;
    f.controller->setUnit(unit);
    f.openAlerts();
    QStringList shown;
    for (const AlertKind kind : allAlertKinds) {
        QLabel* label =
            f.find<Stepper>(QStringLiteral("zoneStepper.") + rawValue(kind))->valueLabel();
        shown.append(label->text());
        // "13.3 mmol/L" must not lose its first digit to a label sized for mg/dL; the widest
        // value a zone can show must fit too.
        const int widest =
            label->fontMetrics().horizontalAdvance(AlertsPaneTexts::thresholdLabel(388, unit));
        QVERIFY2(widest <= label->width(), qPrintable(label->text()));
    }
    QCOMPARE(shown, labels);
    bool footnoteFound = false;
    // Any label in the pane may carry the footnote; the loop only needs one of them to match.
    for (const QLabel* label : f.detail().pane(alerts)->findChildren<QLabel*>()) {
        footnoteFound = footnoteFound || label->text() == AlertsPaneTexts::zonesFootnote(unit);
    }
    QVERIFY(footnoteFound);
    QVERIFY(AlertsPaneTexts::zonesFootnote(unit).contains(QStringLiteral("shown in ") +
                                                          footnoteUnit + QStringLiteral(".  ")));
}

// Steps move a threshold by 5 mg/dL. Raising urgent low 4 steps from 55 would reach 75, but it
// stops at low's 70. Lowering low 4 steps reaches 50 and carries urgent low down with it. Lowering
// urgent high 20 steps stops at high's 180. Raising high 15 steps reaches 255 and pushes urgent
// high to 255.
void AlertsPaneTest::urgentThresholdsFollowACrossingStepper_data() {
    QTest::addColumn<QString>("stepper");
    QTest::addColumn<int>("steps");
    // urgent low, low, high, urgent high after the steps (from 55, 70, 180, 240)
    QTest::addColumn<QList<int>>("thresholds");
    QTest::newRow("urgent low raised past low") << "urgentLow" << 4 << QList{70, 70, 180, 240};
    QTest::newRow("low lowered past urgent low") << "low" << -4 << QList{50, 50, 180, 240};
    QTest::newRow("urgent high lowered past high")
        << "urgentHigh" << -20 << QList{55, 70, 180, 180};
    QTest::newRow("high raised past urgent high") << "high" << 15 << QList{55, 70, 255, 255};
    QTest::newRow("no crossing") << "urgentLow" << -2 << QList{45, 70, 180, 240};
}

// Steps one click at a time in the direction of steps. The loop ends when i equals steps exactly,
// whichever the sign. Afterwards the stored and the shown thresholds are both compared in
// allAlertKinds order.
void AlertsPaneTest::urgentThresholdsFollowACrossingStepper() {
    QFETCH(QString, stepper);
    QFETCH(int, steps);
    QFETCH(QList<int>, thresholds);
    AlertsFixture f;
    f.openAlerts();
    const int sign = steps < 0 ? -1 : 1;
    for (int i = 0; i != steps; i += sign) {
        // Each click rebuilds the pane: find the stepper again.
        f.find<Stepper>(QStringLiteral("zoneStepper.") + stepper)->stepBy(sign);
    }
    QList<int> storedThresholds;
    QList<int> shown;
    for (const AlertKind kind : allAlertKinds) {
        const QString name = rawValue(kind);
        // Zone thresholds are stored in mg/dL under alerts.zone.<kind>.mgdl, whatever unit the
        // pane shows.
        storedThresholds.append(
            stored(qPrintable(QStringLiteral("alerts.zone.") + name + QStringLiteral(".mgdl")))
                .toInt());
        shown.append(f.find<Stepper>(QStringLiteral("zoneStepper.") + name)->value());
    }
    QCOMPARE(storedThresholds, thresholds);
    QCOMPARE(shown, thresholds);
}

// A zone's tile shows the grey tint while that zone is off. Low starts off and urgent low starts
// on, and each toggle flips both its stored flag and its tile colour.
void AlertsPaneTest::zoneTogglesGreyTheirTile() {
    AlertsFixture f;
    SettingsWindow& window = f.openAlerts();
    // The grey depends on the appearance derived from the window's palette, so it is computed from
    // that same palette.
    const QColor grey = tileColor(TileTint::gray, appearanceOf(window.palette()));
    const auto tile = [&](const char* kind) {
        return f.find<SettingsRow>(QStringLiteral("zoneRow.") + QLatin1String(kind))
            ->tile()
            ->fillColor();
    };
    QCOMPARE(tile("low"), grey);
    QVERIFY(tile("urgentLow") != grey);
    f.click(QStringLiteral("zoneToggle.low"));
    QCOMPARE(stored("alerts.zone.low.on"), true);
    QVERIFY(tile("low") != grey);
    f.click(QStringLiteral("zoneToggle.urgentLow"));
    QCOMPARE(stored("alerts.zone.urgentLow.on"), false);
    QCOMPARE(tile("urgentLow"), grey);
}

// With alerts off, only the footnote shows. Switching on with no server on the bus swaps it for a
// permission row whose button asks again. Once a server registers, clicking that button must clear
// the row and leave permission allowed. Switching off brings the footnote back.
void AlertsPaneTest::masterSwitchShowsWhatStandsInTheWayOfNotifications() {
    AlertsFixture f;
    f.openAlerts();
    QVERIFY(f.find<QLabel>(QStringLiteral("permissionFootnote")));
    QVERIFY(!f.find<QWidget>(QStringLiteral("permissionRow")));

    // No notification server on the bus: switching on finds nobody to show notifications.
    f.click(QStringLiteral("alertsEnabledToggle"));
    QCOMPARE(stored("alerts.enabled"), true);
    QVERIFY(!f.find<QLabel>(QStringLiteral("permissionFootnote")));
    // Calls liveTick on each poll so the pane refreshes, until the permission button appears or 5
    // s pass.
    QVERIFY(QTest::qWaitFor(
        [&] {
            f.detail().liveTick();
            return f.find<QPushButton>(QStringLiteral("permissionButton")) != nullptr;
        },
        5000));
    auto* row = f.find<SettingsRow>(QStringLiteral("permissionRow"));
    QCOMPARE(row->titleLabel()->text(),
             QStringLiteral("Dorvelle can\u2019t send notifications yet"));
    QCOMPARE(f.find<QPushButton>(QStringLiteral("permissionButton"))->text(),
             QStringLiteral("Allow Notifications"));

    // A server comes up; asking again finds it and the warning goes.
    const auto server = startServer();
    // server must stay alive until the end of the test so that this second check finds it on the
    // bus.
    f.click(QStringLiteral("permissionButton"));
    QVERIFY(QTest::qWaitFor(
        [&] {
            f.detail().liveTick();
            return f.find<QWidget>(QStringLiteral("permissionRow")) == nullptr;
        },
        5000));
    QCOMPARE(f.controller->notificationPermission(), NotificationPermission::allowed);

    f.click(QStringLiteral("alertsEnabledToggle"));
    QCOMPARE(stored("alerts.enabled"), false);
    QVERIFY(f.find<QLabel>(QStringLiteral("permissionFootnote")));
}

// The server starts before the fixture so that notifications have a receiver. Each test button
// must post one Notify call whose summary and body equal sampleAlertCopy's text for its sample,
// with urgency hint 1.
void AlertsPaneTest::testButtonsPostThroughTheNotificationServer() {
    const auto server = startServer();
    AlertsFixture f;
    f.openAlerts();
    // The dependent sections show their buttons only while on.
    f.click(QStringLiteral("rateToggle"));
    f.click(QStringLiteral("predictedLowToggle"));
    // Standard alerts go out at normal urgency.
    choose(f.find<QComboBox>(QStringLiteral("stylePopup")), 0);
    QCOMPARE(stored("alerts.interruptionLevel"), QStringLiteral("active"));

    // Each button is paired with the sample whose text it must post.
    const struct {
        const char* button;
        AlertSample sample;
    } cases[] = {
        {"testNotificationButton", AlertSample::threshold},
        {"testSignalLostButton", AlertSample::signalLost},
        {"testRateOfChangeButton", AlertSample::rateOfChange},
        {"testPredictedLowButton", AlertSample::predictedLow},
    };
    int posted = 0;
    for (const auto& test : cases) {
        f.click(QString::fromLatin1(test.button));
        ++posted;
        // Waits until the number of calls equals the running total, so a button that posts
        // nothing, or posts more than once, fails.
        QTRY_COMPARE_WITH_TIMEOUT(server->calls().size(), posted, 5000);
        const NotificationStandIn::NotifyCall& call = server->calls().last();
        // The expected text is built from the controller's alert config and current time, in
        // mg/dL.
        const AlertNotificationCopy copy = sampleAlertCopy(test.sample, f.controller->alertConfig(),
                                                           GlucoseUnit::mgdl, f.controller->now());
        QVERIFY2(call.summary == copy.title, test.button);
        QVERIFY2(call.body == copy.body, test.button);
        QCOMPARE(call.hints.value(QStringLiteral("urgency")).toInt(), 1);
    }
    // The test notifications leave alerts as they were.
    QCOMPARE(stored("alerts.enabled"), false);
}

// Runs the sheet test once with the open-settings hook installed and once without it.
void AlertsPaneTest::doNotDisturbSheetOpensTheDesktopsSettings_data() {
    QTest::addColumn<bool>("hasSettingsProgram");
    QTest::newRow("settings program installed") << true;
    QTest::newRow("no settings program") << false;
}

// The sheet offers the open-settings button only when the hook is set, and clicking it must call
// the hook once. Whichever button is clicked must close the sheet, which QTRY_VERIFY waits for.
void AlertsPaneTest::doNotDisturbSheetOpensTheDesktopsSettings() {
    QFETCH(bool, hasSettingsProgram);
    AlertsFixture f;
    f.hasSettingsProgram = hasSettingsProgram;
    SettingsWindow& window = f.openAlerts();
    f.click(QStringLiteral("doNotDisturbButton"));
    auto* sheet = window.findChild<QMessageBox*>(QStringLiteral("doNotDisturbSheet"));
    QVERIFY(sheet);
    QCOMPARE(sheet->text(), QStringLiteral("Alerts during Do Not Disturb"));
    QVERIFY(sheet->informativeText().startsWith(AlertsPaneTexts::doNotDisturbDescription()));
    auto* open = sheet->findChild<QPushButton*>(QStringLiteral("openNotificationSettingsButton"));
    QCOMPARE(open != nullptr, hasSettingsProgram);
    if (open) {
        open->click();
        QCOMPARE(f.settingsOpened, 1);
    } else {
        sheet->findChild<QPushButton*>(QStringLiteral("doneButton"))->click();
    }
    QTRY_VERIFY(!window.findChild<QMessageBox*>(QStringLiteral("doNotDisturbSheet")));
}

// When several programs are installed, the one for the running desktop wins: from the same list,
// ubuntu:GNOME picks gnome-control-center and KDE picks systemsettings. An unknown desktop takes
// any known program that is installed, and with none installed nothing is found.
void AlertsPaneTest::settingsProgramOfTheRunningDesktopComesFirst_data() {
    QTest::addColumn<QString>("desktop");
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    const QStringList both{u"gnome-control-center"_s, u"systemsettings"_s};
    QTest::newRow("GNOME") << "ubuntu:GNOME" << both << "/usr/bin/gnome-control-center"
                           << QStringList{u"notifications"_s};
    QTest::newRow("Plasma") << "KDE" << both << "/usr/bin/systemsettings"
                            << QStringList{u"kcm_notifications"_s};
    QTest::newRow("Plasma 5") << "KDE" << QStringList{u"systemsettings5"_s}
                              << "/usr/bin/systemsettings5" << QStringList{u"kcm_notifications"_s};
    QTest::newRow("Xfce, no arguments") << "XFCE" << QStringList{u"xfce4-notifyd-config"_s}
                                        << "/usr/bin/xfce4-notifyd-config" << QStringList{};
    QTest::newRow("unknown desktop takes any known one")
        << "sway" << QStringList{u"systemsettings"_s} << "/usr/bin/systemsettings"
        << QStringList{u"kcm_notifications"_s};
    QTest::newRow("none installed") << "GNOME" << QStringList{} << "" << QStringList{};
}

// The lookup lambda resolves a name to /usr/bin/<name> when it appears in installed and to an
// empty string otherwise. findNotificationSettingsProgram must treat the empty string as not
// installed.
void AlertsPaneTest::settingsProgramOfTheRunningDesktopComesFirst() {
    QFETCH(QString, desktop);
    QFETCH(QStringList, installed);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    const auto found = findNotificationSettingsProgram(desktop, [&](const QString& name) {
        return installed.contains(name) ? QStringLiteral("/usr/bin/") + name : QString();
    });
    if (program.isEmpty()) {
        QVERIFY(!found);
        return;
    }
    QVERIFY(found);
    QCOMPARE(found->program, program);
    QCOMPARE(found->arguments, arguments);
}

// Uses QTEST_MAIN rather than the GUI-less variant because these tests create widgets.
QTEST_MAIN(AlertsPaneTest)
#include "AlertsPaneTest.moc"
