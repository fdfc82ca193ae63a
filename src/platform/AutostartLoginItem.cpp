#include "AutostartLoginItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <utility>

namespace dorvelle {

namespace {

// A base folder from the environment: relative or empty values are invalid and ignored.
QString configHome() {
    const QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base)) {
        return QDir::homePath() + QStringLiteral("/.config");
    }
    return base;
}

QStringList configDirs() {
    QStringList dirs;
    for (const QString& dir :
         qEnvironmentVariable("XDG_CONFIG_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (!QDir::isRelativePath(dir)) {
            dirs.append(dir);
        }
    }
    if (dirs.isEmpty()) {
        dirs.append(QStringLiteral("/etc/xdg"));
    }
    return dirs;
}

// Whether the desktop would start the entry at path: it exists, has a command, and is neither
// hidden nor switched off. Only the [Desktop Entry] group counts; an unreadable file starts
// nothing.
bool entryStarts(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    bool inMainGroup = false;
    bool hasExec = false;
    bool hidden = false;
    bool switchedOff = false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inMainGroup || line.startsWith('#') || equals < 0) {
            continue;
        }
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        if (key == "Exec") {
            hasExec = !value.isEmpty();
        } else if (key == "Hidden") {
            hidden = value == "true";
        } else if (key == "X-GNOME-Autostart-enabled") {
            switchedOff = value == "false";
        }
    }
    return hasExec && !hidden && !switchedOff;
}

const QByteArray hiddenEntry = "[Desktop Entry]\n"
                               "Type=Application\n"
                               "Name=Dorvelle\n"
                               "Exec=dorvelle\n"
                               "Hidden=true\n";

} // namespace

AutostartLoginItem::AutostartLoginItem(QString userFolder, QStringList systemFolders,
                                       QString executable)
    : _userFolder(std::move(userFolder))
    , _systemFolders(std::move(systemFolders))
    , _executable(std::move(executable)) {}

AutostartLoginItem AutostartLoginItem::forThisSession() {
    QStringList system;
    for (const QString& dir : configDirs()) {
        system.append(dir + QStringLiteral("/autostart"));
    }
    return AutostartLoginItem(configHome() + QStringLiteral("/autostart"), system,
                              QCoreApplication::applicationFilePath());
}

QString AutostartLoginItem::userEntryPath() const {
    return _userFolder + QLatin1Char('/') + entryName;
}

LoginItemSnapshot AutostartLoginItem::snapshot() const {
    // The user's folder overrides the system ones entry by entry, even with a hidden entry.
    if (QFileInfo::exists(userEntryPath())) {
        return {.enabled = entryStarts(userEntryPath()), .needsApproval = false};
    }
    for (const QString& folder : _systemFolders) {
        const QString path = folder + QLatin1Char('/') + entryName;
        if (QFileInfo::exists(path)) {
            return {.enabled = entryStarts(path), .needsApproval = false};
        }
    }
    return {};
}

std::optional<QString> AutostartLoginItem::setOpenAtLogin(bool open) {
    if (open) {
        const auto exec = execArgument(_executable);
        if (!exec) {
            return QStringLiteral("Dorvelle cannot open at login from %1: an autostart entry "
                                  "cannot hold a path with a percent sign or a control "
                                  "character.")
                .arg(_executable);
        }
        // Written even when an entry is there: one left by an older copy may start a program
        // that has moved since.
        return writeUserEntry(entryText(_executable));
    }
    if (systemEntryExists()) {
        return writeUserEntry(hiddenEntry);
    }
    return removeUserEntry();
}

std::optional<QString> AutostartLoginItem::writeUserEntry(const QByteArray& text) const {
    const QFileInfo folder(_userFolder);
    if (folder.exists() && !folder.isDir()) {
        return QStringLiteral("Could not write %1: %2 is not a folder.")
            .arg(userEntryPath(), _userFolder);
    }
    if (!QDir().mkpath(_userFolder)) {
        return QStringLiteral("Could not create the folder %1.").arg(_userFolder);
    }
    QSaveFile file(userEntryPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        return QStringLiteral("Could not write %1: %2.").arg(userEntryPath(), file.errorString());
    }
    return std::nullopt;
}

std::optional<QString> AutostartLoginItem::removeUserEntry() const {
    if (!QFileInfo::exists(userEntryPath()) && !QFileInfo(userEntryPath()).isSymLink()) {
        return std::nullopt;
    }
    QFile file(userEntryPath());
    if (!file.remove()) {
        return QStringLiteral("Could not remove %1: %2.").arg(userEntryPath(), file.errorString());
    }
    return std::nullopt;
}

bool AutostartLoginItem::systemEntryExists() const {
    for (const QString& folder : _systemFolders) {
        if (QFileInfo::exists(folder + QLatin1Char('/') + entryName)) {
            return true;
        }
    }
    return false;
}

std::optional<QString> AutostartLoginItem::execArgument(const QString& executable) {
    // A percent sign would be written as "%%", which the entry format allows but GLib does not
    // undo when it looks the program up, so GNOME, Cinnamon and XFCE would start nothing.
    for (const QChar c : executable) {
        if (c.category() == QChar::Other_Control || c == u'%') {
            return std::nullopt;
        }
    }
    // Characters the Exec line reserves: an argument holding one must be quoted.
    static const QString reserved = QStringLiteral(" \t\"'\\><~|&;$*?#()`");
    const bool needsQuotes =
        executable.isEmpty() || std::any_of(executable.begin(), executable.end(),
                                            [](QChar c) { return reserved.contains(c); });
    QString argument;
    if (needsQuotes) {
        argument += QLatin1Char('"');
        for (const QChar c : executable) {
            // Inside quotes these four take a backslash.
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') {
                argument += QLatin1Char('\\');
            }
            argument += c;
        }
        argument += QLatin1Char('"');
    } else {
        argument = executable;
    }
    // Then the Exec value is a string value: its backslashes are escaped once more.
    argument.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return argument;
}

QByteArray AutostartLoginItem::entryText(const QString& executable) {
    const QString exec = execArgument(executable).value_or(QString());
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Dorvelle\n"
                          "Comment=Shows your glucose reading in the tray\n"
                          "Exec=%1\n"
                          "Icon=com.ombrix.dorvelle\n"
                          "Terminal=false\n"
                          "NoDisplay=true\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(exec)
        .toUtf8();
}

} // namespace dorvelle
