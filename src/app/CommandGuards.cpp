#include "CommandGuards.h"

#include "CommandRegistry.h"
#include "DexcomRegion.h"
#include "FilePreferencesStore.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dorvelle::app {

bool refuseUnusableShareUrl(const QString& command) {
    const auto problem = shareUrlOverrideProblem();
    if (!problem) {
        return false;
    }
    // The tray, dorvelle without a command, has no name to put in.
    const QString prefix = command.isEmpty() ? QStringLiteral("dorvelle: ")
                                             : QStringLiteral("dorvelle %1: ").arg(command);
    printErr(prefix + *problem);
    return true;
}

void warnIfPreferencesDamaged(const FilePreferencesStore& store) {
    // The store words what happens next: a damaged file is kept aside on the next change, while
    // a folder or device at the path blocks every change until it is moved away.
    const QString warning = store.readWarning();
    if (!warning.isEmpty()) {
        printErr(QStringLiteral("dorvelle: warning: ") + warning);
    }
}

void quitWhenOutputCloses() {
    std::signal(SIGPIPE, SIG_IGN);
    struct stat output {};
    if (::fstat(STDOUT_FILENO, &output) != 0 ||
        !(S_ISFIFO(output.st_mode) || S_ISSOCK(output.st_mode))) {
        return; // a terminal or a file has no reader that could go away
    }
    // The write end of a pipe reports an error, and a socket a hang-up, as soon as the reader
    // has gone; both wake a read notifier without anything being written.
    auto* notifier =
        new QSocketNotifier(STDOUT_FILENO, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
        pollfd output{STDOUT_FILENO, 0, 0};
        if (::poll(&output, 1, 0) > 0 && (output.revents & (POLLERR | POLLHUP)) != 0) {
            QCoreApplication::exit(exitSuccess);
            return;
        }
        // A socket whose reader sent something: not ours to read, and not a hang-up.
        notifier->setEnabled(false);
    });
}

} // namespace dorvelle::app
