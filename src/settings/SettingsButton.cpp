/*
 * Creates a fixed-size push button in an 11-point font when small and 13 otherwise. autoDefault is
 * off so the button does not become a dialog's default button when it takes focus.
 */
#include "SettingsButton.h"

#include "Typography.h"

namespace dorvelle {

QPushButton* makeButton(const QString& title, const QString& toolTip, ButtonSize size,
                        QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setFont(uiFont(size == ButtonSize::small ? 11 : 13));
    button->setAutoDefault(false);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (!toolTip.isEmpty()) {
        button->setToolTip(toolTip);
    }
    return button;
}

} // namespace dorvelle
