#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace dorvelle {

// One stored preference. The alternatives keep the type a value was written with, so that
// reading a key as another type can fall back to its default instead of guessing.
using PreferenceValue = std::variant<QString, qint64, double, bool, QByteArray>;

// The per-user key–value store that settings and small records live in.
class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;

    virtual std::optional<PreferenceValue> value(const QString& key) const = 0;
    virtual void set(const QString& key, const PreferenceValue& value) = 0;
    virtual void remove(const QString& key) = 0;
    virtual QStringList keys() const = 0;

    // Why the most recent set or remove did not persist; empty when it did. A store that
    // cannot fail keeps the default. Callers that must not lose a change check it after
    // writing (a full disk or a read-only folder is not an exception).
    virtual QString lastError() const { return {}; }

    // Typed reads. Each gives nothing when the key is missing or holds a value that does not
    // convert: an integer read accepts a whole double but not 16.5, "65" or a boolean; a double
    // read accepts an integer; text, booleans and data must be stored as exactly that.
    bool contains(const QString& key) const { return value(key).has_value(); }
    std::optional<QString> string(const QString& key) const;
    std::optional<qint64> integer(const QString& key) const;
    std::optional<double> real(const QString& key) const;
    std::optional<bool> boolean(const QString& key) const;
    std::optional<QByteArray> data(const QString& key) const;
};

} // namespace dorvelle
