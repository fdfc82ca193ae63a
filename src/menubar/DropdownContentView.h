#pragma once

#include "DropdownContent.h"
#include "DropdownStyle.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace dorvelle {

class DropdownFooterView;
class DropdownHeaderView;
class GlucoseController;

// What the host window supplies: the panel cannot open settings or end the application itself.
struct DropdownHostActions {
    // Closes the dropdown window, then shows the settings window.
    std::function<void()> onSettings;
    std::function<void()> onQuit;
};

// The dropdown panel: a fixed-width column of the header, the snooze banner, the main card,
// the time-in-range card and the footer, rebuilt from a DropdownContent. Holds no state of its
// own apart from the buttons' hover flags.
//
// Two ways to use it:
//  - setContent(content, actions) shows exactly those values (pictures, tests, the snippet);
//  - followController(controller, host, zone) fills the values from the controller now and again
//    whenever one the panel shows changes; Refresh, snooze and Resume call the controller, and
//    Settings and Quit call the host.
class DropdownContentView : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 304;
    static constexpr double padding = 16;
    static constexpr double spacing = 12;

    explicit DropdownContentView(QWidget* parent = nullptr);

    void setContent(DropdownContent content, DropdownActions actions);
    const DropdownContent& content() const { return _content; }

    // Follows the controller until either goes away. `timeZone` is the zone clock times are
    // shown in; the time is the controller's clock at each rebuild.
    void followController(GlucoseController& controller, DropdownHostActions host,
                          const QTimeZone& timeZone);
    // Rebuilds from the followed controller at once (also done when the panel is shown).
    void rebuildFromController();

    // The colours the panel draws with; from the palette unless set by hand.
    void setThemeColors(const ThemeColors& colors);
    PanelColors panelColors() const;

    // Parts of the current build (null when not shown), for the host's focus handling and tests.
    DropdownFooterView* footer() const { return _footer; }
    QWidget* mainCard() const { return _mainCard; }
    QWidget* timeInRangeCard() const { return _timeInRangeCard; }
    QWidget* snoozeBanner() const { return _snoozeBanner; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void scheduleRebuildFromController();
    DropdownActions controllerActions();

    DropdownContent _content;
    DropdownActions _actions;
    std::optional<ThemeColors> _themeByHand;
    QPointer<GlucoseController> _controller;
    DropdownHostActions _host;
    QTimeZone _timeZone = QTimeZone::utc();
    bool _rebuildPending = false;

    QWidget* _body = nullptr;
    DropdownHeaderView* _header = nullptr;
    QWidget* _snoozeBanner = nullptr;
    QWidget* _mainCard = nullptr;
    QWidget* _timeInRangeCard = nullptr;
    DropdownFooterView* _footer = nullptr;
};

} // namespace dorvelle
