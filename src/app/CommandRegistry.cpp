/*
 * Keeps the executable's commands in one shared registry that each command's RegisterCommand
 * object fills, finds a command by exact name, and renders the sorted usage text; printOut and
 * printErr write UTF-8 lines and flush each at once.
 */
#include "CommandRegistry.h"

#include <algorithm>
#include <cstdio>

namespace dorvelle::app {

CommandRegistry& CommandRegistry::instance() {
    // A function-local static: safe to use from other files' static initialisers.
    static CommandRegistry registry;
    return registry;
}

void CommandRegistry::add(Command command) {
    // Duplicate names are not rejected; find returns the first one added.
    _commands.push_back(std::move(command));
}

const Command* CommandRegistry::find(const QString& name) const {
    const auto it = std::find_if(_commands.cbegin(), _commands.cend(),
                                 [&](const Command& c) { return c.name == name; });
    // The pointer stays valid only while no later add reallocates the vector.
    return it == _commands.cend() ? nullptr : &*it;
}

std::vector<const Command*> CommandRegistry::all() const {
    std::vector<const Command*> sorted;
    sorted.reserve(_commands.size());
    for (const auto& c : _commands) {
        sorted.push_back(&c);
    }
    // Sorted by QString comparison, so an empty default name comes first.
    std::sort(sorted.begin(), sorted.end(),
              [](const Command* a, const Command* b) { return a->name < b->name; });
    return sorted;
}

QString CommandRegistry::usage() const {
    QString text = QStringLiteral("Usage: dorvelle COMMAND [ARGUMENTS…]\n\nCommands:\n");
    for (const Command* c : all()) {
        if (c->name.isEmpty()) {
            continue; // the no-argument default is not a command to type
        }
        QString line = QStringLiteral("  ") + c->name;
        if (!c->synopsis.isEmpty()) {
            line += QLatin1Char(' ') + c->synopsis;
        }
        text += line + QLatin1Char('\n');
        if (!c->summary.isEmpty()) {
            text += QStringLiteral("      ") + c->summary + QLatin1Char('\n');
        }
    }
    text += QStringLiteral("  --help\n      Show this text.");
    return text;
}

static void printTo(std::FILE* stream, const QString& line) {
    const QByteArray bytes = line.toUtf8();
    // Written with fwrite and an explicit size, so an embedded NUL character does not cut the line
    // short.
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

void printOut(const QString& line) {
    printTo(stdout, line);
}

void printErr(const QString& line) {
    printTo(stderr, line);
}

} // namespace dorvelle::app
