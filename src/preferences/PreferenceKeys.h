#pragma once

#include "PreferencesStore.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace dorvelle {

// The type a value is stored with.
enum class PreferenceType { string, integer, real, boolean, data };

// "string", "int", "double", "bool" or "data": the names the command line uses.
QString typeName(PreferenceType type);
std::optional<PreferenceType> preferenceTypeFromName(QStringView name);
PreferenceType typeOf(const PreferenceValue& value);

// One key the program reads, with the type it reads it as. A value of another type is ignored in
// favour of the default, so whatever writes a key by hand must use this type.
struct KnownPreference {
    QString key;
    PreferenceType type = PreferenceType::string;
    // The value used while the key is missing; absent for records and the account name, which
    // have none.
    std::optional<PreferenceValue> defaultValue;
    // The names a text key accepts (an enumeration); empty for free text.
    QStringList choices;
    // What the value means, when the key does not say it.
    QString note;

    bool operator==(const KnownPreference&) const = default;
};

// Every key the program reads, sorted by key: the controller's and the application's settings,
// the alert settings, the account and the stored records.
const QList<KnownPreference>& knownPreferences();
const KnownPreference* knownPreference(QStringView key);
// The known keys a mistyped one most likely meant, nearest first (at most `count`); empty when
// none is close.
QStringList nearestKnownPreferences(QStringView key, qsizetype count = 3);

} // namespace dorvelle
