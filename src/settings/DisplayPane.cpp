/*
 * Builds the Display settings pane: a unit switch, low and high target thresholds, and the delta
 * toggle. Each control starts from the controller's value and calls its setter on a user change.
 * Both thresholds use thresholdBinding, so they step and format alike and are always set in mg/dL,
 * whatever unit is chosen.
 */
#include "DisplayPane.h"

#include "GlucoseController.h"
#include "PreferencesTab.h"
#include "RowKit.h"

namespace dorvelle {

// Fills a StepperBinding in field order: the limits, a step of 5, a label such as "70 mg/dL", and
// the caller's callback, which is moved in rather than copied.
StepperBinding thresholdBinding(int minimum, int maximum, std::function<void(int)> onChange) {
    return {minimum, maximum, 5,
            [](int value) { return QString::number(value) + QStringLiteral(" mg/dL"); },
            std::move(onChange)};
}

QWidget* makeDisplayPane(const PaneContext& context) {
    GlucoseController* controller = &context.controller;
    auto* pane = new PaneStack(
        paneTitle(PreferencesTab::display),
        QStringLiteral("How readings are shown, and the target range that colors them."));

    SettingsCard* units = pane->addSection(QStringLiteral("Units"));
    // Segment 0 is mg/dL and segment 1 is mmol/L; any unit other than mmol starts on segment 0.
    auto* unit = new SegmentedControl({QStringLiteral("mg/dL"), QStringLiteral("mmol/L")},
                                      controller->unit() == GlucoseUnit::mmol ? 1 : 0);
    unit->setObjectName(QStringLiteral("unitControl"));
    // Any index other than 1 maps to mg/dL.
    QObject::connect(unit, &SegmentedControl::segmentSelected, controller, [controller](int i) {
        controller->setUnit(i == 1 ? GlucoseUnit::mmol : GlucoseUnit::mgdl);
    });
    units->addRow(new SettingsRow(QStringLiteral("drop.fill"), TileTint::blue,
                                  QStringLiteral("Glucose unit"), {}, unit));
    pane->endSection();

    SettingsCard* range = pane->addSection(QStringLiteral("Target Range"));
    // Low accepts 40 to 300 and high accepts 60 to 400; each stepper writes only its own
    // threshold.
    auto* low = new Stepper(
        thresholdBinding(40, 300,
                         [controller](int value) { controller->setLowThresholdMgdl(value); }),
        double(controller->lowThresholdMgdl()));
    low->setObjectName(QStringLiteral("lowStepper"));
    range->addRow(new SettingsRow(QStringLiteral("arrow.down"), TileTint::teal,
                                  QStringLiteral("Low"),
                                  QStringLiteral("Readings below this show as low."), low));
    auto* high = new Stepper(
        thresholdBinding(60, 400,
                         [controller](int value) { controller->setHighThresholdMgdl(value); }),
        double(controller->highThresholdMgdl()));
    high->setObjectName(QStringLiteral("highStepper"));
    range->addRow(new SettingsRow(QStringLiteral("arrow.up"), TileTint::orange,
                                  QStringLiteral("High"),
                                  QStringLiteral("Readings above this show as high."), high));
    // The footnote explains that this range only colours readings and is distinct from alert
    // thresholds; it must come before endSection.
    pane->addFootnote(QStringLiteral("The in-range band that tints the menu-bar value, popover, "
                                     "and graph.  This is separate from your alert thresholds."));
    pane->endSection();

    SettingsCard* delta = pane->addSection(QStringLiteral("Delta"));
    // Starts from the stored setting; only a user flip reaches setShowDelta.
    auto* showDelta = new ContrastToggle(controller->showDelta());
    showDelta->setObjectName(QStringLiteral("showDeltaToggle"));
    QObject::connect(showDelta, &ContrastToggle::changed, controller,
                     [controller](bool on) { controller->setShowDelta(on); });
    delta->addRow(new SettingsRow(
        QStringLiteral("plusminus"), TileTint::purple, QStringLiteral("Show delta"),
        QStringLiteral("Show the change since your last reading (e.g. +7) next to the value in "
                       "the menu bar and popover."),
        showDelta, QStringLiteral("Show the change since your last reading (e.g. +7)")));
    pane->addFootnote(
        QStringLiteral("The delta appears once there are two readings a few minutes apart."));
    pane->endSection();
    // The pane is returned without a parent, so the caller takes ownership.
    return pane;
}

} // namespace dorvelle
