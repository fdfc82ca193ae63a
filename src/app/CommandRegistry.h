#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace dorvelle::app {

// Exit codes shared by every command.
inline constexpr int exitSuccess = 0;
inline constexpr int exitFailure = 1;
inline constexpr int exitUsage = 2;

// What a command is started with. argc/argv are passed through untouched so that a command can
// create the application object it needs (QCoreApplication, or QApplication for the tray).
struct Invocation {
    int& argc;
    char** argv;
    QString name;     // the word the command was found by, e.g. "prefs" or "--headless"
    QStringList args; // everything after that word
};

struct Command {
    QString name;     // "prefs", "status", "--headless" …
    QString synopsis; // argument summary shown after the name in the usage text
    QString summary;  // one line for the usage text
    std::function<int(Invocation&)> run;
};

// All commands of the executable. Commands add themselves at static initialisation through a
// RegisterCommand object in their own source file.
class CommandRegistry {
public:
    static CommandRegistry& instance();

    void add(Command command);
    const Command* find(const QString& name) const;
    // Sorted by name, for the usage text.
    std::vector<const Command*> all() const;

    QString usage() const;

private:
    std::vector<Command> _commands;
};

struct RegisterCommand {
    explicit RegisterCommand(Command command) {
        CommandRegistry::instance().add(std::move(command));
    }
};

// Line-oriented output. Both flush at once so that output interleaves predictably when a
// command is run from scripts.
void printOut(const QString& line);
void printErr(const QString& line);

} // namespace dorvelle::app
