/*
 * Builds the real DesktopActions: addresses go to QDesktopServices, messages to a modal warning
 * box, and notification settings to a detached settings process.
 */
#include "PaneContext.h"

#include "NotificationSettingsProgram.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QProcess>

namespace dorvelle {

DesktopActions DesktopActions::system() {
    std::function<bool()> openNotificationSettings;
    // The program lookup runs once, here. When nothing is found, openNotificationSettings stays
    // empty, and panes check for that to leave its buttons out.
    if (auto program = findNotificationSettingsProgram()) {
        openNotificationSettings = [program = *program] {
            return QProcess::startDetached(program.program, program.arguments);
        };
    }
    return {
        [](const QUrl& url) { return QDesktopServices::openUrl(url); },
        [](QWidget* parent, const QString& title, const QString& text) {
            QMessageBox box(parent);
            box.setIcon(QMessageBox::Warning);
            box.setWindowTitle(QStringLiteral("Dorvelle"));
            box.setText(title);
            box.setInformativeText(text);
            box.exec();
        },
        std::move(openNotificationSettings),
    };
}

} // namespace dorvelle
