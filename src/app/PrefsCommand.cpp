// dorvelle prefs — read and change the preferences file the app uses, like a defaults tool.
//
//   dorvelle prefs list                 every key and its value, as one JSON object
//   dorvelle prefs keys                 every key the app reads, its type and default
//                                       (also: prefs list --known)
//   dorvelle prefs get KEY              the value as JSON (exit 1 when there is none)
//   dorvelle prefs set KEY VALUE [--type string|int|double|bool]
//   dorvelle prefs remove KEY
//
// Without --type a value is stored with the type the app reads the key as, and must fit it (a
// name from the key's list, for the enumerations); a key the app does not read is refused with
// the nearest known names. --type stores any key as given. Values print as JSON with their type
// visible: doubles always carry a fraction ("16.0"), data and doubles JSON cannot hold are
// printed in the file's tagged form ({"$data": "…"}). Bad input changes nothing and exits with 2.

#include "CommandRegistry.h"
#include "FilePreferencesStore.h"
#include "PreferenceKeys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <optional>

namespace dorvelle::app {

namespace {

const QString prefsUsage = QStringLiteral(
    "Usage: dorvelle prefs list\n"
    "       dorvelle prefs keys\n"
    "       dorvelle prefs get KEY\n"
    "       dorvelle prefs set KEY VALUE [--type string|int|double|bool]\n"
    "       dorvelle prefs remove KEY\n"
    "A value is stored with the type the app reads its key as (see prefs keys); --type stores\n"
    "any key as given. poll.intervalSeconds is used as stored, but each wait between polls is\n"
    "held between 5 seconds and 7 days, so that the service is never polled in a loop.");

int usageError(const QString& message) {
    printErr(QStringLiteral("dorvelle prefs: ") + message);
    printErr(prefsUsage);
    return exitUsage;
}

QString jsonString(const QString& text) {
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

QString jsonValue(const PreferenceValue& value) {
    if (const auto* s = std::get_if<QString>(&value)) {
        return jsonString(*s);
    }
    if (const auto* i = std::get_if<qint64>(&value)) {
        return QString::number(*i);
    }
    if (const auto* b = std::get_if<bool>(&value)) {
        return *b ? QStringLiteral("true") : QStringLiteral("false");
    }
    if (const auto* d = std::get_if<double>(&value)) {
        if (!std::isfinite(*d)) {
            return QStringLiteral("{\"$double\": \"%1\"}")
                .arg(std::isnan(*d) ? QStringLiteral("nan")
                                    : (*d > 0 ? QStringLiteral("inf") : QStringLiteral("-inf")));
        }
        QString text = QString::number(*d, 'g', QLocale::FloatingPointShortest);
        if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) {
            text += QStringLiteral(".0");
        }
        return text;
    }
    const auto& data = std::get<QByteArray>(value);
    return QStringLiteral("{\"$data\": \"%1\"}").arg(QString::fromLatin1(data.toBase64()));
}

using ValueType = PreferenceType;

// The four types a value can be given as; data is only ever written by the app.
std::optional<ValueType> typeFromName(const QString& name) {
    const auto type = preferenceTypeFromName(name);
    return type == PreferenceType::data ? std::nullopt : type;
}

// The value, or why the text is not one of that type.
std::variant<PreferenceValue, QString> parseValue(const QString& text, ValueType type) {
    switch (type) {
    case ValueType::string:
        return PreferenceValue{text};
    case ValueType::integer: {
        bool ok = false;
        const qint64 n = text.trimmed().toLongLong(&ok, 10);
        if (!ok) {
            return QStringLiteral("\"%1\" is not a whole number").arg(text);
        }
        return PreferenceValue{n};
    }
    case ValueType::real: {
        bool ok = false;
        // C locale: "16.5" everywhere, never "16,5".
        const double d = QLocale::c().toDouble(text.trimmed(), &ok);
        if (!ok || !std::isfinite(d)) {
            return QStringLiteral("\"%1\" is not a finite number").arg(text);
        }
        return PreferenceValue{d};
    }
    case ValueType::boolean: {
        const QString t = text.trimmed().toLower();
        if (t == QLatin1String("true") || t == QLatin1String("yes") || t == QLatin1String("1")) {
            return PreferenceValue{true};
        }
        if (t == QLatin1String("false") || t == QLatin1String("no") || t == QLatin1String("0")) {
            return PreferenceValue{false};
        }
        return QStringLiteral("\"%1\" is not true or false").arg(text);
    }
    case ValueType::data:
        break;
    }
    return QStringLiteral("data cannot be set from the command line; give --type");
}

void warnIfDamaged(const FilePreferencesStore& store) {
    const QString warning = store.readWarning();
    if (!warning.isEmpty()) {
        printErr(QStringLiteral("dorvelle prefs: warning: ") + warning);
    }
}

int reportWrite(const FilePreferencesStore& store) {
    const QString error = store.lastError();
    if (!error.isEmpty()) {
        printErr(QStringLiteral("dorvelle prefs: ") + error);
        return exitFailure;
    }
    return exitSuccess;
}

int list(FilePreferencesStore& store) {
    warnIfDamaged(store);
    QStringList keys = store.keys();
    keys.sort();
    if (keys.isEmpty()) {
        printOut(QStringLiteral("{}"));
        return exitSuccess;
    }
    QStringList lines;
    for (const QString& key : std::as_const(keys)) {
        if (const auto value = store.value(key)) {
            lines.append(QStringLiteral("    ") + jsonString(key) + QStringLiteral(": ") +
                         jsonValue(*value));
        }
    }
    printOut(QStringLiteral("{\n") + lines.join(QStringLiteral(",\n")) + QStringLiteral("\n}"));
    return exitSuccess;
}

// One line per key: name, type, default (as JSON) and what the value means.
int listKnown() {
    const auto defaultText = [](const KnownPreference& k) {
        return k.defaultValue ? jsonValue(*k.defaultValue) : QStringLiteral("-");
    };
    qsizetype keyWidth = 0;
    qsizetype defaultWidth = 0;
    for (const KnownPreference& k : knownPreferences()) {
        keyWidth = std::max(keyWidth, k.key.size());
        defaultWidth = std::max(defaultWidth, defaultText(k).size());
    }
    for (const KnownPreference& k : knownPreferences()) {
        QString line =
            k.key.leftJustified(keyWidth + 2) + typeName(k.type).leftJustified(8) + defaultText(k);
        QStringList notes;
        if (!k.choices.isEmpty()) {
            notes.append(QStringLiteral("one of ") + k.choices.join(QStringLiteral(", ")));
        }
        if (!k.note.isEmpty()) {
            notes.append(k.note);
        }
        if (!notes.isEmpty()) {
            line = line.leftJustified(keyWidth + 2 + 8 + defaultWidth + 2) +
                   notes.join(QStringLiteral("; "));
        }
        printOut(line);
    }
    return exitSuccess;
}

// Without --type: the type the app reads the key as. Absent (after saying why) when the key is
// unknown or not one to set by hand.
std::optional<ValueType> knownType(const QString& key) {
    const KnownPreference* known = knownPreference(key);
    if (known == nullptr) {
        const QStringList nearest = nearestKnownPreferences(key);
        QString message = QStringLiteral("the app does not read the key \"%1\"").arg(key);
        message +=
            nearest.isEmpty()
                ? QStringLiteral("; dorvelle prefs keys lists the keys it reads")
                : QStringLiteral("; did you mean %1?").arg(nearest.join(QStringLiteral(", ")));
        usageError(message + QStringLiteral("  Give --type to store it anyway."));
        return std::nullopt;
    }
    if (known->type == PreferenceType::data) {
        usageError(QStringLiteral("%1 cannot be set here: %2").arg(key, known->note));
        return std::nullopt;
    }
    return known->type;
}

int run(Invocation& call) {
    QStringList args = call.args;
    if (args.isEmpty()) {
        return usageError(QStringLiteral("missing subcommand"));
    }
    const QString sub = args.takeFirst();

    if (sub == QLatin1String("help") || sub == QLatin1String("--help")) {
        printOut(prefsUsage);
        return exitSuccess;
    }
    if (sub == QLatin1String("keys") ||
        (sub == QLatin1String("list") && args == QStringList{QStringLiteral("--known")})) {
        if (sub == QLatin1String("keys") && !args.isEmpty()) {
            return usageError(QStringLiteral("keys takes no arguments"));
        }
        return listKnown();
    }
    if (sub == QLatin1String("list")) {
        if (!args.isEmpty()) {
            return usageError(QStringLiteral("list takes no arguments but --known"));
        }
        FilePreferencesStore store(FilePreferencesStore::defaultPath());
        return list(store);
    }
    if (sub == QLatin1String("get")) {
        if (args.size() != 1) {
            return usageError(QStringLiteral("get takes one KEY"));
        }
        FilePreferencesStore store(FilePreferencesStore::defaultPath());
        warnIfDamaged(store);
        const auto value = store.value(args.first());
        if (!value) {
            printErr(QStringLiteral("dorvelle prefs: no value for %1").arg(args.first()));
            return exitFailure;
        }
        printOut(jsonValue(*value));
        return exitSuccess;
    }
    if (sub == QLatin1String("set")) {
        std::optional<ValueType> type;
        QStringList positional;
        for (qsizetype i = 0; i < args.size(); ++i) {
            if (args[i] == QLatin1String("--type")) {
                if (i + 1 >= args.size()) {
                    return usageError(QStringLiteral("--type needs string, int, double or bool"));
                }
                type = typeFromName(args[++i]);
                if (!type) {
                    return usageError(QStringLiteral("unknown type \"%1\"; use string, int, "
                                                     "double or bool")
                                          .arg(args[i]));
                }
            } else if (args[i].startsWith(QLatin1String("--type="))) {
                const QString name = args[i].mid(7);
                type = typeFromName(name);
                if (!type) {
                    return usageError(QStringLiteral("unknown type \"%1\"; use string, int, "
                                                     "double or bool")
                                          .arg(name));
                }
            } else {
                positional.append(args[i]);
            }
        }
        if (positional.size() != 2) {
            return usageError(QStringLiteral("set takes KEY and VALUE"));
        }
        const QString& key = positional[0];
        if (key.isEmpty()) {
            return usageError(QStringLiteral("the KEY is empty"));
        }
        const bool typeGiven = type.has_value();
        if (!typeGiven) {
            type = knownType(key);
            if (!type) {
                return exitUsage;
            }
        }
        const auto parsed = parseValue(positional[1], *type);
        if (const auto* problem = std::get_if<QString>(&parsed)) {
            return usageError(typeGiven ? *problem
                                        : QStringLiteral("%1 (%2 is stored as %3)")
                                              .arg(*problem, key, typeName(*type)));
        }
        // The app reads an unknown name as the default: refuse it rather than store it.
        const KnownPreference* known = knownPreference(key);
        if (!typeGiven && known != nullptr && !known->choices.isEmpty() &&
            !known->choices.contains(positional[1])) {
            return usageError(
                QStringLiteral("\"%1\" is not a value of %2; use one of %3")
                    .arg(positional[1], key, known->choices.join(QStringLiteral(", "))));
        }
        FilePreferencesStore store(FilePreferencesStore::defaultPath());
        store.set(key, std::get<PreferenceValue>(parsed));
        return reportWrite(store);
    }
    if (sub == QLatin1String("remove")) {
        if (args.size() != 1) {
            return usageError(QStringLiteral("remove takes one KEY"));
        }
        FilePreferencesStore store(FilePreferencesStore::defaultPath());
        store.remove(args.first());
        return reportWrite(store);
    }
    return usageError(QStringLiteral("unknown subcommand \"%1\"").arg(sub));
}

const RegisterCommand registration{{
    QStringLiteral("prefs"),
    QStringLiteral("list | keys | get KEY | set KEY VALUE [--type string|int|double|bool] | "
                   "remove KEY"),
    QStringLiteral("Show or change the stored settings (values as JSON); prefs help explains."),
    &run,
}};

} // namespace

} // namespace dorvelle::app
