/*
 * Builds the catalogue of every preference key the program reads, with each key's type, default,
 * allowed choices and note, and answers lookups against it. makeKnownPreferences assembles the
 * list from the typed keys in Preferences.h and from keys spelled out here, fills in the
 * enumeration choices, and sorts the entries by key. knownPreferences builds that list once and
 * keeps it, so pointers returned by knownPreference stay valid. nearestKnownPreferences ranks
 * catalogue keys by case-insensitive edit distance to suggest what a mistyped key meant. typeName
 * and preferenceTypeFromName map types to and from their command-line names.
 */
#include "PreferenceKeys.h"

#include "Preferences.h"

#include <algorithm>
#include <utility>

namespace dorvelle {

namespace {

// Collects the stored name of each case in array order; Enum needs a rawValue overload.
template <typename Enum, std::size_t N>
QStringList namesOf(const std::array<Enum, N>& all) {
    QStringList names;
    for (const Enum e : all) {
        names.append(rawValue(e));
    }
    return names;
}

// Derives the entry from the typed key, so its type and default match what PreferenceKey::read
// uses. Enumeration keys become string entries whose default is the case's raw name, and their
// choices are filled in later.
template <typename T>
KnownPreference known(const PreferenceKey<T>& key, QString note = {}) {
    KnownPreference k{QString(key.name), {}, {}, {}, std::move(note)};
    if constexpr (std::is_same_v<T, bool>) {
        k.type = PreferenceType::boolean;
        k.defaultValue = PreferenceValue{key.defaultValue};
    } else if constexpr (std::is_same_v<T, qint64>) {
        k.type = PreferenceType::integer;
        k.defaultValue = PreferenceValue{key.defaultValue};
    } else if constexpr (std::is_same_v<T, double>) {
        k.type = PreferenceType::real;
        k.defaultValue = PreferenceValue{key.defaultValue};
    } else {
        k.type = PreferenceType::string;
        k.defaultValue = PreferenceValue{PreferenceEnumNames<T>::toRawValue(key.defaultValue)};
    }
    return k;
}

KnownPreference boolean(const QString& key, bool defaultValue, QString note = {}) {
    return {key, PreferenceType::boolean, PreferenceValue{defaultValue}, {}, std::move(note)};
}

KnownPreference integer(const QString& key, qint64 defaultValue, QString note = {}) {
    return {key, PreferenceType::integer, PreferenceValue{defaultValue}, {}, std::move(note)};
}

// Records have the data type and no default, because they are absent until the app first writes
// them.
KnownPreference record(const QString& key, QString note) {
    return {key, PreferenceType::data, std::nullopt, {}, std::move(note)};
}

QList<KnownPreference> makeKnownPreferences() {
    namespace P = Preferences;
    QList<KnownPreference> all{
        known(P::unit),
        known(P::lowThresholdMgdl, QStringLiteral("mg/dL")),
        known(P::highThresholdMgdl, QStringLiteral("mg/dL")),
        known(P::pollIntervalSeconds,
              QStringLiteral("seconds; each wait is held between 5 seconds and 7 days")),
        known(P::menuBarColorMode),
        known(P::dropdownAccent),
        known(P::menuBarFontSize, QStringLiteral("points")),
        known(P::showDelta),
        known(P::showTrendArrow),
        known(P::showMiniGraph),
        known(P::graphHours),
        known(P::focusTipShown),
        known(P::sidebarIconsUseAccent),
        record(QString(P::alertState.name), QStringLiteral("the alert memory, written by the app")),
        record(QString(P::latestReading.name),
               QStringLiteral("the last reading, written by the app")),
        {QString(P::accountName),
         PreferenceType::string,
         std::nullopt,
         {},
         QStringLiteral("set by sign-in")},
        {QString(P::region), PreferenceType::string, PreferenceValue{QStringLiteral("us")},
         QStringList{QStringLiteral("us"), QStringLiteral("ous"), QStringLiteral("jp")},
         QStringLiteral("set by sign-in")},

        // Read by the settings window and the update check.
        {QStringLiteral("settings.windowFrame"),
         PreferenceType::string,
         std::nullopt,
         {},
         QStringLiteral("the settings window's place, written by the app")},
        boolean(QStringLiteral("updates.automaticallyCheck"), false),
        {QStringLiteral("updates.lastCheckAt"),
         PreferenceType::real,
         PreferenceValue{0.0},
         {},
         QStringLiteral("seconds since 2001-01-01 UTC, written by the app")},

        // The alert settings.
        boolean(QStringLiteral("alerts.enabled"), false),
        integer(QStringLiteral("alerts.reAlertMinutes"), 30, QStringLiteral("at least 1")),
        {QStringLiteral("alerts.interruptionLevel"),
         PreferenceType::string,
         PreferenceValue{QStringLiteral("timeSensitive")},
         QStringList{QStringLiteral("active"), QStringLiteral("timeSensitive"),
                     QStringLiteral("critical")},
         {}},
        boolean(QStringLiteral("alerts.soundEnabled"), true),
        integer(QStringLiteral("alerts.signalLostMinutes"), 30, QStringLiteral("0 off, 20 to 720")),
        integer(QStringLiteral("alerts.rateAlertMgdlPerMin"), 0,
                QStringLiteral("mg/dL per minute; 0 off, 1 to 20")),
        integer(QStringLiteral("alerts.predictiveLow.minutes"), 0,
                QStringLiteral("0 off, 10 to 60")),
        boolean(QStringLiteral("alerts.quietHours.on"), false),
        integer(QStringLiteral("alerts.quietHours.startMinute"), 1320,
                QStringLiteral("minute of the day, 0 to 1439")),
        integer(QStringLiteral("alerts.quietHours.endMinute"), 420,
                QStringLiteral("minute of the day, 0 to 1439")),
    };
    // Per zone: whether it alerts, its level, and whether it alerts during quiet hours.
    struct Zone {
        const char* name;
        bool on;
        qint64 mgdl;
    };
    // Each zone adds three keys. For example, "urgentLow" gives alerts.zone.urgentLow.on = true,
    // alerts.zone.urgentLow.mgdl = 55, and alerts.quietHours.override.urgentLow = true with the
    // note "always on". "low" gives false, 70, and false with no note.
    for (const Zone zone : {Zone{"urgentLow", true, 55}, Zone{"low", false, 70},
                            Zone{"high", false, 180}, Zone{"urgentHigh", true, 240}}) {
        const QString name = QString::fromLatin1(zone.name);
        const bool urgent = name.startsWith(QLatin1String("urgent"));
        all.append(boolean(QStringLiteral("alerts.zone.%1.on").arg(name), zone.on));
        all.append(integer(QStringLiteral("alerts.zone.%1.mgdl").arg(name), zone.mgdl,
                           QStringLiteral("mg/dL")));
        all.append(boolean(QStringLiteral("alerts.quietHours.override.%1").arg(name), urgent,
                           urgent ? QStringLiteral("always on") : QString()));
    }
    // Enumeration keys get their accepted names here. The colour mode and accent use the full case
    // arrays, so a case added to an array shows up in the catalogue.
    for (KnownPreference& k : all) {
        if (k.choices.isEmpty() && k.key == QLatin1String(P::unit.name)) {
            k.choices = QStringList{rawValue(GlucoseUnit::mgdl), rawValue(GlucoseUnit::mmol)};
        } else if (k.key == QLatin1String(P::menuBarColorMode.name)) {
            k.choices = namesOf(allMenuBarColorModes);
        } else if (k.key == QLatin1String(P::dropdownAccent.name)) {
            k.choices = namesOf(allDropdownAccents);
        }
    }
    // QString's operator< compares UTF-16 code units, so the order is case-sensitive.
    std::sort(all.begin(), all.end(),
              [](const KnownPreference& a, const KnownPreference& b) { return a.key < b.key; });
    return all;
}

// Edits (insert, delete, replace) to turn one into the other.
qsizetype editDistance(QStringView a, QStringView b) {
    // Levenshtein distance kept in a single row: after pass i, row[j] is the distance from the
    // first i characters of a to the first j of b. For example, "lowmgdl" to "range.lowmgdl" is 6,
    // which is six insertions.
    QList<qsizetype> row(b.size() + 1);
    for (qsizetype j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (qsizetype i = 1; i <= a.size(); ++i) {
        qsizetype diagonal = row[0];
        row[0] = i;
        for (qsizetype j = 1; j <= b.size(); ++j) {
            // The old row[j] is saved before being overwritten, because it becomes the diagonal
            // for column j + 1.
            const qsizetype above = row[j];
            row[j] =
                std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

} // namespace

QString typeName(PreferenceType type) {
    switch (type) {
    case PreferenceType::string:
        return QStringLiteral("string");
    case PreferenceType::integer:
        return QStringLiteral("int");
    case PreferenceType::real:
        return QStringLiteral("double");
    case PreferenceType::boolean:
        return QStringLiteral("bool");
    case PreferenceType::data:
        return QStringLiteral("data");
    }
    // Reached only for a value outside the enumeration's named cases.
    return QStringLiteral("string");
}

// Matches the command-line names exactly and case-sensitively, so "Int" or "" gives nullopt.
std::optional<PreferenceType> preferenceTypeFromName(QStringView name) {
    for (const PreferenceType type :
         {PreferenceType::string, PreferenceType::integer, PreferenceType::real,
          PreferenceType::boolean, PreferenceType::data}) {
        if (typeName(type) == name) {
            return type;
        }
    }
    return std::nullopt;
}

PreferenceType typeOf(const PreferenceValue& value) {
    // The four scalar alternatives map to their own types, and any other alternative maps to data.
    return std::visit(
        [](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, QString>) {
                return PreferenceType::string;
            } else if constexpr (std::is_same_v<T, qint64>) {
                return PreferenceType::integer;
            } else if constexpr (std::is_same_v<T, double>) {
                return PreferenceType::real;
            } else if constexpr (std::is_same_v<T, bool>) {
                return PreferenceType::boolean;
            } else {
                return PreferenceType::data;
            }
        },
        value);
}

const QList<KnownPreference>& knownPreferences() {
    // The list is built on the first call; function-local static initialisation is thread-safe in
    // C++, and the entries are never moved afterwards.
    static const QList<KnownPreference> all = makeKnownPreferences();
    return all;
}

// Linear scan with an exact, case-sensitive comparison; an unknown key gives nullptr.
const KnownPreference* knownPreference(QStringView key) {
    for (const KnownPreference& k : knownPreferences()) {
        if (k.key == key) {
            return &k;
        }
    }
    return nullptr;
}

QStringList nearestKnownPreferences(QStringView key, qsizetype count) {
    const QString typed = key.toString().toLower();
    // A typo changes a few letters; a forgotten prefix ("lowMgdl") leaves a whole part intact.
    const qsizetype allowed = std::max<qsizetype>(2, typed.size() / 4);
    QList<std::pair<qsizetype, QString>> close;
    for (const KnownPreference& k : knownPreferences()) {
        const QString candidate = k.key.toLower();
        qsizetype distance = editDistance(typed, candidate);
        // A typed text of at least four characters that appears whole inside a key counts as
        // exactly at the limit. "lowmgdl" is 6 edits from "range.lowmgdl" but is a substring of
        // it, so it is kept at distance 2.
        if (distance > allowed && typed.size() >= 4 && candidate.contains(typed)) {
            distance = allowed;
        }
        if (distance <= allowed) {
            close.append({distance, k.key});
        }
    }
    // The stable sort keeps equal distances in the catalogue's key order.
    std::stable_sort(close.begin(), close.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Only the nearest: a key that differs in case alone leaves no doubt.
    QStringList names;
    for (qsizetype i = 0; i < close.size() && i < count; ++i) {
        // Only entries within one edit of the best match are returned, up to count. For example,
        // distances 0, 1 and 2 return the first two.
        if (close[i].first > close.constFirst().first + 1) {
            break;
        }
        names.append(close[i].second);
    }
    return names;
}

} // namespace dorvelle
