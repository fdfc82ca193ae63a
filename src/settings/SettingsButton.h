#pragma once

#include <QPushButton>
#include <QString>

namespace dorvelle {

enum class ButtonSize { regular, small };

// A push button of the settings panes. Connect QPushButton::clicked for its action.
QPushButton* makeButton(const QString& title, const QString& toolTip = {},
                        ButtonSize size = ButtonSize::regular, QWidget* parent = nullptr);

} // namespace dorvelle
