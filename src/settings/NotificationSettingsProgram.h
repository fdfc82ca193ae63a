#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace dorvelle {

// A desktop's settings program opened at its notification settings, where notifications of
// single applications and Do Not Disturb are switched.
struct NotificationSettingsProgram {
    QString program;
    QStringList arguments;
    bool operator==(const NotificationSettingsProgram&) const = default;
};

// The first known settings program that is installed. The ones of the running desktop
// (XDG_CURRENT_DESKTOP, a colon-separated list) come first, so a GNOME session with Plasma's
// programs also installed opens GNOME's. findExecutable returns the program's path, empty when
// it is not installed.
std::optional<NotificationSettingsProgram>
findNotificationSettingsProgram(const QString& currentDesktop,
                                const std::function<QString(const QString&)>& findExecutable);

// The same for this session: XDG_CURRENT_DESKTOP and the PATH.
std::optional<NotificationSettingsProgram> findNotificationSettingsProgram();

} // namespace dorvelle
