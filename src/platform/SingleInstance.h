#pragma once

#include <QDBusConnection>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace dorvelle {

// One tray copy per session: the first copy owns the bus name com.ombrix.dorvelle (on which it
// also serves its control object), a later copy finds the name taken and leaves.
//
// Owning a bus name is atomic, so two copies started at the same moment cannot both win. Without
// a session bus the running processes decide instead: a copy that started earlier (by its start
// time in /proc, so that process ids wrapping around cannot make a newer copy look older) and is
// still alive wins; the process id only breaks a tie. An entry of a process that has gone (or is
// a zombie nobody reaped) never blocks a launch.
class SingleInstance {
public:
    static inline const QString serviceName = QStringLiteral("com.ombrix.dorvelle");
    static inline const QString objectPath = QStringLiteral("/com/ombrix/dorvelle");
    static inline const QString interfaceName = QStringLiteral("com.ombrix.dorvelle");

    enum class Outcome {
        // This copy goes on (and owns the bus name when there is a bus).
        first,
        // An older copy runs: this one should ask it to show itself and leave.
        anotherRunning,
    };

    // A process seen in /proc.
    struct Copy {
        qint64 pid = 0;
        // Clock ticks after boot (field 22 of /proc/PID/stat).
        quint64 startTicks = 0;
        bool alive = false;

        bool operator==(const Copy&) const = default;
    };

    // How the processes of other copies are found without a bus.
    struct ProcessQuery {
        QString procRoot = QStringLiteral("/proc");
        // This process's id; the running one when absent.
        std::optional<qint64> selfPid;
        // Whether a command line (argv) of a process running this executable is a tray copy;
        // the one-shot commands of the same executable do not count.
        std::function<bool(const QStringList& argv)> isCopy;
    };

    // Owns the bus name when the bus answers, otherwise decides from the processes.
    static Outcome claim(const QDBusConnection& bus, const ProcessQuery& query);

    // The decision without a bus: another live copy started before self, or at the same tick
    // with a smaller process id.
    static bool olderCopyRunning(const Copy& self, const QList<Copy>& others);

    // The other processes running the same executable whose command line isCopy accepts, and
    // this process; absent when this process cannot be read.
    struct Scan {
        Copy self;
        QList<Copy> others;
    };
    static std::optional<Scan> scan(const ProcessQuery& query);

    // The start time and whether the process is still alive (not a zombie), from the text of
    // /proc/PID/stat; absent when the text is not of that form.
    static std::optional<Copy> parseStat(qint64 pid, const QByteArray& stat);

    // Asks the running copy to show its settings window. Blocks for at most timeoutMs; false
    // when no copy answered.
    static bool askToShowSettings(const QDBusConnection& bus, int timeoutMs = 3000);
};

} // namespace dorvelle
