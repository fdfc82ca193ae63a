// dorvelle-share-sim: serves a synthetic Dexcom Share account over HTTP for development and tests.
// See README.md in this folder for the options and the /_sim/ control interface.

#include "ShareSimulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>

#include <csignal>
#include <cstdio>
#include <pthread.h>

using dorvelle::ShareSimulator;

namespace {

// Prints the message on standard error with the program prefix and returns exit status 2, so
// callers can write "return fail(...)" and a bad option is told apart from the 0 of a normal stop.
int fail(const QString& message) {
    std::fprintf(stderr, "dorvelle-share-sim: %s\n", qPrintable(message));
    return 2;
}

// An all-digit text is taken as Unix milliseconds before ISO 8601 is tried; anything neither
// parses as gives nullopt, which main reports as a bad --start-time.
std::optional<qint64> parseStartTime(const QString& text) {
    bool ok = false;
    const qint64 ms = text.toLongLong(&ok);
    if (ok) {
        return ms;
    }
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (time.isValid()) {
        return time.toMSecsSinceEpoch();
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char* argv[]) {
    // Block the stop signals before any thread starts so that only sigwait() below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Threads inherit the creating thread's signal mask, so any thread started later also leaves
    // SIGINT and SIGTERM pending for sigwait.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("dorvelle-share-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Serves a synthetic Dexcom Share account over HTTP. Prints the base URL "
                       "on standard output once it is ready; stops on SIGINT or SIGTERM."));
    parser.addHelpOption();
    const QCommandLineOption host(QStringLiteral("host"),
                                  QStringLiteral("Address to listen on (default 127.0.0.1)."),
                                  QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Port to listen on; 0 picks a free one."),
                                  QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption account(
        QStringLiteral("account"),
        QStringLiteral("An account NAME:PASSWORD (repeatable; default demo:demo)."),
        QStringLiteral("name:password"));
    const QCommandLineOption lifetime(QStringLiteral("session-lifetime"),
                                      QStringLiteral("Session lifetime in simulated seconds."),
                                      QStringLiteral("seconds"), QStringLiteral("86400"));
    const QCommandLineOption speed(QStringLiteral("speed"),
                                   QStringLiteral("Simulated seconds per real second."),
                                   QStringLiteral("factor"), QStringLiteral("1"));
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("Seed of the glucose trace (default: random)."),
                                  QStringLiteral("number"));
    const QCommandLineOption scenario(
        QStringLiteral("scenario"),
        QStringLiteral("normal, steady, falling, high or outage (default normal)."),
        QStringLiteral("name"), QStringLiteral("normal"));
    const QCommandLineOption startTime(
        QStringLiteral("start-time"),
        QStringLiteral("Simulated time at start: Unix milliseconds or ISO 8601 (default now)."),
        QStringLiteral("time"));
    const QCommandLineOption frozen(QStringLiteral("frozen"),
                                    QStringLiteral("Simulated time stands still until advanced "
                                                   "through /_sim/time/advance."));
    parser.addOptions({host, port, account, lifetime, speed, seed, scenario, startTime, frozen});
    // QCommandLineParser::process handles --help and unknown options itself and exits the program
    // there, so the checks below only see values that parsed as options.
    parser.process(app);

    ShareSimulator::Options options;
    options.host = parser.value(host);
    bool ok = false;
    // Port 0 passes the check and is handed on as is; the URL printed below is what tells a caller
    // the port actually in use.
    const uint portNumber = parser.value(port).toUInt(&ok);
    if (!ok || portNumber > 65535) {
        return fail(QStringLiteral("--port must be a number from 0 to 65535."));
    }
    options.port = static_cast<quint16>(portNumber);
    // Any --account replaces the whole account list of Options rather than adding to it.
    if (parser.isSet(account)) {
        options.accounts.clear();
        for (const QString& value : parser.values(account)) {
            // The split is at the first colon, so "a:b:c" gives name "a" and password "b:c", and
            // "a:" gives an empty password; -1 (no colon) and 0 (empty name) are rejected.
            const auto colon = value.indexOf(QLatin1Char(':'));
            if (colon <= 0) {
                return fail(
                    QStringLiteral("--account needs NAME:PASSWORD, got \"%1\".").arg(value));
            }
            options.accounts.append({value.left(colon), value.mid(colon + 1)});
        }
    }
    const qint64 seconds = parser.value(lifetime).toLongLong(&ok);
    if (!ok || seconds <= 0) {
        return fail(QStringLiteral("--session-lifetime must be a positive number of seconds."));
    }
    options.sessionLifetime = std::chrono::seconds(seconds);
    options.speed = parser.value(speed).toDouble(&ok);
    // The negated comparison also rejects NaN, which fails every comparison; values above 1e6 get
    // the same message.
    if (!ok || !(options.speed > 0) || options.speed > 1e6) {
        return fail(QStringLiteral("--speed must be a positive number."));
    }
    // Without --seed the field stays unset, and simulator.seed() below reports whichever seed the
    // simulator ends up using, so a run can be repeated.
    if (parser.isSet(seed)) {
        options.seed = parser.value(seed).toULongLong(&ok);
        if (!ok) {
            return fail(QStringLiteral("--seed must be a non-negative integer."));
        }
    }
    const auto chosen = dorvelle::simScenarioFromName(parser.value(scenario));
    if (!chosen) {
        return fail(QStringLiteral("--scenario must be normal, steady, falling, high or outage."));
    }
    options.scenario = *chosen;
    if (parser.isSet(startTime)) {
        options.startTimeMs = parseStartTime(parser.value(startTime));
        if (!options.startTimeMs) {
            return fail(QStringLiteral("--start-time must be Unix milliseconds or ISO 8601."));
        }
    }
    // Frozen time only moves through the /_sim/time/advance control.
    options.frozen = parser.isSet(frozen);

    ShareSimulator simulator(options);
    // On failure, for example an address that cannot be bound, the simulator's own error text
    // becomes the message and the exit status is 2.
    if (!simulator.start()) {
        return fail(simulator.errorString());
    }
    std::fprintf(stderr, "dorvelle-share-sim: seed %llu, scenario %s, speed %g\n",
                 static_cast<unsigned long long>(simulator.seed()),
                 qPrintable(dorvelle::simScenarioName(options.scenario)), options.speed);
    // Only the base URL goes to standard output, so a script can read the first line to learn
    // where to connect; both streams are flushed because output to a pipe is buffered and a
    // waiting reader would otherwise not see it.
    std::fprintf(stdout, "%s\n", qPrintable(simulator.baseUrl().toString()));
    std::fflush(stdout);
    std::fflush(stderr);

    int received = 0;
    // The main thread blocks here instead of running an event loop; sigwait returns 0 once a stop
    // signal is taken and an error number otherwise, in which case the loop waits again.
    while (sigwait(&stopSignals, &received) != 0) {
    }
    // The simulator is stopped before main returns, so the process ends with status 0 only after a
    // stop signal.
    simulator.stop();
    return 0;
}
