/*
 * Picks the program that opens the desktop's notification settings from a fixed table of desktop,
 * program and optional argument. The first overload takes the desktop list and an executable
 * lookup as parameters; the second feeds it XDG_CURRENT_DESKTOP and a PATH search. Programs of the
 * running desktop are tried first, then the rest of the table, each pass in table order.
 */
#include "NotificationSettingsProgram.h"

#include <QStandardPaths>

#include <array>

namespace dorvelle {

namespace {

struct KnownProgram {
    // As XDG_CURRENT_DESKTOP names the desktop.
    QLatin1StringView desktop;
    // An executable name handed to findExecutable, not a path.
    QLatin1StringView program;
    // Empty when the program opens without an argument; the result then has an empty argument
    // list.
    QLatin1StringView argument;
};

// Plasma 6 and 5 name their program differently; both open the same module.
constexpr std::array<KnownProgram, 7> knownPrograms = {{
    {QLatin1StringView("GNOME"), QLatin1StringView("gnome-control-center"),
     QLatin1StringView("notifications")},
    {QLatin1StringView("KDE"), QLatin1StringView("systemsettings"),
     QLatin1StringView("kcm_notifications")},
    {QLatin1StringView("KDE"), QLatin1StringView("systemsettings5"),
     QLatin1StringView("kcm_notifications")},
    {QLatin1StringView("XFCE"), QLatin1StringView("xfce4-notifyd-config"), {}},
    {QLatin1StringView("X-Cinnamon"), QLatin1StringView("cinnamon-settings"),
     QLatin1StringView("notifications")},
    {QLatin1StringView("MATE"), QLatin1StringView("mate-notification-properties"), {}},
    {QLatin1StringView("Budgie"), QLatin1StringView("budgie-control-center"),
     QLatin1StringView("notifications")},
}};

} // namespace

std::optional<NotificationSettingsProgram>
findNotificationSettingsProgram(const QString& currentDesktop,
                                const std::function<QString(const QString&)>& findExecutable) {
    // For example, "ubuntu:GNOME" gives ["ubuntu", "GNOME"]. SkipEmptyParts turns an unset or
    // empty variable into an empty list, so only the second pass can match.
    const QStringList desktops = currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    const auto found = [&](bool ofThisDesktop) -> std::optional<NotificationSettingsProgram> {
        for (const KnownProgram& known : knownPrograms) {
            // The first pass takes only rows whose desktop is in the list, compared
            // case-insensitively; the second takes only the other rows, so no row is looked up
            // twice.
            if (desktops.contains(QString(known.desktop), Qt::CaseInsensitive) != ofThisDesktop) {
                continue;
            }
            const QString path = findExecutable(QString(known.program));
            if (!path.isEmpty()) {
                return NotificationSettingsProgram{
                    path, known.argument.isEmpty() ? QStringList{}
                                                   : QStringList{QString(known.argument)}};
            }
        }
        return std::nullopt;
    };
    if (auto program = found(true)) {
        return program;
    }
    return found(false);
}

std::optional<NotificationSettingsProgram> findNotificationSettingsProgram() {
    return findNotificationSettingsProgram(
        qEnvironmentVariable("XDG_CURRENT_DESKTOP"),
        [](const QString& name) { return QStandardPaths::findExecutable(name); });
}

} // namespace dorvelle
