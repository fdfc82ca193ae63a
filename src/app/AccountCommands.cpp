// dorvelle sign-in / sign-out: the account pane's two actions from a terminal.
#include "CommandGuards.h"
#include "CommandRegistry.h"
#include "ControllerSession.h"

#include "AlertState.h"
#include "DexcomShareClientFactory.h"
#include "Preferences.h"

#include <QCoreApplication>
#include <QCoroTask>

#include <array>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace dorvelle::app {
namespace {

const QString signInSynopsis = QStringLiteral("--account NAME [--region us|ous|jp]");

// Far above any real Share account name and password, and low enough that a runaway input
// (a file piped in by mistake) is refused before it is read, let alone sent.
constexpr qsizetype maxAccountCharacters = 256;
constexpr std::size_t maxPasswordBytes = 1024;

int signInUsage(const QString& problem) {
    printErr(QStringLiteral("dorvelle sign-in: ") + problem);
    printErr(QStringLiteral("Usage: dorvelle sign-in ") + signInSynopsis +
             QStringLiteral("  (the password is read from standard input)"));
    return exitUsage;
}

// The terminal as it was before the password prompt, for a signal that ends the prompt.
termios terminalBeforePrompt{};
constexpr std::array promptEndingSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Ctrl-C at the prompt must not leave the shell without echo: put the terminal back, then die
// of the same signal as the shell expects.
extern "C" void restoreTerminalAndDie(int signal) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &terminalBeforePrompt);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

enum class PasswordInput { read, missing, tooLong };

// One line from stdin without its line end; echo is off while a terminal is typed into. Reads
// no more than a password can be long.
PasswordInput readPassword(QString& password) {
    const bool terminal = ::isatty(STDIN_FILENO) == 1;
    termios saved{};
    std::array<struct sigaction, promptEndingSignals.size()> previous{};
    const bool quietened = terminal && ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (quietened) {
        terminalBeforePrompt = saved;
        struct sigaction restore {};
        restore.sa_handler = restoreTerminalAndDie;
        sigemptyset(&restore.sa_mask);
        for (std::size_t i = 0; i < promptEndingSignals.size(); ++i) {
            ::sigaction(promptEndingSignals[i], &restore, &previous[i]);
        }
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        std::fputs("Password: ", stderr);
        std::fflush(stderr);
    }
    std::string line;
    bool got = false;
    bool ended = false;
    char c = 0;
    // One byte more than allowed, and one for a carriage return before the line end.
    while (line.size() < maxPasswordBytes + 2 && std::cin.get(c)) {
        got = true;
        if (c == '\n') {
            ended = true;
            break;
        }
        line.push_back(c);
    }
    if (quietened) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        for (std::size_t i = 0; i < promptEndingSignals.size(); ++i) {
            ::sigaction(promptEndingSignals[i], &previous[i], nullptr);
        }
    }
    if (!got) {
        return PasswordInput::missing;
    }
    if (!line.empty() && line.back() == '\r' && (ended || line.size() <= maxPasswordBytes + 1)) {
        line.pop_back();
    }
    if (line.size() > maxPasswordBytes) {
        return PasswordInput::tooLong;
    }
    password = QString::fromStdString(line);
    return PasswordInput::read;
}

// Tries the credentials with a client of their own and keeps them only when the service takes
// them and both the account and the password could be stored. No controller runs: nothing polls
// with the old credentials meanwhile.
QCoro::Task<void> signIn(const Profile& profile, QString account, QString password,
                         DexcomRegion region) {
    const std::shared_ptr<ShareClient> client =
        makeDexcomShareClientFactory()(region, account, password);
    std::optional<DexcomError> refused;
    try {
        co_await client->authenticate(true);
    } catch (const DexcomError& error) {
        refused = error;
    } catch (const std::exception& error) {
        refused = DexcomError::network(QString::fromLocal8Bit(error.what()));
    }
    if (refused) {
        printErr(refused->userMessage());
        QCoreApplication::exit(exitFailure);
        co_return;
    }
    if (const auto problem = profile.credentials->saveAll(account, password, region)) {
        printErr(QStringLiteral("dorvelle sign-in: %1; you are not signed in.").arg(*problem));
        QCoreApplication::exit(exitFailure);
        co_return;
    }
    // A new sign-in starts without the previous account's reading and alert memory, as in the
    // tray.
    Preferences::latestReading.remove(*profile.preferences);
    AlertState::removeFrom(*profile.preferences);
    printOut(QStringLiteral("Signed in as %1.").arg(account));
    QCoreApplication::exit(exitSuccess);
}

int runSignIn(Invocation& call) {
    std::optional<QString> account;
    DexcomRegion region = DexcomRegion::us;
    QStringList args = call.args;
    while (!args.isEmpty()) {
        const QString option = args.takeFirst();
        QString name = option;
        std::optional<QString> value;
        if (const auto eq = option.indexOf(QLatin1Char('='));
            option.startsWith(QLatin1String("--")) && eq > 0) {
            name = option.left(eq);
            value = option.mid(eq + 1);
        } else if (!args.isEmpty() && !args.first().startsWith(QLatin1String("--"))) {
            value = args.takeFirst();
        }
        if (name == QLatin1String("--account")) {
            if (!value || value->isEmpty()) {
                return signInUsage(QStringLiteral("--account needs a name."));
            }
            if (value->toUcs4().size() > maxAccountCharacters) {
                return signInUsage(QStringLiteral("the account name is longer than %1 characters.")
                                       .arg(maxAccountCharacters));
            }
            account = *value;
        } else if (name == QLatin1String("--region")) {
            const auto parsed = value ? dexcomRegionFromRawValue(*value) : std::nullopt;
            if (!parsed) {
                return signInUsage(QStringLiteral("--region is one of us, ous, jp."));
            }
            region = *parsed;
        } else {
            return signInUsage(QStringLiteral("unknown argument \"%1\".").arg(option));
        }
    }
    if (!account) {
        return signInUsage(QStringLiteral("--account is required."));
    }
    if (refuseUnusableShareUrl(QStringLiteral("sign-in"))) {
        return exitUsage;
    }
    QString password;
    switch (readPassword(password)) {
    case PasswordInput::read:
        break;
    case PasswordInput::missing:
        return signInUsage(QStringLiteral("no password on standard input."));
    case PasswordInput::tooLong:
        return signInUsage(
            QStringLiteral("the password is longer than %1 bytes.").arg(maxPasswordBytes));
    }

    QCoreApplication app(call.argc, call.argv);
    const Profile profile = Profile::user();
    signIn(profile, *account, password, region);
    exitProcess(app.exec());
}

int runSignOut(Invocation& call) {
    if (!call.args.isEmpty()) {
        printErr(QStringLiteral("Usage: dorvelle sign-out"));
        return exitUsage;
    }
    const Profile profile = Profile::user();
    const auto problem = profile.credentials->clear();
    Preferences::latestReading.remove(*profile.preferences);
    AlertState::removeFrom(*profile.preferences);
    if (problem) {
        printErr(QStringLiteral("dorvelle sign-out: %1.").arg(*problem));
        return exitFailure;
    }
    printOut(QStringLiteral("Signed out."));
    return exitSuccess;
}

const RegisterCommand signInCommand{
    {QStringLiteral("sign-in"), signInSynopsis,
     QStringLiteral("Sign in to a Dexcom Share account; the password is read from standard "
                    "input. Stored only when the service accepts it."),
     runSignIn}};
const RegisterCommand signOutCommand{
    {QStringLiteral("sign-out"), QString(),
     QStringLiteral("Sign out and forget the stored account and password."), runSignOut}};

} // namespace
} // namespace dorvelle::app
