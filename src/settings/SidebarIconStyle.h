#pragma once

#include <QObject>

namespace dorvelle {

class PreferencesStore;

// Whether the settings tiles are drawn in the system accent colour instead of their own
// colours (the preference settings.sidebarIconsUseAccent). One per process: every tile
// listens to changed() and redraws, so flipping the preference recolours them all at once.
class SidebarIconStyle : public QObject {
    Q_OBJECT
public:
    static SidebarIconStyle& instance();

    bool useAccent() const { return _useAccent; }
    // Takes the stored preference (absent reads as false).
    void load(const PreferencesStore& store);
    // Writes the preference and tells every tile.
    void set(PreferencesStore& store, bool useAccent);

Q_SIGNALS:
    void changed();

private:
    void apply(bool useAccent);

    bool _useAccent = false;
};

} // namespace dorvelle
