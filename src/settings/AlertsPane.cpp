/*
 * Builds the Alerts settings pane from the controller's current AlertConfig, one section at a
 * time, from the master switch and permission guidance through the zones, signal loss, rate of
 * change, predicted low, delivery and quiet hours. Almost every control writes back through
 * AlertsEditor::edit, which copies the config, applies one change, stores it on the controller and
 * calls rebuild, so the pane is recreated rather than patched. Sections whose feature is off show
 * only their toggle; their detail rows appear on the rebuild after switching on. Test buttons and
 * desktop actions call the controller or DesktopActions directly, without a rebuild.
 */
#include "AlertsPane.h"

#include "AlertsPaneTexts.h"
#include "GlucoseController.h"
#include "PermissionGuidance.h"
#include "PreferencesTab.h"
#include "RowKit.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <functional>
#include <span>
#include <vector>

namespace dorvelle {

namespace {

using namespace AlertsPaneTexts;
using Step = PermissionGuidance::NotificationStep;

// What every control of the pane works with. Copied into each handler: the pane is replaced by
// a new one after every change, while the handlers may still be running.
struct AlertsEditor {
    // The controller is held as a raw pointer, so it must outlive every control the editor's
    // copies are wired to.
    GlucoseController* controller;
    // Called after each change to replace the pane with one built from the new config.
    std::function<void()> rebuild;

    // Copies the configuration, changes one field, hands the copy back and shows the result.
    void edit(const std::function<void(AlertConfig&)>& change) const {
        // The config is reread here rather than taken from the pane's build-time snapshot, so an
        // edit keeps any change stored since the pane was built.
        AlertConfig config = controller->alertConfig();
        change(config);
        controller->setAlertConfig(config);
        // rebuild comes last, once the controller holds the new config, so the new pane shows it.
        rebuild();
    }
};

// A line of the card holding a button at its trailing side (the test notifications).
QWidget* buttonLine(QPushButton* button) {
    auto* line = new QWidget;
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->addStretch(1);
    layout->addWidget(button);
    return line;
}

// send points to a GlucoseController member that returns a coroutine task. The click handler calls
// it and does not await the returned task.
QPushButton* testButton(const QString& title, const QString& toolTip, const QString& name,
                        GlucoseController* controller,
                        QCoro::Task<void> (GlucoseController::*send)()) {
    QPushButton* button = makeButton(title, toolTip);
    button->setObjectName(name);
    // The sample goes out on its own task; the pane may be rebuilt meanwhile.
    QObject::connect(button, &QPushButton::clicked, controller,
                     [controller, send] { (controller->*send)(); });
    // The button gets no rebuild, because a test notification leaves the config unchanged.
    return button;
}

ContrastToggle* makeToggle(bool on, const QString& name, const GlucoseController* controller,
                           std::function<void(bool)> onChange) {
    auto* toggle = new ContrastToggle(on);
    toggle->setObjectName(name);
    // The controller is the connection's context, so the handler runs only while both the toggle
    // and the controller exist.
    QObject::connect(toggle, &ContrastToggle::changed, controller, std::move(onChange));
    return toggle;
}

// A pop-up over a fixed list of values writing the chosen one.
template <std::size_t N>
QComboBox* makeChoicePopup(const std::array<qint64, N>& values, const QString& suffix,
                           qint64 stored, const QString& name, const AlertsEditor& editor,
                           qint64 AlertConfig::*field) {
    // Titles and the starting row both come from the same values array, so row i always stands for
    // values[i].
    QComboBox* popup = makePopup(choiceTitles(values, suffix), choiceIndex(values, stored));
    popup->setObjectName(name);
    QObject::connect(
        popup, &QComboBox::activated, editor.controller, [editor, values, field](int i) {
            // Indexes outside the array are ignored and leave the config untouched.
            if (i >= 0 && std::size_t(i) < N) {
                editor.edit([&](AlertConfig& c) { c.*field = values[std::size_t(i)]; });
            }
        });
    return popup;
}

void openNotificationSettings(const DesktopActions& desktop, QWidget* window) {
    // Nothing happens when the desktop has no action for this. A message appears only when the
    // action exists and reports failure.
    if (desktop.openNotificationSettings && !desktop.openNotificationSettings()) {
        desktop.showMessage(window, QStringLiteral("Couldn\u2019t open your notification settings"),
                            QStringLiteral("The desktop\u2019s settings program did not "
                                           "start."));
    }
}

// How Do Not Disturb treats the alerts, over the settings window; it does not block.
void showDoNotDisturbSheet(const DesktopActions& desktop, QWidget* window) {
    auto* box = new QMessageBox(window);
    box->setObjectName(QStringLiteral("doNotDisturbSheet"));
    // The box deletes itself when closed, so the caller keeps no reference to it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Information);
    box->setWindowTitle(QStringLiteral("Dorvelle"));
    box->setText(QStringLiteral("Alerts during Do Not Disturb"));
    box->setInformativeText(doNotDisturbSheetText());
    // The open button is offered only when the desktop can open notification settings.
    if (desktop.openNotificationSettings) {
        QPushButton* open =
            box->addButton(QStringLiteral("Open Notification Settings"), QMessageBox::ActionRole);
        open->setObjectName(QStringLiteral("openNotificationSettingsButton"));
        open->setToolTip(QStringLiteral("Open your desktop\u2019s notification settings, where "
                                        "Do Not Disturb is switched."));
        // A pointer and a QPointer are captured instead of references; the QPointer turns null if
        // the settings window is deleted.
        const DesktopActions* actions = &desktop;
        const QPointer<QWidget> over = window;
        QObject::connect(open, &QPushButton::clicked, box,
                         [actions, over] { openNotificationSettings(*actions, over); });
    }
    QPushButton* done = box->addButton(QStringLiteral("Done"), QMessageBox::AcceptRole);
    done->setObjectName(QStringLiteral("doneButton"));
    done->setToolTip(QStringLiteral("Close.  This stays under Delivery."));
    box->setDefaultButton(done);
    box->open();
}

} // namespace

// The config and unit are read once here, and every widget reflects this snapshot until the next
// rebuild.
QWidget* makeAlertsPane(const PaneContext& context) {
    GlucoseController* controller = &context.controller;
    const AlertsEditor editor{controller, context.rebuild};
    const AlertConfig config = controller->alertConfig();
    const GlucoseUnit unit = controller->unit();

    auto* pane = new PaneStack(
        paneTitle(PreferencesTab::alerts),
        QStringLiteral("Get notified when your glucose crosses a threshold you set.  When you turn "
                       "alerts on, urgent low and urgent high are set up for you."));

    // Glucose Alerts: the master switch and the general sample.
    SettingsCard* master = pane->addSection(QStringLiteral("Glucose Alerts"));
    master->addRow(new SettingsRow(
        QStringLiteral("bell.badge.fill"), TileTint::red, QStringLiteral("Enable glucose alerts"),
        QStringLiteral("Turn all alerts on or off."),
        makeToggle(config.enabled, QStringLiteral("alertsEnabledToggle"), controller,
                   [editor](bool on) {
                       // Switching on asks for notification permission; the window's live
                       // check shows the answer when it changes the step.
                       editor.controller->setAlertsEnabled(on);
                       // This rebuilds directly rather than through edit, because switching alerts
                       // goes through setAlertsEnabled instead of setAlertConfig.
                       editor.rebuild();
                   }),
        QStringLiteral("Master switch for all glucose alerts")));
    master->addRow(buttonLine(
        testButton(QStringLiteral("Send a test notification"),
                   QStringLiteral("Deliver a sample alert to confirm notifications reach you."),
                   QStringLiteral("testNotificationButton"), controller,
                   &GlucoseController::sendTestNotification)));

    // Whether notifications can be shown, and how to get there.
    const Step step = PermissionGuidance::notificationStep(
        config.enabled, controller->notificationPermission(),
        controller->notificationRequestStartedAt(), controller->now());
    // The permission row appears only with alerts on and guidance text for the step. With alerts
    // off a footnote shows instead; with alerts on but no text, neither shows.
    if (const auto text = PermissionGuidance::stepText(step); config.enabled && text) {
        QPushButton* button = nullptr;
        // Only two steps get a button. notAsked requests authorization and rebuilds; turnedOff
        // opens the desktop settings when the desktop can. Every other step shows the row without
        // a button.
        if (step == Step::notAsked) {
            button = makeButton(text->buttonTitle, text->buttonToolTip);
            QObject::connect(button, &QPushButton::clicked, controller, [editor] {
                editor.controller->requestNotificationAuthorization();
                editor.rebuild();
            });
        } else if (step == Step::turnedOff && context.desktop.openNotificationSettings) {
            button = makeButton(text->buttonTitle, text->buttonToolTip);
            const DesktopActions* desktop = &context.desktop;
            const QPointer<QWidget> window = context.window;
            QObject::connect(button, &QPushButton::clicked, controller,
                             [desktop, window] { openNotificationSettings(*desktop, window); });
        }
        if (button) {
            button->setObjectName(QStringLiteral("permissionButton"));
        }
        // turnedOff gets a red crossed-out bell; every other step gets an orange warning.
        auto* warning = new SettingsRow(step == Step::turnedOff
                                            ? QStringLiteral("bell.slash.fill")
                                            : QStringLiteral("exclamationmark.triangle.fill"),
                                        step == Step::turnedOff ? TileTint::red : TileTint::orange,
                                        text->heading, text->detail, button);
        warning->setObjectName(QStringLiteral("permissionRow"));
        pane->addCard()->addRow(warning);
    } else if (!config.enabled) {
        pane->addFootnote(PermissionGuidance::alertsOffFootnote())
            ->setObjectName(QStringLiteral("permissionFootnote"));
    }
    pane->endSection();

    // Alert Zones.
    SettingsCard* zones = pane->addSection(QStringLiteral("Alert Zones"));
    // The steppers are collected so their value labels can be widened together once all zones
    // exist.
    std::vector<Stepper*> steppers;
    for (const ZoneRow& zone : zoneRows()) {
        const AlertKind kind = zone.kind;
        // The label lambda formats an mg/dL value in the display unit. The change lambda stores
        // that value as this kind's threshold through an edit.
        auto* stepper =
            new Stepper(StepperBinding{zone.minimumMgdl, zone.maximumMgdl, 5,
                                       [unit](int mgdl) { return thresholdLabel(mgdl, unit); },
                                       [editor, kind](int mgdl) {
                                           editor.edit([&](AlertConfig& c) {
                                               c = withThreshold(std::move(c), kind, mgdl);
                                           });
                                       }},
                        double(config.threshold(kind)));
        // The kind's raw value makes each zone's object names distinct.
        stepper->setObjectName(QStringLiteral("zoneStepper.") + rawValue(kind));
        stepper->setToolTip(zone.stepperToolTip);
        steppers.push_back(stepper);
        auto* toggle =
            makeToggle(config.isEnabled(kind), QStringLiteral("zoneToggle.") + rawValue(kind),
                       controller, [editor, kind](bool on) {
                           editor.edit([&](AlertConfig& c) { c.kindEnabled[kind] = on; });
                       });
        toggle->setToolTip(QStringLiteral("Turn the ") + zone.title +
                           QStringLiteral(" alert on or off"));
        auto* controls = new QWidget;
        auto* line = new QHBoxLayout(controls);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        line->addWidget(stepper);
        line->addWidget(toggle);
        auto* row = new SettingsRow(zone.symbol, zone.tint, zone.title, zone.description, controls);
        row->setObjectName(QStringLiteral("zoneRow.") + rawValue(kind));
        // A disabled zone shows a gray tile instead of its own tint.
        if (!config.isEnabled(kind)) {
            row->tile()->setTint(TileTint::gray);
        }
        zones->addRow(row);
    }
    // "13.3 mmol/L" is wider than the stepper's usual label: every zone label gets room for
    // the widest value any zone can show, so the four stay aligned.
    int labelWidth = 0;
    // This measures every 5 mg/dL step of every zone in the display unit, using the first
    // stepper's font for all of them. steppers.front() requires zoneRows() to be non-empty.
    for (const ZoneRow& zone : zoneRows()) {
        const QFontMetrics metrics(steppers.front()->valueLabel()->font());
        for (int mgdl = zone.minimumMgdl; mgdl <= zone.maximumMgdl; mgdl += 5) {
            labelWidth =
                std::max(labelWidth, metrics.horizontalAdvance(thresholdLabel(mgdl, unit)));
        }
    }
    for (Stepper* stepper : steppers) {
        // A label already wider than the measured maximum keeps its own width.
        stepper->valueLabel()->setFixedWidth(std::max(stepper->valueLabel()->width(), labelWidth));
    }
    pane->addFootnote(zonesFootnote(unit));
    pane->endSection();

    // Signal Loss.
    SettingsCard* signal = pane->addSection(QStringLiteral("Signal Loss"));
    // Zero minutes means signal-loss alerts are off; any other value is the wait before alerting.
    const bool signalOn = config.signalLostMinutes != 0;
    signal->addRow(new SettingsRow(
        QStringLiteral("antenna.radiowaves.left.and.right.slash"), TileTint::indigo,
        QStringLiteral("Alert when signal is lost"),
        QStringLiteral("Notify if no new reading arrives."),
        makeToggle(signalOn, QStringLiteral("signalLostToggle"), controller,
                   [editor](bool on) {
                       editor.edit([&](AlertConfig& c) {
                           // Switching on restores the wait of a default-constructed AlertConfig,
                           // not the last value the user picked.
                           c.signalLostMinutes = on ? AlertConfig{}.signalLostMinutes : 0;
                       });
                   }),
        QStringLiteral("Alert when the CGM stops delivering new readings")));
    // Detail rows follow the config the pane was built from, so they appear on the rebuild that
    // follows the toggle's edit.
    if (signalOn) {
        signal->addRow(new SettingsRow(
            QStringLiteral("clock.badge.exclamationmark"), TileTint::indigo,
            QStringLiteral("No data for"), QStringLiteral("Wait this long before alerting."),
            makeChoicePopup(signalLostChoices, QStringLiteral(" min"), config.signalLostMinutes,
                            QStringLiteral("signalLostPopup"), editor,
                            &AlertConfig::signalLostMinutes),
            QStringLiteral("How long with no new reading before you're alerted")));
        signal->addRow(buttonLine(testButton(
            QStringLiteral("Send a test signal-lost notification"),
            QStringLiteral("Deliver a sample signal-lost alert to confirm it reaches you."),
            QStringLiteral("testSignalLostButton"), controller,
            &GlucoseController::sendTestSignalLostNotification)));
    }
    // The footnote is shown whether or not signal loss is on.
    pane->addFootnote(QStringLiteral("You'll be notified if no new reading arrives for this "
                                     "long.  Silenced during quiet hours."));
    pane->endSection();

    // Rate of Change.
    SettingsCard* rate = pane->addSection(QStringLiteral("Rate of Change"));
    // A rate of zero means rate alerts are off.
    const bool rateOn = config.rateAlertMgdlPerMin != 0;
    rate->addRow(
        new SettingsRow(QStringLiteral("arrow.up.arrow.down"), TileTint::purple,
                        QStringLiteral("Alert on fast changes"),
                        QStringLiteral("Notify when glucose rises or falls quickly."),
                        makeToggle(rateOn, QStringLiteral("rateToggle"), controller,
                                   [editor](bool on) {
                                       editor.edit([&](AlertConfig& c) {
                                           // Switching on always starts at rateWhenSwitchedOn, not
                                           // at any earlier rate.
                                           c.rateAlertMgdlPerMin = on ? rateWhenSwitchedOn : 0;
                                       });
                                   }),
                        QStringLiteral("Alert when glucose is rising or falling quickly")));
    if (rateOn) {
        rate->addRow(new SettingsRow(
            QStringLiteral("speedometer"), TileTint::purple, QStringLiteral("Rate"),
            QStringLiteral("Alert above this rate of change."),
            makeChoicePopup(rateChoices, QStringLiteral(" mg/dL/min"), config.rateAlertMgdlPerMin,
                            QStringLiteral("ratePopup"), editor, &AlertConfig::rateAlertMgdlPerMin),
            QStringLiteral("How fast a change triggers the alert")));
        rate->addRow(buttonLine(testButton(
            QStringLiteral("Send a test rate-of-change notification"),
            QStringLiteral("Deliver a sample fast-change alert to confirm it reaches you."),
            QStringLiteral("testRateOfChangeButton"), controller,
            &GlucoseController::sendTestRateOfChangeNotification)));
    }
    pane->addFootnote(QStringLiteral("You'll be notified when glucose changes faster than this.  "
                                     "Silenced during quiet hours; a fast fall into urgent-low "
                                     "still alerts."));
    pane->endSection();

    // Predicted Low.
    SettingsCard* predicted = pane->addSection(QStringLiteral("Predicted Low"));
    // Zero look-ahead minutes means predicted-low alerts are off.
    const bool predictedOn = config.predictiveLowMinutes != 0;
    predicted->addRow(new SettingsRow(
        QStringLiteral("chart.line.downtrend.xyaxis"), TileTint::pink,
        QStringLiteral("Predict urgent low"),
        QStringLiteral("Warn early if you're heading below urgent-low."),
        makeToggle(predictedOn, QStringLiteral("predictedLowToggle"), controller,
                   [editor](bool on) {
                       editor.edit([&](AlertConfig& c) {
                           // Switching on always starts at lookAheadWhenSwitchedOn.
                           c.predictiveLowMinutes = on ? lookAheadWhenSwitchedOn : 0;
                       });
                   }),
        QStringLiteral("Warn before you reach urgent low, based on the recent trend")));
    if (predictedOn) {
        predicted->addRow(new SettingsRow(
            QStringLiteral("clock.arrow.circlepath"), TileTint::pink, QStringLiteral("Look ahead"),
            QStringLiteral("Project the trend this far ahead."),
            makeChoicePopup(lookAheadChoices, QStringLiteral(" min"), config.predictiveLowMinutes,
                            QStringLiteral("lookAheadPopup"), editor,
                            &AlertConfig::predictiveLowMinutes),
            QStringLiteral("How far ahead to project the trend")));
        predicted->addRow(buttonLine(testButton(
            QStringLiteral("Send a test predicted-low notification"),
            QStringLiteral("Deliver a sample predicted-low alert to confirm it reaches you."),
            QStringLiteral("testPredictedLowButton"), controller,
            &GlucoseController::sendTestPredictedLowNotification)));
    }
    pane->addFootnote(QStringLiteral("You'll be warned before reaching urgent-low if the recent "
                                     "trend is heading there.  This one still alerts during quiet "
                                     "hours."));
    pane->endSection();

    // Delivery.
    SettingsCard* delivery = pane->addSection(QStringLiteral("Delivery"));
    delivery->addRow(
        new SettingsRow(QStringLiteral("speaker.wave.2.fill"), TileTint::pink,
                        QStringLiteral("Play a sound"), QStringLiteral("Sound with each alert."),
                        makeToggle(config.soundEnabled, QStringLiteral("soundToggle"), controller,
                                   [editor](bool on) {
                                       editor.edit([&](AlertConfig& c) { c.soundEnabled = on; });
                                   }),
                        QStringLiteral("Play a sound with each alert")));
    delivery->addRow(new SettingsRow(
        QStringLiteral("repeat"), TileTint::teal, QStringLiteral("Repeat while out of range"),
        QStringLiteral("How often to re-alert until you recover."),
        makeChoicePopup(repeatChoices, QStringLiteral(" min"), config.reAlertMinutes,
                        QStringLiteral("repeatPopup"), editor, &AlertConfig::reAlertMinutes),
        QStringLiteral("How often an ongoing alert repeats until you recover")));
    // styleIndex maps the stored interruption level to its row among styleChoices.
    QComboBox* style = makePopup(styleTitles(), styleIndex(config.interruptionLevel));
    style->setObjectName(QStringLiteral("stylePopup"));
    QObject::connect(style, &QComboBox::activated, controller, [editor](int i) {
        // Indexes outside styleChoices are ignored.
        if (i >= 0 && std::size_t(i) < styleChoices.size()) {
            editor.edit(
                [&](AlertConfig& c) { c.interruptionLevel = styleChoices[std::size_t(i)]; });
        }
    });
    delivery->addRow(new SettingsRow(QStringLiteral("sparkles"), TileTint::yellow,
                                     QStringLiteral("Style"),
                                     QStringLiteral("How prominently alerts interrupt you."), style,
                                     QStringLiteral("How disruptively alerts interrupt you")));
    // Learn More only opens the sheet and changes nothing in the config.
    QPushButton* dnd = makeButton(QStringLiteral("Learn More"));
    dnd->setObjectName(QStringLiteral("doNotDisturbButton"));
    dnd->setToolTip(QStringLiteral("How Do Not Disturb treats Dorvelle\u2019s alerts"));
    {
        const DesktopActions* desktop = &context.desktop;
        const QPointer<QWidget> window = context.window;
        // The controller is the context although the handler makes no controller call, so the
        // connection ends with either the button or the controller.
        QObject::connect(dnd, &QPushButton::clicked, controller,
                         [desktop, window] { showDoNotDisturbSheet(*desktop, window); });
    }
    delivery->addRow(new SettingsRow(
        QStringLiteral("bell.and.waves.left.and.right.fill"), TileTint::indigo,
        QStringLiteral("Alerts during Do Not Disturb"), doNotDisturbDescription(), dnd));
    pane->endSection();

    // Quiet Hours.
    SettingsCard* quiet = pane->addSection(QStringLiteral("Quiet Hours"));
    quiet->addRow(new SettingsRow(
        QStringLiteral("moon.fill"), TileTint::indigo, QStringLiteral("Quiet hours"),
        QStringLiteral("Mute Low and High during a set window."),
        makeToggle(config.quietHours.has_value(), QStringLiteral("quietHoursToggle"), controller,
                   [editor](bool on) {
                       // Switching on installs a default QuietHours window. Switching off drops it
                       // entirely, so the chosen start and end are not kept.
                       editor.edit([&](AlertConfig& c) {
                           c.quietHours =
                               on ? std::optional<QuietHours>(QuietHours{}) : std::nullopt;
                       });
                   }),
        QStringLiteral("Silence non-urgent alerts during a nightly window")));
    if (config.quietHours) {
        // Captures by reference from this function; it is only called just below, while those
        // locals are alive.
        const auto slotPopup = [&](qint64 minute, const QString& name, qint64 QuietHours::*field) {
            // slotForMinute and minuteForSlot convert between stored minutes and pop-up rows.
            QComboBox* popup = makePopup(slotTitles(), slotForMinute(minute));
            popup->setObjectName(name);
            // field selects which end of the window this pop-up writes, start or end.
            QObject::connect(popup, &QComboBox::activated, controller, [editor, field](int slot) {
                editor.edit([&](AlertConfig& c) {
                    // The config is reread inside edit, so quietHours is checked again in case it
                    // was cleared since this pane was built.
                    if (c.quietHours) {
                        (*c.quietHours).*field = minuteForSlot(slot);
                    }
                });
            });
            return popup;
        };
        quiet->addRow(
            new SettingsRow(QStringLiteral("moon.stars.fill"), TileTint::indigo,
                            QStringLiteral("From"), QStringLiteral("Start of the quiet window."),
                            slotPopup(config.quietHours->startMinute,
                                      QStringLiteral("quietFromPopup"), &QuietHours::startMinute),
                            QStringLiteral("When quiet hours begin")));
        quiet->addRow(
            new SettingsRow(QStringLiteral("sunrise.fill"), TileTint::orange, QStringLiteral("To"),
                            QStringLiteral("End of the quiet window."),
                            slotPopup(config.quietHours->endMinute, QStringLiteral("quietToPopup"),
                                      &QuietHours::endMinute),
                            QStringLiteral("When quiet hours end")));
    }
    // The footnote follows the section whether quiet hours are on or off.
    pane->addFootnote(QStringLiteral("Low and High are silenced during quiet hours.  Urgent low "
                                     "and urgent high always alert."));
    pane->endSection();
    return pane;
}

} // namespace dorvelle
