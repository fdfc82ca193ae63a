#include "FilePreferencesStore.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dorvelle {

namespace {

const QString doubleTag = QStringLiteral("$double");
const QString dataTag = QStringLiteral("$data");

template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

QJsonValue encode(const PreferenceValue& value) {
    return std::visit(
        Overloaded{
            [](const QString& s) { return QJsonValue(s); },
            [](qint64 i) { return QJsonValue(i); },
            [](bool b) { return QJsonValue(b); },
            [](double d) {
                QJsonValue number(d);
                if (d == 0 && std::signbit(d)) {
                    // Stored as a number, -0.0 would come back as the integer 0.
                    number = QStringLiteral("-0");
                } else if (std::isnan(d)) {
                    number = QStringLiteral("nan");
                } else if (std::isinf(d)) {
                    number = d > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
                }
                return QJsonValue(QJsonObject{{doubleTag, number}});
            },
            [](const QByteArray& bytes) {
                return QJsonValue(QJsonObject{{dataTag, QString::fromLatin1(bytes.toBase64())}});
            },
        },
        value);
}

std::optional<PreferenceValue> decode(const QJsonValue& json) {
    switch (json.type()) {
    case QJsonValue::String:
        return PreferenceValue{json.toString()};
    case QJsonValue::Bool:
        return PreferenceValue{json.toBool()};
    case QJsonValue::Double: {
        // The parser keeps a number written without fraction or exponent as an integer.
        const QVariant v = json.toVariant();
        if (v.typeId() == QMetaType::LongLong) {
            return PreferenceValue{v.toLongLong()};
        }
        return PreferenceValue{json.toDouble()};
    }
    case QJsonValue::Object: {
        const QJsonObject object = json.toObject();
        if (object.size() != 1) {
            return std::nullopt;
        }
        if (object.contains(doubleTag)) {
            const QJsonValue number = object.value(doubleTag);
            if (number.isDouble()) {
                return PreferenceValue{number.toDouble()};
            }
            const QString text = number.toString();
            if (text == QLatin1String("-0")) {
                return PreferenceValue{-0.0};
            }
            if (text == QLatin1String("nan")) {
                return PreferenceValue{std::numeric_limits<double>::quiet_NaN()};
            }
            if (text == QLatin1String("inf")) {
                return PreferenceValue{std::numeric_limits<double>::infinity()};
            }
            if (text == QLatin1String("-inf")) {
                return PreferenceValue{-std::numeric_limits<double>::infinity()};
            }
            return std::nullopt;
        }
        if (object.contains(dataTag) && object.value(dataTag).isString()) {
            const auto decoded =
                QByteArray::fromBase64Encoding(object.value(dataTag).toString().toLatin1(),
                                               QByteArray::AbortOnBase64DecodingErrors);
            if (decoded) {
                return PreferenceValue{*decoded};
            }
        }
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

QString errnoText(int error) {
    return qt_error_string(error);
}

// Holds an exclusive flock for as long as it lives.
class LockFile {
public:
    explicit LockFile(const QString& path) {
        _fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (_fd < 0) {
            _error = errnoText(errno);
            return;
        }
        while (::flock(_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                _error = errnoText(errno);
                ::close(_fd);
                _fd = -1;
                return;
            }
        }
    }
    ~LockFile() {
        if (_fd >= 0) {
            ::close(_fd); // also releases the lock
        }
    }
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    bool locked() const { return _fd >= 0; }
    const QString& error() const { return _error; }

private:
    int _fd = -1;
    QString _error;
};

bool writeAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

// A read that failed although the permissions allow it failed for a passing reason (no
// descriptors left, an I/O error). A file we may not read at all (left behind by another user)
// is handled like a damaged one.
bool readableInPrinciple(const QString& path) {
    return ::access(QFile::encodeName(path).constData(), R_OK) == 0;
}

// What a path that is not a regular file is, for the message that says so.
QString kindOfNode(mode_t mode) {
    if (S_ISDIR(mode)) {
        return QStringLiteral("a folder");
    }
    if (S_ISFIFO(mode)) {
        return QStringLiteral("a named pipe");
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return QStringLiteral("a device");
    }
    if (S_ISSOCK(mode)) {
        return QStringLiteral("a socket");
    }
    return QStringLiteral("something else");
}

// Where the file really is: a dotfile manager links preferences.json into its own folder, and a
// write must replace the file there, not the link. Follows up to 40 links, as the kernel does; a
// link to a file that does not exist yet gives that file.
std::optional<QString> resolveLinks(const QString& path) {
    QString current = path;
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(current);
        if (!info.isSymLink()) {
            return current;
        }
        current = info.symLinkTarget();
    }
    return std::nullopt;
}

} // namespace

FilePreferencesStore::FilePreferencesStore(QString path)
    : _path(std::move(path)) {}

QString FilePreferencesStore::defaultPath() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative or empty value is invalid and must be ignored.
    if (base.isEmpty() || QDir::isRelativePath(base)) {
        base = QDir::homePath() + QStringLiteral("/.config");
    }
    return base + QStringLiteral("/dorvelle/preferences.json");
}

FilePreferencesStore::FileIdentity FilePreferencesStore::identityOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        return {};
    }
    return {st.st_dev, st.st_ino, st.st_size,
            qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, true};
}

FilePreferencesStore::Snapshot FilePreferencesStore::readFile(const QString& path) {
    Snapshot snapshot;
    const QByteArray native = QFile::encodeName(path);
    const auto identityFrom = [](const struct stat& st) {
        return FileIdentity{st.st_dev, st.st_ino, st.st_size,
                            qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, true};
    };
    // A folder, a pipe or a device is never opened for reading: a pipe would block every
    // command, /dev/zero would never end.
    const auto notRegular = [&](const struct stat& st) {
        snapshot.identity = identityFrom(st);
        snapshot.damaged = true;
        snapshot.notRegular = true;
        snapshot.error =
            QStringLiteral("%1 is %2, not a regular file").arg(path, kindOfNode(st.st_mode));
        return snapshot;
    };
    const auto readFailed = [&](int error) {
        snapshot.damaged = true;
        snapshot.unreadable = readableInPrinciple(path);
        snapshot.error = QStringLiteral("Could not read %1: %2").arg(path, errnoText(error));
        return snapshot;
    };
    const auto tooLarge = [&] {
        snapshot.damaged = true;
        snapshot.error = QStringLiteral("%1 is damaged: larger than %2 MiB")
                             .arg(path)
                             .arg(maximumFileBytes / (1024 * 1024));
        return snapshot;
    };

    struct stat st {};
    if (::stat(native.constData(), &st) != 0) {
        // Missing (or a link to nothing yet): no settings stored.
        return snapshot;
    }
    if (!S_ISREG(st.st_mode)) {
        return notRegular(st);
    }
    // Non-blocking, in case the path is swapped for a pipe after the check.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        snapshot.identity = identityFrom(st);
        return readFailed(errno);
    }
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    // The identity of what is actually read, even if the file is replaced meanwhile.
    if (::fstat(fd, &st) != 0) {
        return readFailed(errno);
    }
    snapshot.identity = identityFrom(st);
    if (!S_ISREG(st.st_mode)) {
        return notRegular(st);
    }
    if (st.st_size > maximumFileBytes) {
        return tooLarge();
    }
    QByteArray bytes;
    bytes.resize(qsizetype(st.st_size) + 1);
    qsizetype filled = 0;
    // Read to the end, but never past the limit: the file may grow while it is read.
    while (true) {
        if (filled == bytes.size()) {
            if (bytes.size() > maximumFileBytes) {
                return tooLarge();
            }
            bytes.resize(std::min<qsizetype>(bytes.size() * 2, maximumFileBytes + 1));
        }
        const ssize_t n = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return readFailed(errno);
        }
        if (n == 0) {
            break;
        }
        filled += n;
    }
    bytes.truncate(filled);
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        snapshot.damaged = true;
        snapshot.error = parseError.error != QJsonParseError::NoError
                             ? QStringLiteral("%1 is damaged: %2 at byte %3")
                                   .arg(path, parseError.errorString())
                                   .arg(parseError.offset)
                             : QStringLiteral("%1 is damaged: not a JSON object").arg(path);
        return snapshot;
    }
    snapshot.object = document.object();
    return snapshot;
}

void FilePreferencesStore::refreshLocked() const {
    if (!_loaded || identityOf(_path) != _cache.identity) {
        _cache = readFile(_path);
        // A failed read is tried again next time, even if the file has not changed.
        _loaded = !_cache.unreadable;
    }
}

std::optional<PreferenceValue> FilePreferencesStore::value(const QString& key) const {
    const std::lock_guard guard(_mutex);
    refreshLocked();
    const auto it = _cache.object.constFind(key);
    if (it == _cache.object.constEnd()) {
        return std::nullopt;
    }
    return decode(*it);
}

QStringList FilePreferencesStore::keys() const {
    const std::lock_guard guard(_mutex);
    refreshLocked();
    QStringList result;
    for (auto it = _cache.object.constBegin(); it != _cache.object.constEnd(); ++it) {
        if (decode(it.value())) {
            result.append(it.key());
        }
    }
    return result;
}

void FilePreferencesStore::set(const QString& key, const PreferenceValue& value) {
    const std::lock_guard guard(_mutex);
    updateLocked(key, encode(value));
}

void FilePreferencesStore::remove(const QString& key) {
    const std::lock_guard guard(_mutex);
    updateLocked(key, std::nullopt);
}

QString FilePreferencesStore::lastError() const {
    const std::lock_guard guard(_mutex);
    return _lastError;
}

QString FilePreferencesStore::readError() const {
    const std::lock_guard guard(_mutex);
    refreshLocked();
    return _cache.error;
}

QString FilePreferencesStore::readWarning() const {
    const std::lock_guard guard(_mutex);
    refreshLocked();
    if (_cache.error.isEmpty()) {
        return {};
    }
    if (_cache.notRegular) {
        return _cache.error + QStringLiteral("; settings read as their defaults, and changes "
                                             "cannot be saved until it is moved away");
    }
    if (_cache.unreadable) {
        return _cache.error + QStringLiteral("; settings read as their defaults, and changes "
                                             "cannot be saved until it can be read again");
    }
    return _cache.error +
           QStringLiteral("; settings read as their defaults, and the file is kept aside on "
                          "the next change");
}

bool FilePreferencesStore::updateLocked(const QString& key,
                                        const std::optional<QJsonValue>& newValue) {
    const auto fail = [this](const QString& message) {
        _lastError = message;
        // Whatever is on disk now is the truth; the next read picks it up.
        _loaded = false;
        return false;
    };

    const QString folder = QFileInfo(_path).absolutePath();
    if (!QFileInfo::exists(folder)) {
        if (!QDir().mkpath(folder)) {
            return fail(QStringLiteral("Could not create the folder %1").arg(folder));
        }
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    }

    // Checked before anything is created next to it: no lock file beside a device.
    struct stat node {};
    if (::stat(QFile::encodeName(_path).constData(), &node) == 0 && !S_ISREG(node.st_mode)) {
        return fail(QStringLiteral("%1 is %2, not a regular file; move it away to save settings")
                        .arg(_path, kindOfNode(node.st_mode)));
    }
    // Written where a link leads, with the lock and the temporary file next to it.
    const std::optional<QString> target = resolveLinks(_path);
    if (!target) {
        return fail(QStringLiteral("Could not write %1: %2").arg(_path, errnoText(ELOOP)));
    }
    const LockFile lock(*target + QStringLiteral(".lock"));
    if (!lock.locked()) {
        return fail(QStringLiteral("Could not lock %1: %2").arg(*target, lock.error()));
    }

    // Another process may have written since this one last read.
    Snapshot current = readFile(_path);
    if (current.notRegular) {
        // Not ours to move: a folder may hold anything, a pipe or device belongs to someone.
        return fail(current.error + QStringLiteral("; move it away to save settings"));
    }
    if (current.unreadable) {
        // Often passing (out of descriptors, I/O error): replacing the file now would lose
        // every setting in it.
        return fail(current.error);
    }
    if (current.damaged) {
        // Keep the damaged file for the user (or a support request) instead of overwriting it.
        const QString stamp =
            QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
        QString aside = *target + QStringLiteral(".corrupt-") + stamp;
        for (int n = 2; QFileInfo::exists(aside); ++n) {
            aside = *target + QStringLiteral(".corrupt-") + stamp + QLatin1Char('-') +
                    QString::number(n);
        }
        if (::rename(QFile::encodeName(*target).constData(),
                     QFile::encodeName(aside).constData()) != 0) {
            return fail(QStringLiteral("Could not move the damaged %1 aside: %2")
                            .arg(*target, errnoText(errno)));
        }
        // Not silent: the settings in it are no longer in use.
        qWarning("dorvelle: %s; it was kept as %s and settings start from their defaults",
                 qUtf8Printable(current.error), qUtf8Printable(aside));
        current = Snapshot{};
    }

    QJsonObject object = current.object;
    bool changed = false;
    if (newValue) {
        changed = !object.contains(key) || object.value(key) != *newValue;
        object.insert(key, *newValue);
    } else {
        changed = object.contains(key);
        object.remove(key);
    }
    if (!changed && current.identity.exists) {
        _cache = current;
        _loaded = true;
        _lastError.clear();
        return true;
    }

    QString error;
    if (!writeFileLocked(object, *target, error)) {
        return fail(error);
    }
    _cache = Snapshot{object, false, {}, identityOf(_path)};
    _loaded = true;
    _lastError.clear();
    return true;
}

bool FilePreferencesStore::writeFileLocked(const QJsonObject& object, const QString& target,
                                           QString& error) const {
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);
    QByteArray temporary = QFile::encodeName(target + QStringLiteral(".tmp-XXXXXX"));
    // mkostemp creates the file 0600.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        error = QStringLiteral("Could not write %1: %2").arg(_path, errnoText(errno));
        return false;
    }
    const auto abandon = [&](int savedErrno) {
        ::unlink(temporary.constData());
        error = QStringLiteral("Could not write %1: %2").arg(_path, errnoText(savedErrno));
        return false;
    };
    if (!writeAll(fd, bytes) || ::fsync(fd) != 0) {
        const int saved = errno;
        ::close(fd);
        return abandon(saved);
    }
    if (::close(fd) != 0) {
        return abandon(errno);
    }
    if (::rename(temporary.constData(), QFile::encodeName(target).constData()) != 0) {
        return abandon(errno);
    }
    // Make the rename itself durable; failing here does not undo a complete write.
    const int dirFd = ::open(QFile::encodeName(QFileInfo(target).absolutePath()).constData(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

} // namespace dorvelle
