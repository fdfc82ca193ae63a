/*
 * Maps each settings pane to its title, sidebar symbol, tile colour and group. From these it
 * derives the lower-case names used to look panes up and the flat list of sidebar rows. rawValue
 * lowers the title, and preferencesTabFromRawValue scans allPreferencesTabs for a matching name.
 */
#include "PreferencesTab.h"

namespace dorvelle {

QString paneTitle(PreferencesTab tab) {
    switch (tab) {
    case PreferencesTab::account:
        return QStringLiteral("Account");
    case PreferencesTab::display:
        return QStringLiteral("Display");
    case PreferencesTab::appearance:
        return QStringLiteral("Appearance");
    case PreferencesTab::alerts:
        return QStringLiteral("Alerts");
    case PreferencesTab::general:
        return QStringLiteral("General");
    case PreferencesTab::about:
        return QStringLiteral("About");
    case PreferencesTab::more:
        return QStringLiteral("More");
    }
    // Reached only with a value outside the enumerators, which then gets an empty title.
    return {};
}

QString paneSymbol(PreferencesTab tab) {
    switch (tab) {
    case PreferencesTab::account:
        return QStringLiteral("person.crop.circle");
    case PreferencesTab::display:
        return QStringLiteral("drop.fill");
    case PreferencesTab::appearance:
        return QStringLiteral("paintbrush.fill");
    case PreferencesTab::alerts:
        return QStringLiteral("bell.badge.fill");
    case PreferencesTab::general:
        return QStringLiteral("gearshape.fill");
    case PreferencesTab::about:
        return QStringLiteral("info.circle.fill");
    case PreferencesTab::more:
        return QStringLiteral("square.grid.2x2.fill");
    }
    return {};
}

QColor paneColor(PreferencesTab tab) {
    switch (tab) {
    case PreferencesTab::account:
        return QColor::fromRgbF(0.11f, 0.38f, 0.92f);
    case PreferencesTab::display:
        return QColor::fromRgbF(0.132f, 0.66f, 0.308f);
    case PreferencesTab::appearance:
        return QColor::fromRgbF(0.97f, 0.586f, 0.116f);
    case PreferencesTab::alerts:
        return QColor::fromRgbF(0.93f, 0.781f, 0.037f);
    case PreferencesTab::general:
        return QColor::fromRgbF(0.55f, 0.56f, 0.58f);
    case PreferencesTab::about:
        return QColor::fromRgbF(0.88f, 0.216f, 0.194f);
    case PreferencesTab::more:
        return QColor::fromRgbF(0.133f, 0.06f, 0.50f);
    }
    return {};
}

// Only About and More belong to the Dorvelle group; every other value falls to General.
QString paneGroup(PreferencesTab tab) {
    switch (tab) {
    case PreferencesTab::about:
    case PreferencesTab::more:
        return QStringLiteral("Dorvelle");
    default:
        return QStringLiteral("General");
    }
}

QString rawValue(PreferencesTab tab) {
    // For example, More gives "more"; changing a title changes this name too.
    return paneTitle(tab).toLower();
}

std::optional<PreferencesTab> preferencesTabFromRawValue(QStringView name) {
    for (const auto tab : allPreferencesTabs) {
        // The comparison is case-sensitive: "more" finds the More pane, but "More" finds nothing.
        if (rawValue(tab) == name) {
            return tab;
        }
    }
    return std::nullopt;
}

std::vector<SidebarRow> sidebarRows() {
    std::vector<SidebarRow> rows;
    QString group;
    for (const auto tab : allPreferencesTabs) {
        // A header goes in whenever the group differs from the previous pane's, and the empty
        // starting group makes sure the first pane gets one. Traced: a General header, five panes,
        // a Dorvelle header, then About and More, nine rows in all.
        if (paneGroup(tab) != group) {
            group = paneGroup(tab);
            rows.emplace_back(SidebarGroupRow{group});
        }
        rows.emplace_back(tab);
    }
    return rows;
}

} // namespace dorvelle
