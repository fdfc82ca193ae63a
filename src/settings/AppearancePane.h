#pragma once

#include "PaneContext.h"

#include "Preferences.h"

#include <QStringList>

#include <array>

namespace dorvelle {

// The menu-bar readout, the dropdown accent, the graph span and the settings icons.
QWidget* makeAppearancePane(const PaneContext& context);

// The graph span pop-up: its hours and which entry a stored span selects ("3 hours" when the
// span is none of them).
inline constexpr std::array<qint64, 5> graphHourChoices{1, 3, 6, 12, 24};
QString graphHoursTitle(qint64 hours);
int graphHoursIndex(qint64 storedHours);

QString colorModeTitle(MenuBarColorMode mode);

} // namespace dorvelle
