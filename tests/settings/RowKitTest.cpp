// The controls every settings pane is built from.

#include "ContrastToggle.h"
#include "InMemoryPreferencesStore.h"
#include "Popup.h"
#include "Preferences.h"
#include "SegmentedControl.h"
#include "SidebarIconStyle.h"
#include "Stepper.h"
#include "SymbolTile.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

using namespace dorvelle;

// Exercises the controls on their own, with no controller or window: the stepper's arithmetic and
// its buttons, the toggle's input and accessibility, the segmented control, the popup factory and
// the symbol tiles with the shared sidebar icon style.
class RowKitTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void stepperStopsAtItsLimits_data();
    void stepperStopsAtItsLimits();
    void stepperShowsStoredValuesRoundedIntoItsRange_data();
    void stepperShowsStoredValuesRoundedIntoItsRange();
    void stepperButtonsReportEachChangeOnce();
    void toggleFlipsOnClickAndSpaceOnly();
    void toggleTellsAssistiveTechnologyItsNameAndState();
    void segmentedControlReportsOnlyTheUsersChoice();
    void popupWithANegativeIndexSelectsTheFirst();
    void tilesFollowTheAccentWhenTheStyleSaysSo();
};

// Each row gives a range, a start value and a number of steps of 5, and the value the binding is
// expected to land on.
void RowKitTest::stepperStopsAtItsLimits_data() {
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("expected");
    // The target range: low 40…300, high 60…400, both in fives.
    QTest::newRow("low up by one") << 40 << 300 << 70 << 1 << 75;
    // 295 + 3 × 5 = 310 is past the maximum, so the result is held at 300 rather than rejected or
    // wrapped to the other end.
    QTest::newRow("low stops at 300") << 40 << 300 << 295 << 3 << 300;
    QTest::newRow("low does not wrap below 40") << 40 << 300 << 40 << -1 << 40;
    QTest::newRow("high stops at 400, no wrap to 60") << 60 << 400 << 400 << 1 << 400;
    QTest::newRow("high stops at 60") << 60 << 400 << 65 << -2 << 60;
    // 72 is not a multiple of 5; the step is added to it as it stands, 72 + 5 = 77, with no
    // snapping to the 75 grid.
    QTest::newRow("off-grid value steps from itself") << 40 << 300 << 72 << 1 << 77;
    // 1'000'000'000 × 5 does not fit in an int, so stepped has to clamp without forming that
    // product in int arithmetic; the expected 300 is the maximum.
    QTest::newRow("huge step count cannot overflow") << 40 << 300 << 100 << 1'000'000'000 << 300;
}

void RowKitTest::stepperStopsAtItsLimits() {
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, start);
    QFETCH(int, steps);
    QFETCH(int, expected);
    // Only the range and the step matter to stepped; the formatter and the change callback are
    // left empty.
    const StepperBinding binding{minimum, maximum, 5, {}, {}};
    QCOMPARE(binding.stepped(start, steps), expected);
}

// The stored value is a double, as a preferences file may hold it; the stepper shows a whole
// number within 10…24.
void RowKitTest::stepperShowsStoredValuesRoundedIntoItsRange_data() {
    QTest::addColumn<double>("stored");
    QTest::addColumn<int>("shown");
    QTest::newRow("whole") << 16.0 << 16;
    QTest::newRow("fraction rounds down") << 15.4 << 15;
    QTest::newRow("fraction rounds up") << 15.6 << 16;
    // 30 is above the maximum and shows as 24; 2 below the minimum shows as 10.
    QTest::newRow("above the range") << 30.0 << 24;
    QTest::newRow("below the range") << 2.0 << 10;
    // NaN has no nearest whole number, and the expected display is the minimum, 10.
    QTest::newRow("not a number") << std::nan("") << 10;
}

void RowKitTest::stepperShowsStoredValuesRoundedIntoItsRange() {
    QFETCH(double, stored);
    QFETCH(int, shown);
    // The formatter appends " pt", so the label text must be the formatter applied to the rounded,
    // clamped value and not the raw stored double.
    Stepper stepper(
        StepperBinding{
            10, 24, 1, [](int v) { return QString::number(v) + QStringLiteral(" pt"); }, {}},
        stored);
    QCOMPARE(stepper.value(), shown);
    QCOMPARE(stepper.valueLabel()->text(), QString::number(shown) + QStringLiteral(" pt"));
}

// Starts one step below the maximum so a single click reaches the limit, and records every value
// the change callback receives.
void RowKitTest::stepperButtonsReportEachChangeOnce() {
    QList<int> changes;
    Stepper stepper(StepperBinding{40, 300, 5, {}, [&](int v) { changes.append(v); }}, 295);
    QTest::mouseClick(stepper.incrementButton(), Qt::LeftButton);
    // At the limit the button is disabled and a further step changes and reports nothing.
    QVERIFY(!stepper.incrementButton()->isEnabled());
    // At the limit, neither the disabled button nor a direct stepBy adds an entry to changes, so
    // the list ends as exactly {300, 295}.
    stepper.stepBy(1);
    QTest::mouseClick(stepper.decrementButton(), Qt::LeftButton);
    QCOMPARE(changes, (QList<int>{300, 295}));
    // With no formatter, the label shows the bare number.
    QCOMPARE(stepper.valueLabel()->text(), QStringLiteral("295"));
}

// Only a mouse click or Space flips the toggle; Return and other keys are ignored, and setOn from
// code emits nothing.
void RowKitTest::toggleFlipsOnClickAndSpaceOnly() {
    ContrastToggle toggle(false);
    QSignalSpy changed(&toggle, &ContrastToggle::changed);
    toggle.show();
    // The toggle is shown and waited for before the synthetic mouse and key events are sent to it.
    QVERIFY(QTest::qWaitForWindowExposed(&toggle));

    QTest::mouseClick(&toggle, Qt::LeftButton);
    QCOMPARE(toggle.isOn(), true);
    QTest::keyClick(&toggle, Qt::Key_Space);
    QCOMPARE(toggle.isOn(), false);
    QTest::keyClick(&toggle, Qt::Key_Return);
    QTest::keyClick(&toggle, Qt::Key_A);
    QCOMPARE(toggle.isOn(), false);
    // Setting it from code is not the user's change.
    toggle.setOn(true);
    // Two emissions, one each for the click and Space; setOn(true) added none.
    QCOMPARE(changed.size(), 2);
    QCOMPARE(changed.at(0).at(0).toBool(), true);
    QCOMPARE(changed.at(1).at(0).toBool(), false);
}

// The accessible interface reports a check box whose name comes from the tool tip until an
// accessible name is set, and whose value is "on" or "off".
void RowKitTest::toggleTellsAssistiveTechnologyItsNameAndState() {
    ContrastToggle toggle(true);
    toggle.setToolTip(QStringLiteral("Show the trend arrow"));
    QSignalSpy changed(&toggle, &ContrastToggle::changed);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&toggle);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::CheckBox);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Show the trend arrow"));
    QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("on"));
    QVERIFY(accessible->state().checked);

    toggle.setAccessibleName(QStringLiteral("Trend arrow"));
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Trend arrow"));
    // The press action goes through the same path as a user click: the state flips and changed is
    // emitted once.
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("off"));
    QVERIFY(!accessible->state().checked);
    QCOMPARE(changed.size(), 1);
}

// setSelectedSegment changes the selection silently; only a click on a segment emits
// segmentSelected with its index.
void RowKitTest::segmentedControlReportsOnlyTheUsersChoice() {
    SegmentedControl control({QStringLiteral("mg/dL"), QStringLiteral("mmol/L")}, 0);
    QSignalSpy selected(&control, &SegmentedControl::segmentSelected);
    control.setSelectedSegment(1);
    QCOMPARE(control.selectedSegment(), 1);
    QVERIFY(selected.isEmpty());
    QTest::mouseClick(control.segment(0), Qt::LeftButton);
    QCOMPARE(control.selectedSegment(), 0);
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.at(0).at(0).toInt(), 0);
}

void RowKitTest::popupWithANegativeIndexSelectsTheFirst() {
    const QStringList titles{QStringLiteral("a"), QStringLiteral("b")};
    // makePopup hands back a combo box that the test takes ownership of; both -1 and 7, past the
    // two titles, are expected to select index 0.
    std::unique_ptr<QComboBox> negative(makePopup(titles, -1));
    std::unique_ptr<QComboBox> past(makePopup(titles, 7));
    std::unique_ptr<QComboBox> second(makePopup(titles, 1));
    QCOMPARE(negative->currentIndex(), 0);
    QCOMPARE(past->currentIndex(), 0);
    QCOMPARE(second->currentIndex(), 1);
}

// SidebarIconStyle is a single shared instance, so the test loads it from an empty store and sets
// it back to false before finishing.
void RowKitTest::tilesFollowTheAccentWhenTheStyleSaysSo() {
    InMemoryPreferencesStore store;
    auto& style = SidebarIconStyle::instance();
    style.load(store);
    const QColor own(10, 20, 30);
    SymbolTile follows(QStringLiteral("drop.fill"), own, SymbolTile::rowStyle(), true);
    SymbolTile keeps(QStringLiteral("drop.fill"), own, SymbolTile::rowStyle(), false);
    const QColor accent = systemAccentColor(follows.palette());
    // The later colour checks tell the accent from the tile's own colour only if the two differ.
    QVERIFY(accent != own);
    QCOMPARE(follows.fillColor(), own);

    QSignalSpy changed(&style, &SidebarIconStyle::changed);
    // set writes the preference to the store and emits changed once; the tile created to follow
    // the accent recolours, and the one created with false keeps its own colour.
    style.set(store, true);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(store.boolean(QStringLiteral("settings.sidebarIconsUseAccent")), true);
    QCOMPARE(follows.fillColor(), accent);
    QCOMPARE(keeps.fillColor(), own);
    // Returns the shared style to the state loaded from the empty store, in which the following
    // tile shows its own colour.
    style.set(store, false);
    QCOMPARE(follows.fillColor(), own);
}

// QTEST_MAIN with widgets in use creates a QApplication, which the shown widgets and accessibility
// queries need.
QTEST_MAIN(RowKitTest)
#include "RowKitTest.moc"
