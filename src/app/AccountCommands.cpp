// dorvelle sign-in / sign-out: the account pane's two actions from a terminal.
#include "CommandGuards.h"
#include "CommandRegistry.h"
#include "ControllerSession.h"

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

// One line from stdin without its line end; echo is off while a terminal is typed into.
std::optional<QString> readPassword() {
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
    const bool got = static_cast<bool>(std::getline(std::cin, line));
    if (quietened) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        for (std::size_t i = 0; i < promptEndingSignals.size(); ++i) {
            ::sigaction(promptEndingSignals[i], &previous[i], nullptr);
        }
    }
    if (!got && line.empty()) {
        return std::nullopt;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return QString::fromStdString(line);
}

QCoro::Task<void> signIn(GlucoseController& controller, QString account, QString password,
                         DexcomRegion region) {
    const auto error = co_await controller.signIn(account, password, region);
    if (error) {
        printErr(error->userMessage());
        QCoreApplication::exit(exitFailure);
        co_return;
    }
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
    const auto password = readPassword();
    if (!password) {
        return signInUsage(QStringLiteral("no password on standard input."));
    }

    QCoreApplication app(call.argc, call.argv);
    const Profile profile = Profile::user();
    const auto controller =
        makeController(profile, WakeNotices::ignore, nullptr, AlertDelivery::none);
    QObject::connect(controller.get(), &GlucoseController::credentialsNotSaved, &app, [] {
        printErr(QStringLiteral("The keyring did not store the password: you are signed in "
                                "until dorvelle quits, and will need to sign in again."));
    });
    signIn(*controller, *account, *password, region);
    exitProcess(app.exec());
}

int runSignOut(Invocation& call) {
    if (!call.args.isEmpty()) {
        printErr(QStringLiteral("Usage: dorvelle sign-out"));
        return exitUsage;
    }
    QCoreApplication app(call.argc, call.argv);
    const Profile profile = Profile::user();
    const auto controller =
        makeController(profile, WakeNotices::ignore, nullptr, AlertDelivery::none);
    controller->signOut();
    printOut(QStringLiteral("Signed out."));
    exitProcess(exitSuccess);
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
