#pragma once

#include "PreferencesTab.h"

#include <QListWidget>

#include <vector>

namespace dorvelle {

class SymbolTile;

// The list on the left of the settings window: group headers and one row per pane with its
// coloured tile. Selecting a pane row emits paneSelected; group rows cannot be selected.
class SettingsSidebar : public QListWidget {
    Q_OBJECT
public:
    explicit SettingsSidebar(QWidget* parent = nullptr);

    const std::vector<SidebarRow>& rows() const { return _rows; }
    // Selects the pane's row; when it is already selected the pane is reported again, so the
    // pane is installed afresh either way.
    void selectPane(PreferencesTab tab);
    std::optional<PreferencesTab> selectedPane() const;
    SymbolTile* tile(PreferencesTab tab) const;

Q_SIGNALS:
    void paneSelected(dorvelle::PreferencesTab tab);

private:
    int rowOf(PreferencesTab tab) const;

    std::vector<SidebarRow> _rows;
};

} // namespace dorvelle
