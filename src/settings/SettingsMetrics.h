#pragma once

namespace dorvelle::SettingsMetrics {

// Layout of the settings panes, in layout points.
inline constexpr int rowMinHeight = 38;
inline constexpr int headerGap = 6;
inline constexpr int sectionGap = 18;
inline constexpr int stackSpacing = 10;
inline constexpr int sidebarWidth = 214;
inline constexpr int detailMinimumWidth = 600;

} // namespace dorvelle::SettingsMetrics
