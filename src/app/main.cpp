// dorvelle — one executable, many commands.
//
// main() only dispatches. argv[1] names a command (a word such as "prefs" or an option-style
// word such as "--headless"); the rest of argv is handed to that command, which creates
// whatever application object it needs and returns the exit code.
//
// Adding a command never touches this file:
//   1. Write FooCommand.cpp with a file-local registration:
//        static const dorvelle::app::RegisterCommand registration{{
//            QStringLiteral("foo"), QStringLiteral("[--bar]"), QStringLiteral("Does foo."),
//            [](dorvelle::app::Invocation& call) { ...; return dorvelle::app::exitSuccess; }}};
//   2. Add a part file foo.cmake in this folder:
//        list(APPEND APP_SOURCES FooCommand.cpp)
//        list(APPEND APP_LINKS dorvelle_core ...)
// Exit codes: 0 success, 1 the operation failed, 2 bad usage (message on stderr, nothing done).
// "--help", "-h" or "help" print the usage text. With no arguments the command registered under
// the empty name runs (the tray application, once there is one); without it, the usage text.

#include "CommandRegistry.h"

#include <QString>
#include <QStringList>

#include <malloc.h>

using namespace dorvelle::app;

int main(int argc, char** argv) {
    // glibc gives every thread that allocates an arena of its own, up to eight per core, and
    // keeps their pages. The app allocates little off the main thread (the demo's server
    // workers, curl's resolver, D-Bus), so two arenas serve it and hold the resident size down.
#ifdef M_ARENA_MAX
    mallopt(M_ARENA_MAX, 2);
#endif
    QStringList args;
    for (int i = 1; i < argc; ++i) {
        args.append(QString::fromLocal8Bit(argv[i]));
    }
    const auto& registry = CommandRegistry::instance();

    if (args.isEmpty()) {
        if (const Command* fallback = registry.find(QString())) {
            Invocation call{argc, argv, QString(), args};
            return fallback->run(call);
        }
        printErr(registry.usage());
        return exitUsage;
    }
    const QString name = args.takeFirst();
    if (name == QLatin1String("--help") || name == QLatin1String("-h") ||
        name == QLatin1String("help")) {
        printOut(registry.usage());
        return exitSuccess;
    }
    const Command* command = registry.find(name);
    if (!command) {
        printErr(QStringLiteral("dorvelle: unknown command \"%1\"").arg(name));
        printErr(registry.usage());
        return exitUsage;
    }
    Invocation call{argc, argv, name, args};
    return command->run(call);
}
