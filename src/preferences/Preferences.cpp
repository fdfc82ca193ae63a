/*
 * Maps the menu-bar colour mode and dropdown accent enumerations to and from their stored names,
 * and loads every controller setting from a store in one go. Parsing scans the all… arrays and
 * compares against rawValue, so a new case round-trips only if it appears both in its array and in
 * its rawValue switch.
 */
#include "Preferences.h"

namespace dorvelle {

namespace {

template <typename Enum, std::size_t N>
std::optional<Enum> fromName(const std::array<Enum, N>& all, QStringView name) {
    for (const Enum e : all) {
        // Exact match only: "MMOL" or "Blue" are unknown names.
        if (rawValue(e) == name) {
            return e;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<MenuBarColorMode> menuBarColorModeFromRawValue(QStringView name) {
    return fromName(allMenuBarColorModes, name);
}

QString rawValue(MenuBarColorMode mode) {
    switch (mode) {
    case MenuBarColorMode::all:
        return QStringLiteral("all");
    case MenuBarColorMode::numberOnly:
        return QStringLiteral("numberOnly");
    case MenuBarColorMode::arrowOnly:
        return QStringLiteral("arrowOnly");
    case MenuBarColorMode::mono:
        return QStringLiteral("mono");
    }
    // Reached only for a value outside the named cases; it falls back to the default's name.
    return QStringLiteral("all");
}

std::optional<DropdownAccent> dropdownAccentFromRawValue(QStringView name) {
    return fromName(allDropdownAccents, name);
}

QString rawValue(DropdownAccent accent) {
    switch (accent) {
    case DropdownAccent::blue:
        return QStringLiteral("blue");
    case DropdownAccent::teal:
        return QStringLiteral("teal");
    case DropdownAccent::indigo:
        return QStringLiteral("indigo");
    case DropdownAccent::pink:
        return QStringLiteral("pink");
    case DropdownAccent::green:
        return QStringLiteral("green");
    case DropdownAccent::graphite:
        return QStringLiteral("graphite");
    case DropdownAccent::system:
        return QStringLiteral("system");
    }
    // Reached only for a value outside the named cases; it falls back to the default's name, as
    // the colour mode does.
    return QStringLiteral("blue");
}

ControllerSettings ControllerSettings::load(const PreferencesStore& store) {
    // Each field is read on its own, so a bad value in one key replaces only that field with its
    // default. The fields are not checked against each other: a stored low threshold above the
    // high one is loaded as it is.
    ControllerSettings s;
    s.unit = Preferences::unit.read(store);
    s.lowThresholdMgdl = Preferences::lowThresholdMgdl.read(store);
    s.highThresholdMgdl = Preferences::highThresholdMgdl.read(store);
    s.pollIntervalSeconds = Preferences::pollIntervalSeconds.read(store);
    s.menuBarColorMode = Preferences::menuBarColorMode.read(store);
    s.dropdownAccent = Preferences::dropdownAccent.read(store);
    s.menuBarFontSize = Preferences::menuBarFontSize.read(store);
    s.showDelta = Preferences::showDelta.read(store);
    s.showTrendArrow = Preferences::showTrendArrow.read(store);
    s.showMiniGraph = Preferences::showMiniGraph.read(store);
    s.graphHours = Preferences::graphHours.read(store);
    return s;
}

} // namespace dorvelle
