#pragma once

#include <QComboBox>
#include <QStringList>

namespace dorvelle {

// A pop-up button listing titles with one selected; a negative index selects the first. It is
// as wide as its longest title. Connect QComboBox::activated(int): it fires only on a choice
// the user made.
QComboBox* makePopup(const QStringList& titles, int selected, QWidget* parent = nullptr);

} // namespace dorvelle
