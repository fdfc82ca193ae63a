#pragma once

#include "PreferencesStore.h"

#include <QJsonObject>
#include <QString>

#include <mutex>
#include <sys/types.h>

namespace dorvelle {

// The user's preferences as one JSON document, shared by every dorvelle process of the user.
//
// File format — a JSON object, one member per key:
//   text     → JSON string                  "display.unit": "mmol"
//   integer  → JSON number without fraction "range.lowMgdl": 65
//   boolean  → JSON true / false            "display.showDelta": true
//   double   → {"$double": number}          "menubar.fontSize": {"$double": 16}
//   data     → {"$data": "<base64>"}        "alerts.state": {"$data": "eyJ..."}
// Doubles are tagged because a JSON writer prints 16.0 as 16, which would read back as an
// integer. Doubles a JSON number cannot carry are written as the strings "nan", "inf", "-inf"
// and "-0" inside the tag.
// Members of any other shape (hand edits) read as missing and are kept as they are on rewrite.
//
// Every set and remove is written at once: under an exclusive flock on "<file>.lock" the file
// is read again, changed, written to a temporary file, synced and renamed over the old one, so
// writers in other processes never lose each other's keys and a reader never sees half a file.
// When the path is a symbolic link (a dotfile manager's), all of that happens next to the file
// the link leads to, and the link stays. Reads re-read the file whenever it changed on disk. The
// folder is created 0700, the file is 0600.
//
// Only a regular file of at most 16 MiB is read; anything else reads as empty. One that does
// not parse, is too large, or that we lack permission to read, is renamed to
// "<file>.corrupt-<UTC yyyyMMddTHHmmssZ>" before the first write replaces it. One whose read
// failed for a passing reason (no descriptors left, an I/O error) is left alone and writes fail
// until it can be read again. A folder, pipe or device at the path is never read (a pipe would
// block), moved or written over: writes fail until it is moved away.
class FilePreferencesStore final : public PreferencesStore {
public:
    explicit FilePreferencesStore(QString path);

    // $XDG_CONFIG_HOME/dorvelle/preferences.json (XDG_CONFIG_HOME defaults to ~/.config).
    static QString defaultPath();

    std::optional<PreferenceValue> value(const QString& key) const override;
    void set(const QString& key, const PreferenceValue& value) override;
    void remove(const QString& key) override;
    QStringList keys() const override;

    const QString& path() const { return _path; }

    // Why the most recent set or remove did not reach the disk; empty after one that did. A
    // failed write leaves the file and the values read from it as they were.
    QString lastError() const override;

    // The error met while reading the file the last time it changed: the file could not be
    // read or parsed (it reads as empty). Empty when the file is fine or missing.
    QString readError() const;
    // readError() followed by what it means for the settings, for a warning; empty when the
    // file is fine or missing.
    QString readWarning() const;

    // The largest file read; a larger one is treated as damaged.
    static constexpr qint64 maximumFileBytes = 16 * 1024 * 1024;

private:
    struct FileIdentity {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = -1;
        qint64 modifiedNanoseconds = 0;
        bool exists = false;
        bool operator==(const FileIdentity&) const = default;
    };
    struct Snapshot {
        QJsonObject object;
        bool damaged = false;
        QString error;
        FileIdentity identity;
        // The file exists and may be read but the read failed (no descriptors, I/O error):
        // nothing is known about its contents, so it is neither cached nor replaced.
        bool unreadable = false;
        // A folder, pipe, device or socket: never read, moved or replaced.
        bool notRegular = false;
    };

    static FileIdentity identityOf(const QString& path);
    static Snapshot readFile(const QString& path);

    // Callers hold _mutex.
    void refreshLocked() const;
    bool updateLocked(const QString& key, const std::optional<QJsonValue>& newValue);
    bool writeFileLocked(const QJsonObject& object, const QString& target, QString& error) const;

    QString _path;
    mutable std::mutex _mutex;
    mutable Snapshot _cache;
    mutable bool _loaded = false;
    QString _lastError;
};

} // namespace dorvelle
