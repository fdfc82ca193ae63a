#pragma once

#include "LoginItem.h"

#include <QString>
#include <QStringList>

namespace dorvelle {

// Opening at login through the XDG autostart folders, which GNOME, Plasma, XFCE, Cinnamon, LXQt
// and the autostart helpers of tiling window managers all read.
//
// On writes $XDG_CONFIG_HOME/autostart/com.ombrix.dorvelle.desktop (atomically: a crash leaves the
// old entry or the new one, never half of one); off removes it. An entry of the same name in a
// system folder ($XDG_CONFIG_DIRS/autostart, put there by a package) is overridden by the user's
// folder, so off then writes a hidden entry there instead, as the desktops' own settings do.
class AutostartLoginItem : public LoginItem {
public:
    static inline const QString entryName = QStringLiteral("com.ombrix.dorvelle.desktop");

    // userFolder: the per-user autostart folder; systemFolders: the system ones, most important
    // first; executable: the absolute path of the program the entry starts.
    AutostartLoginItem(QString userFolder, QStringList systemFolders, QString executable);

    // The folders of this session ($XDG_CONFIG_HOME, $XDG_CONFIG_DIRS) and the running program.
    static AutostartLoginItem forThisSession();

    LoginItemSnapshot snapshot() const override;
    std::optional<QString> setOpenAtLogin(bool open) override;

    QString userEntryPath() const;

    // The entry that starts executable (no arguments) at login.
    static QByteArray entryText(const QString& executable);
    // executable as one argument of an Exec line, quoted and escaped where needed; absent when
    // it cannot be written there (a percent sign or a control character).
    static std::optional<QString> execArgument(const QString& executable);

private:
    std::optional<QString> writeUserEntry(const QByteArray& text) const;
    std::optional<QString> removeUserEntry() const;
    bool systemEntryExists() const;

    QString _userFolder;
    QStringList _systemFolders;
    QString _executable;
};

} // namespace dorvelle
