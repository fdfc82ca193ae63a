/*
 * Builds the Appearance settings pane and the small mappings its pop-ups use. Each control starts
 * from the controller's current value, is wired so that a user change calls the matching setter,
 * and sits in a SettingsRow inside one of four sections. Each section opened with addSection gets
 * its footnote and is then closed with endSection. Pop-up titles and the values they select come
 * from the same fixed arrays, so a chosen index maps straight back to a value. The icon toggle
 * writes to the shared SidebarIconStyle instead of the controller.
 */
#include "AppearancePane.h"

#include "GlucoseController.h"
#include "PreferencesTab.h"
#include "RowKit.h"
#include "SidebarIconStyle.h"

#include <algorithm>

namespace dorvelle {

// Only exactly one hour is singular: 1 gives "1 hour" and 6 gives "6 hours".
QString graphHoursTitle(qint64 hours) {
    return hours == 1 ? QStringLiteral("1 hour")
                      : QString::number(hours) + QStringLiteral(" hours");
}

// Finds the stored span's position in graphHourChoices; a span not in the list, such as 2, falls
// back to index 1, the "3 hours" entry.
int graphHoursIndex(qint64 storedHours) {
    const auto it = std::find(graphHourChoices.begin(), graphHourChoices.end(), storedHours);
    return it == graphHourChoices.end() ? 1 : static_cast<int>(it - graphHourChoices.begin());
}

// One pop-up label per color mode; the empty string after the switch is reached only by a value
// outside the listed enumerators.
QString colorModeTitle(MenuBarColorMode mode) {
    switch (mode) {
    case MenuBarColorMode::all:
        return QStringLiteral("Value & arrow");
    case MenuBarColorMode::numberOnly:
        return QStringLiteral("Value only");
    case MenuBarColorMode::arrowOnly:
        return QStringLiteral("Arrow only");
    case MenuBarColorMode::mono:
        return QStringLiteral("Monochrome");
    }
    return {};
}

QWidget* makeAppearancePane(const PaneContext& context) {
    // The lambdas capture this raw pointer, and every connection uses the controller as its
    // context object, so Qt drops the connections if the controller is destroyed.
    GlucoseController* controller = &context.controller;
    auto* pane =
        new PaneStack(paneTitle(PreferencesTab::appearance),
                      QStringLiteral("How Dorvelle looks in the menu bar and its popover graph."));

    SettingsCard* menuBar = pane->addSection(QStringLiteral("Menu Bar"));
    // Range 10 to 24 points in steps of 1, shown as, for example, "12 pt"; each change goes
    // straight to the controller.
    auto* size = new Stepper(
        StepperBinding{10, 24, 1,
                       [](int points) { return QString::number(points) + QStringLiteral(" pt"); },
                       [controller](int points) { controller->setMenuBarFontSize(points); }},
        controller->menuBarFontSize());
    size->setObjectName(QStringLiteral("fontSizeStepper"));
    menuBar->addRow(new SettingsRow(QStringLiteral("textformat.size"), TileTint::orange,
                                    QStringLiteral("Text size"),
                                    QStringLiteral("Menu-bar value and glyph size."), size));

    // Titles are built in allMenuBarColorModes order, so a pop-up index is also an index into that
    // array.
    QStringList modes;
    for (const auto mode : allMenuBarColorModes) {
        modes.append(colorModeTitle(mode));
    }
    const auto modeIt = std::find(allMenuBarColorModes.begin(), allMenuBarColorModes.end(),
                                  controller->menuBarColorMode());
    auto* mode = makePopup(modes, static_cast<int>(modeIt - allMenuBarColorModes.begin()));
    mode->setObjectName(QStringLiteral("colorModePopup"));
    // activated fires only for a user choice, not when the pop-up is set from code; the bounds
    // check keeps the index inside the array.
    QObject::connect(mode, &QComboBox::activated, controller, [controller](int index) {
        if (index >= 0 && index < int(allMenuBarColorModes.size())) {
            controller->setMenuBarColorMode(allMenuBarColorModes[size_t(index)]);
        }
    });
    menuBar->addRow(new SettingsRow(
        QStringLiteral("paintpalette.fill"), TileTint::pink, QStringLiteral("Color"),
        QStringLiteral("Which parts follow the target-range color."), mode));

    // ContrastToggle emits changed only when the user flips it, so seeding it from the controller
    // does not write the value back.
    auto* arrow = new ContrastToggle(controller->showTrendArrow());
    arrow->setObjectName(QStringLiteral("showTrendArrowToggle"));
    QObject::connect(arrow, &ContrastToggle::changed, controller,
                     [controller](bool on) { controller->setShowTrendArrow(on); });
    menuBar->addRow(new SettingsRow(
        QStringLiteral("arrow.up.right"), TileTint::indigo, QStringLiteral("Show trend arrow"),
        QStringLiteral("Show the trend arrow next to the value."), arrow,
        QStringLiteral("Show the trend arrow next to the value in the menu bar")));

    auto* graph = new ContrastToggle(controller->showMiniGraph());
    graph->setObjectName(QStringLiteral("showMiniGraphToggle"));
    QObject::connect(graph, &ContrastToggle::changed, controller,
                     [controller](bool on) { controller->setShowMiniGraph(on); });
    menuBar->addRow(new SettingsRow(
        QStringLiteral("chart.xyaxis.line"), TileTint::teal, QStringLiteral("Show mini graph"),
        QStringLiteral("Draw a tiny recent-trend sparkline after the value."), graph,
        QStringLiteral("Show a tiny recent-trend graph in the menu bar")));
    // The footnote belongs to the section opened above, so it must be added before endSection.
    pane->addFootnote(QStringLiteral("The value always shows.  Turn fields on or off to shape "
                                     "your menu-bar readout."));
    pane->endSection();

    SettingsCard* popover = pane->addSection(QStringLiteral("Popover"));
    // The swatch row starts on the current accent and reports a new choice through selected.
    auto* swatches = new AccentSwatchRow(controller->dropdownAccent());
    swatches->setObjectName(QStringLiteral("accentSwatches"));
    QObject::connect(
        swatches, &AccentSwatchRow::selected, controller,
        [controller](DropdownAccent accent) { controller->setDropdownAccent(accent); });
    popover->addRow(new SettingsRow(
        QStringLiteral("paintbrush.fill"), TileTint::purple, QStringLiteral("Accent color"),
        QStringLiteral("Tints the dropdown icon and buttons."), swatches,
        QStringLiteral("Choose the accent color for the menu-bar "
                       "dropdown")));
    pane->addFootnote(
        QStringLiteral("The reading value and trend arrow always follow the target-range color."));
    pane->endSection();

    SettingsCard* graphCard = pane->addSection(QStringLiteral("Graph"));
    QStringList spans;
    // Uses the same index mapping as the color modes: span titles follow graphHourChoices order,
    // so the handler can index that array directly.
    for (const qint64 hours : graphHourChoices) {
        spans.append(graphHoursTitle(hours));
    }
    auto* span = makePopup(spans, graphHoursIndex(controller->graphHours()));
    span->setObjectName(QStringLiteral("graphHoursPopup"));
    QObject::connect(span, &QComboBox::activated, controller, [controller](int index) {
        if (index >= 0 && index < int(graphHourChoices.size())) {
            controller->setGraphHours(graphHourChoices[size_t(index)]);
        }
    });
    graphCard->addRow(new SettingsRow(QStringLiteral("clock.fill"), TileTint::teal,
                                      QStringLiteral("Time period"), {}, span));
    pane->addFootnote(QStringLiteral("How much history the popover mini-graph plots."));
    pane->endSection();

    SettingsCard* icons = pane->addSection(QStringLiteral("Icons"));
    // This setting is read from and written to the SidebarIconStyle singleton, not the controller;
    // the controller's defaults are passed along with the new value.
    auto* accentIcons = new ContrastToggle(SidebarIconStyle::instance().useAccent());
    accentIcons->setObjectName(QStringLiteral("iconAccentToggle"));
    QObject::connect(accentIcons, &ContrastToggle::changed, controller, [controller](bool on) {
        // Every tile listens to the style and recolours itself.
        SidebarIconStyle::instance().set(controller->defaults(), on);
    });
    icons->addRow(new SettingsRow(QStringLiteral("paintbrush.pointed.fill"), TileTint::blue,
                                  QStringLiteral("Use accent color for icons"),
                                  QStringLiteral("Draw the settings and sidebar icons in your "
                                                 "accent color instead of multicolor."),
                                  accentIcons));
    pane->endSection();
    // The pane is created without a parent, so the caller must parent it or delete it.
    return pane;
}

} // namespace dorvelle
