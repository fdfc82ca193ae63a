#pragma once

#include "PreferencesTab.h"
#include "SettingsDetail.h"

#include <QSize>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace dorvelle {

class GlucoseController;
class SettingsSidebar;

// The settings window: the sidebar of panes on the left, the selected pane on the right.
// Closing it only hides it. Its frame is kept in the preferences under settings.windowFrame
// ("x,y,width,height") and restored, widened to the minimum and moved into the visible screen
// area, when the window is made.
class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize contentSize{840, 560};
    static constexpr QSize minimumContentSize{814, 440};
    static inline const QString frameKey = QStringLiteral("settings.windowFrame");

    SettingsWindow(GlucoseController& controller, SettingsServices services, PreferencesTab initial,
                   QWidget* parent = nullptr);

    SettingsSidebar* sidebar() const { return _sidebar; }
    SettingsDetail* detail() const { return _detail; }
    void selectPane(PreferencesTab tab);

    // Writes the current frame when it differs from the stored one.
    void saveFrame();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void restoreFrame();

    GlucoseController& _controller;
    SettingsSidebar* _sidebar;
    SettingsDetail* _detail;
    // Moves and resizes come in bursts: the frame is written once they stop.
    QTimer _saveFrameLater;
};

} // namespace dorvelle
