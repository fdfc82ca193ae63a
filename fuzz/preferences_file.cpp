// The preferences file is written by every dorvelle process and by hand, so its bytes are
// untrusted. The store only reads from a path: each input is written to preferences.json in one
// scratch folder per process (under TMPDIR; a tmpfs such as /dev/shm keeps it fast).
#include "AlertConfig.h"
#include "AlertState.h"
#include "FilePreferencesStore.h"
#include "FuzzInput.h"
#include "InMemoryPreferencesStore.h"
#include "Preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

using namespace dorvelle;

namespace {

QString scratchFolder() {
    static const QString folder = QDir::tempPath() + QStringLiteral("/dorvelle-fuzz-preferences-") +
                                  QString::number(QCoreApplication::applicationPid());
    // Registered after the folder name exists, so it runs before that name is destroyed.
    static const bool created = [] {
        // The store warns on stderr about every damaged file it moves aside.
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        std::atexit([] { QDir(folder).removeRecursively(); });
        return QDir().mkpath(folder);
    }();
    fuzzCheck(created);
    return folder;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    fuzzCheck(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    fuzzCheck(file.write(bytes) == bytes.size());
}

// Equal, counting NaN as equal to NaN (it is stored and read back as such).
bool sameValue(const std::optional<PreferenceValue>& a, const std::optional<PreferenceValue>& b) {
    if (a && b && std::holds_alternative<double>(*a) && std::holds_alternative<double>(*b)) {
        const double x = std::get<double>(*a);
        const double y = std::get<double>(*b);
        return (std::isnan(x) && std::isnan(y)) || (x == y && std::signbit(x) == std::signbit(y));
    }
    return a == b;
}

// Every typed read of a member agrees with the value stored under it, whatever its shape.
void checkTypedReads(const PreferencesStore& store, const QString& key) {
    const std::optional<PreferenceValue> value = store.value(key);
    fuzzCheck(store.contains(key) == value.has_value());
    const auto* text = value ? std::get_if<QString>(&*value) : nullptr;
    const auto* whole = value ? std::get_if<qint64>(&*value) : nullptr;
    const auto* number = value ? std::get_if<double>(&*value) : nullptr;
    const auto* flag = value ? std::get_if<bool>(&*value) : nullptr;
    const auto* bytes = value ? std::get_if<QByteArray>(&*value) : nullptr;

    const auto string = store.string(key);
    fuzzCheck(string.has_value() == (text != nullptr) && (!text || *string == *text));
    const auto boolean = store.boolean(key);
    fuzzCheck(boolean.has_value() == (flag != nullptr) && (!flag || *boolean == *flag));
    const auto data = store.data(key);
    fuzzCheck(data.has_value() == (bytes != nullptr) && (!bytes || *data == *bytes));

    const auto real = store.real(key);
    fuzzCheck(real.has_value() == (whole != nullptr || number != nullptr));
    if (number) {
        fuzzCheck(sameValue(PreferenceValue{*real}, PreferenceValue{*number}));
    }
    const auto integer = store.integer(key);
    if (whole) {
        fuzzCheck(integer == *whole);
    } else if (integer) {
        // Only a whole double converts, and then exactly.
        fuzzCheck(number && static_cast<double>(*integer) == *number);
    }
}

// What the app reads at start. The alert settings come back normalised, and saving and loading
// them again changes nothing.
void checkAppReads(const PreferencesStore& store) {
    (void)ControllerSettings::load(store);
    (void)AlertState::load(store);
    const AlertConfig config = AlertConfig::load(store);
    fuzzCheck(config == config.normalized());
    InMemoryPreferencesStore saved;
    config.save(saved);
    fuzzCheck(AlertConfig::load(saved) == config);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = fuzzBytes(data, size);
    const QString path = scratchFolder() + QStringLiteral("/preferences.json");
    writeFile(path, bytes);

    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    const bool intact = error.error == QJsonParseError::NoError && document.isObject();
    const QJsonObject members = document.object();

    // A fresh store each time: the file's identity (inode, size, time) may repeat between inputs.
    const FilePreferencesStore store(path);
    fuzzCheck(store.readError().isEmpty() == intact);
    const QStringList keys = store.keys();
    for (const QString& key : keys) {
        fuzzCheck(members.contains(key) && store.contains(key));
    }
    for (auto it = members.constBegin(); it != members.constEnd(); ++it) {
        fuzzCheck(keys.contains(it.key()) == store.contains(it.key()));
        checkTypedReads(store, it.key());
    }
    checkAppReads(store);

    const QString marker = QStringLiteral("fuzz.marker");
    FilePreferencesStore writer(path);
    writer.set(marker, PreferenceValue{true});
    fuzzCheck(writer.lastError().isEmpty());
    const FilePreferencesStore reread(path);
    fuzzCheck(reread.readError().isEmpty());
    fuzzCheck(reread.boolean(marker) == true);

    if (!intact) {
        // A damaged file is kept aside byte for byte, and the new one starts empty.
        QDir folder(scratchFolder());
        const QStringList aside = folder.entryList({QStringLiteral("preferences.json.corrupt-*")});
        fuzzCheck(aside.size() == 1);
        QFile kept(folder.filePath(aside.first()));
        fuzzCheck(kept.open(QIODevice::ReadOnly) && kept.readAll() == bytes);
        kept.close();
        fuzzCheck(kept.remove());
        fuzzCheck(reread.keys() == QStringList{marker});
        return 0;
    }
    // Writing one setting keeps every other member as it was, hand-edited shapes included.
    for (auto it = members.constBegin(); it != members.constEnd(); ++it) {
        if (it.key() != marker) {
            fuzzCheck(sameValue(reread.value(it.key()), store.value(it.key())));
        }
    }
    return 0;
}
