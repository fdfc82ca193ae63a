#pragma once

#include "Clock.h"
#include "DropdownWindow.h"
#include "MenuBarReadout.h"
#include "TrayPresence.h"

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimeZone>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace dorvelle {

class GlucoseController;

// The desktop face of one controller: the readout in the tray item and the dropdown opened from
// it. The readout follows the controller (see MenuBarReadout); a click on the item opens the
// dropdown under it or closes it again.
class TrayApplication : public QObject {
    Q_OBJECT
public:
    // The page "Dorvelle Help" opens.
    static inline const QUrl supportPage = QUrl(QStringLiteral("https://dorvelle.app/help"));
    // Sizes of the square icon handed to the tray host, which picks the best fit.
    static constexpr int iconSides[] = {16, 22, 24, 32, 48, 64};

    struct Options {
        QDBusConnection bus = QDBusConnection::sessionBus();
        // The readout's time.
        std::shared_ptr<const Clock> clock;
        DropdownWindow::MonotonicClock monotonic;
        TrayPresence::TrayAvailability systemTrayAvailable;
        // Clock times in the panel are shown in the zone this gives when the dropdown opens, so
        // a change of the system's zone shows at the next opening, not only after a restart.
        std::function<QTimeZone()> timeZone = [] { return QTimeZone::systemTimeZone(); };
        // Builds the panel each time the dropdown opens (a closed one keeps none); the
        // dropdown panel following the controller when not set.
        std::function<QWidget*(GlucoseController&, DropdownWindow&)> makeDropdownContent;
    };

    TrayApplication(GlucoseController& controller, Options options, QObject* parent = nullptr);
    ~TrayApplication() override;

    // Publishes the item.
    void start();

    // Opens or closes the dropdown at the last place the item was clicked (under the pointer
    // before the first click): for a keyboard shortcut or a command.
    void toggleDropdown();
    void toggleDropdownAt(const QRect& anchor);

    // Where another program draws a copy of the readout (a menu-bar manager), in global
    // coordinates; the dropdown opens under that copy while there is one.
    using DrawnAnchor = std::function<std::optional<QRect>()>;
    void setDrawnAnchor(DrawnAnchor anchor) { _drawnAnchor = std::move(anchor); }
    // Moves an open dropdown to where it belongs now (the drawn copy moved or went away).
    void recentreDropdown();

    TrayPresence& presence() { return *_presence; }
    MenuBarReadout& readout() { return *_readout; }
    DropdownWindow& dropdown() { return *_dropdown; }

    // What the tray item shows for a readout.
    static TrayPresence::Appearance appearanceOf(const MenuBarReadout& readout);

Q_SIGNALS:
    void settingsRequested();
    void helpRequested();
    void quitRequested();

private:
    void updateAppearance();
    QWidget* makePanel(GlucoseController& controller);
    void showSettings();
    QRect anchorFor(const QRect& clicked) const;

    QPointer<GlucoseController> _controller;
    Options _options;
    MenuBarReadout* _readout;
    TrayPresence* _presence;
    // A top-level widget: it cannot be a QObject child.
    std::unique_ptr<DropdownWindow> _dropdown;
    std::optional<QRect> _lastAnchor;
    DrawnAnchor _drawnAnchor;
};

} // namespace dorvelle
