#pragma once

#include "PreferencesStore.h"

#include <QMap>

namespace dorvelle {

// A throw-away store for tests and the demo profile.
class InMemoryPreferencesStore final : public PreferencesStore {
public:
    std::optional<PreferenceValue> value(const QString& key) const override {
        const auto it = _values.constFind(key);
        return it == _values.cend() ? std::nullopt : std::optional<PreferenceValue>{*it};
    }
    void set(const QString& key, const PreferenceValue& value) override {
        ++_writes;
        if (failWritesWith.isEmpty()) {
            _values.insert(key, value);
        }
    }
    void remove(const QString& key) override {
        ++_writes;
        if (failWritesWith.isEmpty()) {
            _values.remove(key);
        }
    }
    QStringList keys() const override { return _values.keys(); }
    QString lastError() const override { return _writes > 0 ? failWritesWith : QString(); }

    // When not empty, sets and removes change nothing and report this as their error, as a
    // store on a full disk would.
    QString failWritesWith;

    // How many sets and removes reached the store: lets tests check that nothing was written.
    int writeCount() const { return _writes; }

private:
    QMap<QString, PreferenceValue> _values;
    int _writes = 0;
};

} // namespace dorvelle
