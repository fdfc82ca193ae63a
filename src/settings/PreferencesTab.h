#pragma once

#include <QColor>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <variant>
#include <vector>

namespace dorvelle {

// The panes of the settings window, in sidebar order.
enum class PreferencesTab { account, display, appearance, alerts, general, about, more };
inline constexpr std::array<PreferencesTab, 7> allPreferencesTabs{
    PreferencesTab::account, PreferencesTab::display, PreferencesTab::appearance,
    PreferencesTab::alerts,  PreferencesTab::general, PreferencesTab::about,
    PreferencesTab::more};

// The sidebar title, which is also the pane's own title.
QString paneTitle(PreferencesTab tab);
// The symbol drawn in the pane's sidebar tile.
QString paneSymbol(PreferencesTab tab);
// The tile's own colour, used unless the tiles follow the accent colour.
QColor paneColor(PreferencesTab tab);
// The sidebar group the pane is listed under.
QString paneGroup(PreferencesTab tab);

// "account", "display", …: for the command line and the screenshots.
QString rawValue(PreferencesTab tab);
std::optional<PreferencesTab> preferencesTabFromRawValue(QStringView name);

// One line of the sidebar: a group header or a pane.
struct SidebarGroupRow {
    QString title;
    bool operator==(const SidebarGroupRow&) const = default;
};
using SidebarRow = std::variant<SidebarGroupRow, PreferencesTab>;

// The panes in order, with a group header wherever the group changes.
std::vector<SidebarRow> sidebarRows();

} // namespace dorvelle
