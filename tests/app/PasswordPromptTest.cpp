// dorvelle sign-in typed into a terminal: the password prompt turns echo off, and whatever ends
// the command at that prompt must leave the terminal as it found it.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

QByteArray binary(const char* name) {
    return qEnvironmentVariable("DORVELLE_BIN_DIR", QStringLiteral(DORVELLE_BIN_DIR)).toUtf8() +
           '/' + name;
}

// Reads from the terminal's master side until `text` has appeared or the time is up.
bool readUntil(int master, const QByteArray& text, QByteArray& seen, int milliseconds) {
    QDeadlineTimer deadline(milliseconds);
    while (!seen.contains(text) && !deadline.hasExpired()) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(deadline.remainingTime())) <= 0) {
            continue;
        }
        char buffer[256];
        const auto n = ::read(master, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        seen.append(buffer, n);
    }
    return seen.contains(text);
}

} // namespace

class PasswordPromptTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void signalAtThePromptRestoresEcho_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("Ctrl-C") << SIGINT;
        QTest::newRow("terminated") << SIGTERM;
        QTest::newRow("terminal closed") << SIGHUP;
    }
    void signalAtThePromptRestoresEcho() {
        QFETCH(int, signal);
        int master = -1;
        int slave = -1;
        if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
            // A bare chroot or container may have no /dev/pts: there is no terminal to test.
            QSKIP(qPrintable(QStringLiteral("no pseudo-terminal: %1")
                                 .arg(QString::fromLocal8Bit(std::strerror(errno)))));
        }
        termios before{};
        QCOMPARE(::tcgetattr(slave, &before), 0);
        QVERIFY(before.c_lflag & ECHO);

        const QByteArray program = binary("dorvelle");
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // A session of its own with the terminal as its controlling one, as in a shell.
            ::setsid();
            ::ioctl(slave, TIOCSCTTY, 0);
            ::dup2(slave, STDIN_FILENO);
            ::dup2(slave, STDOUT_FILENO);
            ::dup2(slave, STDERR_FILENO);
            ::close(master);
            ::close(slave);
            ::execl(program.constData(), program.constData(), "sign-in", "--account", "someone",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }

        QByteArray seen;
        const bool prompted = readUntil(master, "Password: ", seen, 20000);
        termios during{};
        ::tcgetattr(slave, &during);
        ::kill(child, signal);
        int status = 0;
        ::waitpid(child, &status, 0);
        termios after{};
        ::tcgetattr(slave, &after);
        ::close(master);
        ::close(slave);

        QVERIFY2(prompted, seen.constData());
        QVERIFY(!(during.c_lflag & ECHO));
        // The command still ends by that signal, as the shell expects.
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), signal);
        QVERIFY(after.c_lflag & ECHO);
        QCOMPARE(after.c_lflag & ECHONL, before.c_lflag & ECHONL);
    }
};

QTEST_GUILESS_MAIN(PasswordPromptTest)
#include "PasswordPromptTest.moc"
