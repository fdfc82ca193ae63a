/*
 * Keeps the process-wide accent flag for the sidebar tiles in step with the stored preference, and
 * emits changed() only when the flag actually flips.
 */
#include "SidebarIconStyle.h"

#include "Preferences.h"

namespace dorvelle {

SidebarIconStyle& SidebarIconStyle::instance() {
    static SidebarIconStyle style;
    return style;
}

void SidebarIconStyle::load(const PreferencesStore& store) {
    apply(Preferences::sidebarIconsUseAccent.read(store));
}

void SidebarIconStyle::set(PreferencesStore& store, bool useAccent) {
    // Writes when the value differs or the key is absent, so an explicit false is stored even
    // though an absent key already reads as false.
    if (Preferences::sidebarIconsUseAccent.read(store) != useAccent ||
        !store.contains(QString(Preferences::sidebarIconsUseAccent.name))) {
        Preferences::sidebarIconsUseAccent.write(store, useAccent);
    }
    apply(useAccent);
}

void SidebarIconStyle::apply(bool useAccent) {
    if (useAccent == _useAccent) {
        return;
    }
    _useAccent = useAccent;
    Q_EMIT changed();
}

} // namespace dorvelle
