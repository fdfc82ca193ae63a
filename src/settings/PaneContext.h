#pragma once

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>

namespace dorvelle {

class GlucoseController;
class PreferencesStore;

// What the desktop does for the panes: open an address in its default handler, show a short
// message. The window passes the real ones; tests pass recorders.
struct DesktopActions {
    // True when something took the address (a browser, a mail program).
    std::function<bool(const QUrl&)> openUrl;
    // A modal message over parent; the real one is a QMessageBox.
    std::function<void(QWidget* parent, const QString& title, const QString& text)> showMessage;
    // Opens the desktop's notification settings; empty when no known settings program is
    // installed (the buttons that would call it are left out). True when the program started.
    std::function<bool()> openNotificationSettings;

    static DesktopActions system();
};

// What every pane is built with.
struct PaneContext {
    GlucoseController& controller;
    // Builds this pane again (after one of its actions) and shows the new one if it is shown.
    // The old pane is deleted later, so it may be called from inside the pane's own handlers.
    std::function<void()> rebuild;
    // Dialogs and messages go over this window.
    QPointer<QWidget> window;
    const DesktopActions& desktop;
};

} // namespace dorvelle
