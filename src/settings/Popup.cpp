/*
 * Builds a fixed-size pop-up of titles in the 13-point UI font. An index that is negative or past
 * the end of the list falls back to the first title.
 */
#include "Popup.h"

#include "Typography.h"

namespace dorvelle {

QComboBox* makePopup(const QStringList& titles, int selected, QWidget* parent) {
    auto* popup = new QComboBox(parent);
    popup->setFont(uiFont(13));
    popup->addItems(titles);
    popup->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    popup->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    popup->setCurrentIndex(selected < 0 || selected >= titles.size() ? 0 : selected);
    return popup;
}

} // namespace dorvelle
