/*
 * Tests a JSON-file preferences store end to end: typed values surviving a reopen, hand-edited and
 * damaged files, file and folder permissions, other stores and processes writing the same file,
 * resource limits, symbolic links, non-regular files and the default XDG path. Each check writes
 * through one FilePreferencesStore and reads back through a new one, so results come from disk
 * rather than from memory. Raw-byte helpers read or plant files directly, and sameValue compares a
 * read result with the expected variant by alternative as well as by value. main can also run this
 * binary as a plain writer child, which the concurrency test starts twice at once.
 */
#include "FilePreferencesStore.h"
#include "Preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <limits>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace dorvelle;

namespace {

// A file that cannot be opened and an empty file both give an empty array, so callers that compare
// bytes cannot tell them apart.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed QVERIFY or QCOMPARE here returns from this helper only; the calling test carries on
// with a failure already recorded.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The 0777 mask keeps only the read, write and execute bits and drops the file type and special
// bits, so a folder with st_mode 040700 gives 0700.
mode_t permissionsOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}

bool sameValue(const std::optional<PreferenceValue>& a, const PreferenceValue& b) {
    if (!a || a->index() != b.index()) {
        return false;
    }
    // Doubles get their own comparison: two NaNs count as equal, and 0.0 against -0.0 fails on the
    // sign bit even though == holds.
    if (const auto* d = std::get_if<double>(&*a)) {
        const double e = std::get<double>(b);
        // NaN never equals itself; -0.0 must keep its sign.
        return (std::isnan(*d) && std::isnan(e)) ||
               (*d == e && std::signbit(*d) == std::signbit(e));
    }
    return *a == b;
}

// Child-process mode: set COUNT keys named PREFIX<n> in the store at PATH.
int runWriter(const QString& path, const QString& prefix, int count) {
    // Runs in a child process started by concurrentProcessesLoseNoKeys. Each key is written with
    // its own index as value so the parent can check every one, and the first non-empty lastError
    // ends the child with exit code 1, which the parent sees.
    FilePreferencesStore store(path);
    for (int i = 0; i < count; ++i) {
        store.set(prefix + QString::number(i), PreferenceValue{qint64(i)});
        if (!store.lastError().isEmpty()) {
            return 1;
        }
    }
    return 0;
}

} // namespace

// One temporary folder serves every test function; init clears the dorvelle subfolder before each
// function and each data row.
class FilePreferencesStoreTest : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    // The dorvelle folder does not exist at the start of a test, so the first set must create it,
    // or the test makes it by hand.
    QString path() const { return _dir.filePath(QStringLiteral("dorvelle/preferences.json")); }

private Q_SLOTS:
    // Removes the file, the lock, copies kept aside and any link or pipe left by the previous
    // test. Folder permissions changed in a test are restored before its checks, so this removal
    // can succeed.
    void init() { QDir(_dir.filePath(QStringLiteral("dorvelle"))).removeRecursively(); }

    // The rows cover each PreferenceValue alternative at its edges: text that looks like a number,
    // the qint64 extremes, whole and signed-zero doubles, the smallest subnormal, the largest
    // finite double, NaN and the infinities, and bytes with and without content.
    void valuesRoundTripWithTheirType_data() {
        QTest::addColumn<PreferenceValue>("value");
        QTest::newRow("text") << PreferenceValue{QStringLiteral("mmol")};
        QTest::newRow("empty text") << PreferenceValue{QString()};
        QTest::newRow("text with quotes and umlauts")
            << PreferenceValue{QStringLiteral("\"Jörg\"\n\u00B7 \u2026")};
        QTest::newRow("text that looks like a number") << PreferenceValue{QStringLiteral("65")};
        QTest::newRow("integer") << PreferenceValue{qint64(65)};
        QTest::newRow("negative integer") << PreferenceValue{qint64(-1)};
        // The largest qint64 is not exact as a double, where it rounds up to 2^63, so this row
        // fails if integers pass through a double on the way.
        QTest::newRow("largest integer") << PreferenceValue{std::numeric_limits<qint64>::max()};
        QTest::newRow("smallest integer") << PreferenceValue{std::numeric_limits<qint64>::min()};
        // handEditedFile shows that a plain JSON 16 reads back as an integer, so this whole double
        // must be written in a form that stays double.
        QTest::newRow("whole double stays double") << PreferenceValue{16.0};
        QTest::newRow("fractional double") << PreferenceValue{16.5};
        QTest::newRow("negative zero") << PreferenceValue{-0.0};
        QTest::newRow("tiny double") << PreferenceValue{5e-324};
        QTest::newRow("huge double") << PreferenceValue{1.7976931348623157e308};
        // Plain JSON numbers cannot hold NaN or infinities, so these rows pass only if the store
        // writes them in some other form.
        QTest::newRow("nan") << PreferenceValue{std::numeric_limits<double>::quiet_NaN()};
        QTest::newRow("infinity") << PreferenceValue{std::numeric_limits<double>::infinity()};
        QTest::newRow("minus infinity")
            << PreferenceValue{-std::numeric_limits<double>::infinity()};
        QTest::newRow("true") << PreferenceValue{true};
        QTest::newRow("false") << PreferenceValue{false};
        // This JSON text is a byte value, not a nested record; it must come back as bytes.
        QTest::newRow("json record") << PreferenceValue{QByteArrayLiteral("{\"a\":[1,2.5]}")};
        QTest::newRow("binary data") << PreferenceValue{QByteArray("\0\xff\x80z", 4)};
        QTest::newRow("empty data") << PreferenceValue{QByteArray()};
    }

    // The writer sits in its own scope and is destroyed before the reader opens the file. On
    // failure, the message prints the file as it stands on disk.
    void valuesRoundTripWithTheirType() {
        QFETCH(PreferenceValue, value);
        const QString key = QStringLiteral("some.key");
        {
            FilePreferencesStore writer(path());
            writer.set(key, value);
            QCOMPARE(writer.lastError(), QString());
            QVERIFY(sameValue(writer.value(key), value));
        }
        const FilePreferencesStore reader(path());
        QVERIFY2(sameValue(reader.value(key), value), readBytes(path()).constData());
        // The file must hold exactly the one key written, nothing extra.
        QCOMPARE(reader.keys(), QStringList{key});
    }

    // Every controller setting written through its typed key comes back after a restart.
    void settingsSurviveARestart() {
        // Fields are written one by one through the typed keys and then loaded as a whole, so each
        // key's write and ControllerSettings::load must agree on the same key name.
        ControllerSettings changed;
        changed.unit = GlucoseUnit::mmol;
        changed.lowThresholdMgdl = 65;
        changed.highThresholdMgdl = 250;
        changed.pollIntervalSeconds = 120;
        changed.menuBarColorMode = MenuBarColorMode::mono;
        changed.dropdownAccent = DropdownAccent::pink;
        changed.menuBarFontSize = 16.0;
        changed.showDelta = false;
        changed.showTrendArrow = false;
        changed.showMiniGraph = true;
        changed.graphHours = 24;
        {
            FilePreferencesStore store(path());
            // With no file yet, loading gives the default settings.
            QCOMPARE(ControllerSettings::load(store), ControllerSettings());
            Preferences::unit.write(store, changed.unit);
            Preferences::lowThresholdMgdl.write(store, changed.lowThresholdMgdl);
            Preferences::highThresholdMgdl.write(store, changed.highThresholdMgdl);
            Preferences::pollIntervalSeconds.write(store, changed.pollIntervalSeconds);
            Preferences::menuBarColorMode.write(store, changed.menuBarColorMode);
            Preferences::dropdownAccent.write(store, changed.dropdownAccent);
            Preferences::menuBarFontSize.write(store, changed.menuBarFontSize);
            Preferences::showDelta.write(store, changed.showDelta);
            Preferences::showTrendArrow.write(store, changed.showTrendArrow);
            Preferences::showMiniGraph.write(store, changed.showMiniGraph);
            Preferences::graphHours.write(store, changed.graphHours);
            QCOMPARE(store.lastError(), QString());
        }
        const FilePreferencesStore reopened(path());
        QVERIFY(ControllerSettings::load(reopened) == changed);
        // The font size is still a double on disk, not the integer 16.
        QVERIFY(sameValue(reopened.value(QStringLiteral("menubar.fontSize")), 16.0));
    }

    // Removing a key that was never set is not an error.
    void removeDeletesTheKey() {
        FilePreferencesStore store(path());
        store.set(QStringLiteral("a"), PreferenceValue{true});
        store.set(QStringLiteral("b"), PreferenceValue{qint64(2)});
        store.remove(QStringLiteral("a"));
        store.remove(QStringLiteral("never.set"));
        QCOMPARE(store.lastError(), QString());
        // A fresh store reads only what is on disk, so a remove that stayed in memory would still
        // list a.
        QCOMPARE(FilePreferencesStore(path()).keys(), QStringList{QStringLiteral("b")});
    }

    // A file edited by hand: plain numbers keep their integer/double nature, shapes the store
    // never writes read as missing and survive the next rewrite untouched.
    void handEditedFile() {
        // writeBytes does not create folders, so the folder is made first.
        QDir().mkpath(QFileInfo(path()).absolutePath());
        writeBytes(path(), R"({
            "plain.integer": 16,
            "plain.double": 16.5,
            "exponent": 1e2,
            "list": [1, 2],
            "nothing": null,
            "bad.tag": {"$double": "sixteen"},
            "bad.base64": {"$data": "@@@"},
            "two.tags": {"$double": 1, "$data": ""}
        })");
        FilePreferencesStore store(path());
        QVERIFY(sameValue(store.value(QStringLiteral("plain.integer")), qint64(16)));
        QVERIFY(sameValue(store.value(QStringLiteral("plain.double")), 16.5));
        // The exponent form 1e2 can be read through real() as 100.0.
        QCOMPARE(store.real(QStringLiteral("exponent")), 100.0);
        for (const char* missing : {"list", "nothing", "bad.tag", "bad.base64", "two.tags"}) {
            QVERIFY2(!store.value(QString::fromLatin1(missing)), missing);
        }
        // Only the three usable numbers count as keys; the five unusable entries are not listed.
        QCOMPARE(store.keys().size(), 3);

        // This set rewrites the file. The entries the store cannot use must still be there,
        // unchanged, next to the new key.
        store.set(QStringLiteral("new"), PreferenceValue{true});
        const QJsonObject onDisk = QJsonDocument::fromJson(readBytes(path())).object();
        QCOMPARE(onDisk.value(QStringLiteral("list")).toArray().size(), 2);
        QVERIFY(onDisk.value(QStringLiteral("nothing")).isNull());
        QCOMPARE(onDisk.value(QStringLiteral("new")), QJsonValue(true));
    }

    // Each row must count as damaged: text that is not JSON, a cut-off object, an array instead of
    // an object at the top, zero bytes, and bytes that are not text.
    void damagedFileIsKeptAside_data() {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("not json") << QByteArrayLiteral("this is not json");
        QTest::newRow("truncated") << QByteArrayLiteral("{\"display.unit\": \"mm");
        QTest::newRow("array at the top") << QByteArrayLiteral("[1, 2, 3]");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("binary garbage") << QByteArray("\x00\x01\xfe{", 4);
    }

    // Reading a damaged file gives no keys and a readError but leaves the file alone. The first
    // set keeps the old bytes aside under a time-stamped name, writes a new file holding only the
    // new key, and clears readError.
    void damagedFileIsKeptAside() {
        QFETCH(QByteArray, contents);
        const QString folder = QFileInfo(path()).absolutePath();
        QDir().mkpath(folder);
        writeBytes(path(), contents);

        FilePreferencesStore store(path());
        QVERIFY(store.keys().isEmpty());
        QVERIFY(!store.value(QStringLiteral("display.unit")));
        QVERIFY(!store.readError().isEmpty());
        // Reading alone must not touch the damaged file.
        QCOMPARE(readBytes(path()), contents);

        // ignoreMessage must come before the call that logs. The test also fails if the warning is
        // never logged, so this checks that the move is announced.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("kept as .*\\.corrupt-")));
        store.set(QStringLiteral("display.unit"), PreferenceValue{QStringLiteral("mmol")});
        QCOMPARE(store.lastError(), QString());
        const QStringList aside =
            QDir(folder).entryList({QStringLiteral("preferences.json.corrupt-*")}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        // The suffix is eight digits, a T, six digits and a Z, with nothing after it.
        QVERIFY(aside.first().contains(
            QRegularExpression(QStringLiteral("^preferences\\.json\\.corrupt-\\d{8}T\\d{6}Z$"))));
        // The copy kept aside holds the damaged bytes exactly.
        QCOMPARE(readBytes(QDir(folder).filePath(aside.first())), contents);
        QCOMPARE(FilePreferencesStore(path()).keys(), QStringList{QStringLiteral("display.unit")});
        QCOMPARE(store.readError(), QString());
    }

    // The lock file stays beside the file after a write and is expected. Any other entry, such as
    // a temporary file, would make the list longer and fail the test.
    void createsPrivateFolderAndFile() {
        FilePreferencesStore store(path());
        store.set(QStringLiteral("k"), PreferenceValue{true});
        QCOMPARE(permissionsOf(QFileInfo(path()).absolutePath()), mode_t(0700));
        QCOMPARE(permissionsOf(path()), mode_t(0600));
        // No temporary files are left behind.
        QCOMPARE(QDir(QFileInfo(path()).absolutePath()).entryList(QDir::Files),
                 (QStringList{QStringLiteral("preferences.json"),
                              QStringLiteral("preferences.json.lock")}));
    }

    // Each value() must see what the other store wrote, so neither store may answer from a copy
    // held since it opened.
    void seesWritesOfOtherStores() {
        FilePreferencesStore app(path());
        FilePreferencesStore tool(path());
        app.set(QStringLiteral("poll.intervalSeconds"), PreferenceValue{qint64(30)});
        QVERIFY(sameValue(tool.value(QStringLiteral("poll.intervalSeconds")), qint64(30)));

        tool.set(QStringLiteral("poll.intervalSeconds"), PreferenceValue{qint64(60)});
        QVERIFY(sameValue(app.value(QStringLiteral("poll.intervalSeconds")), qint64(60)));

        // The app writes from a stale view; the tool's key must survive.
        tool.set(QStringLiteral("graph.hours"), PreferenceValue{qint64(6)});
        app.set(QStringLiteral("display.showDelta"), PreferenceValue{false});
        const FilePreferencesStore fresh(path());
        QVERIFY(sameValue(fresh.value(QStringLiteral("graph.hours")), qint64(6)));
        QVERIFY(sameValue(fresh.value(QStringLiteral("display.showDelta")), false));

        tool.remove(QStringLiteral("graph.hours"));
        // A removal by one store is seen by the other on its next read.
        QVERIFY(!app.value(QStringLiteral("graph.hours")));
    }

    // Two processes each write 150 keys to the same file at the same time. All 300 keys must be
    // there at the end, so no write may drop a key the other process had just added.
    void concurrentProcessesLoseNoKeys() {
        const int count = 150;
        QProcess first;
        QProcess second;
        // The test binary runs itself with --writer, which main handles before any test starts.
        const QString self = QCoreApplication::applicationFilePath();
        first.start(self, {QStringLiteral("--writer"), path(), QStringLiteral("first."),
                           QString::number(count)});
        second.start(self, {QStringLiteral("--writer"), path(), QStringLiteral("second."),
                            QString::number(count)});
        // The exit code is 0 only if every set in the child left lastError empty.
        QVERIFY(first.waitForFinished(60000));
        QVERIFY(second.waitForFinished(60000));
        QCOMPARE(first.exitCode(), 0);
        QCOMPARE(second.exitCode(), 0);

        const FilePreferencesStore store(path());
        QCOMPARE(store.keys().size(), 2 * count);
        for (int i = 0; i < count; ++i) {
            QVERIFY(
                sameValue(store.value(QStringLiteral("first.") + QString::number(i)), qint64(i)));
            QVERIFY(
                sameValue(store.value(QStringLiteral("second.") + QString::number(i)), qint64(i)));
        }
    }

    // dorvelle/file is a regular file, so no folder can be made below it; the set must report an
    // error and the value must not be readable afterwards.
    void folderThatCannotBeCreatedGivesAnError() {
        QDir().mkpath(_dir.filePath(QStringLiteral("dorvelle")));
        const QString blocker = _dir.filePath(QStringLiteral("dorvelle/file"));
        writeBytes(blocker, "x");
        FilePreferencesStore store(blocker + QStringLiteral("/sub/preferences.json"));
        store.set(QStringLiteral("k"), PreferenceValue{true});
        QVERIFY(!store.lastError().isEmpty());
        QVERIFY(!store.value(QStringLiteral("k")));
    }

    void readOnlyFolderGivesAnError() {
        // Root ignores permission bits, so the write would succeed and the test would prove
        // nothing.
        if (::geteuid() == 0) {
            QSKIP("root writes into read-only folders");
        }
        FilePreferencesStore store(path());
        store.set(QStringLiteral("a"), PreferenceValue{qint64(1)});
        const QString folder = QFileInfo(path()).absolutePath();
        const QByteArray before = readBytes(path());
        // Mode 0500 lets the folder be read and entered but not written to.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0500) == 0);
        store.set(QStringLiteral("b"), PreferenceValue{qint64(2)});
        // The error is saved and the mode put back before any check, because a failing check
        // returns at once and would leave a folder that init cannot clear.
        const QString error = store.lastError();
        ::chmod(QFile::encodeName(folder).constData(), 0700);
        QVERIFY(!error.isEmpty());
        QCOMPARE(readBytes(path()), before);
        QVERIFY(!store.value(QStringLiteral("b")));
    }

    // A write cut short (disk full; here a file-size limit) leaves the previous file intact and
    // is reported, and the next successful write clears the error.
    void failedWriteKeepsThePreviousFile() {
        FilePreferencesStore store(path());
        store.set(QStringLiteral("a"), PreferenceValue{qint64(1)});
        const QByteArray before = readBytes(path());

        // RLIMIT_FSIZE caps how large this process may make a file; only the soft limit changes,
        // so the saved one can be put back.
        struct rlimit saved {};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
        // Writing past the limit raises SIGXFSZ, which ends the process by default; ignoring it
        // makes the write fail with an error instead.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        small.rlim_cur = 256;
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
        // 4096 bytes of data cannot fit under a 256-byte limit in any encoding, so the write has
        // to fail part way.
        store.set(QStringLiteral("big"), PreferenceValue{QByteArray(4096, 'x')});
        const QString error = store.lastError();
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);

        QVERIFY(!error.isEmpty());
        // The old file is unchanged, the failed value is not readable, the old one is, and no
        // temporary file is left behind.
        QCOMPARE(readBytes(path()), before);
        QVERIFY(!store.value(QStringLiteral("big")));
        QVERIFY(sameValue(store.value(QStringLiteral("a")), qint64(1)));
        QCOMPARE(QDir(QFileInfo(path()).absolutePath())
                     .entryList({QStringLiteral("*.tmp-*")}, QDir::Files),
                 QStringList());

        // The next write within the normal limit succeeds and clears the error.
        store.set(QStringLiteral("b"), PreferenceValue{qint64(2)});
        QCOMPARE(store.lastError(), QString());
    }

    // A good file that cannot be opened for a moment (here: no descriptors left, as in a process
    // that ran out of them) is neither moved aside nor replaced, and reads work again afterwards.
    void fileThatCannotBeOpenedIsLeftAlone() {
        FilePreferencesStore store(path());
        store.set(QStringLiteral("range.lowMgdl"), PreferenceValue{qint64(65)});
        const QByteArray before = readBytes(path());
        const FilePreferencesStore reader(path());

        // The lowest free descriptor: every one below it is in use.
        const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        // open returns the lowest free descriptor, so every descriptor below it is in use. With
        // the soft limit set to that number, no new open can succeed: if lowestFree is 7, a limit
        // of 7 allows descriptors 0 to 6, all taken, and a limit of 8 allows exactly descriptor 7.
        QVERIFY(lowestFree >= 0);
        ::close(lowestFree);
        struct rlimit saved {};
        QVERIFY(::getrlimit(RLIMIT_NOFILE, &saved) == 0);
        // Only the soft limit changes; the hard limit stays as saved, so the limit can be raised
        // again afterwards.
        const auto limitTo = [&](rlim_t descriptors) {
            struct rlimit limit = saved;
            limit.rlim_cur = descriptors;
            return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
        };
        // No descriptor at all for the reader; exactly one (the lock) for the writer.
        QVERIFY(limitTo(rlim_t(lowestFree)));
        // The result is kept and checked only after the limit is restored, because a failing check
        // returns early.
        const auto readWhileStarved = reader.value(QStringLiteral("range.lowMgdl"));
        QVERIFY(limitTo(rlim_t(lowestFree) + 1));
        store.set(QStringLiteral("graph.hours"), PreferenceValue{qint64(6)});
        const QString writeError = store.lastError();
        ::setrlimit(RLIMIT_NOFILE, &saved);

        // A file that could not be opened reads as missing, but it is neither kept aside nor
        // rewritten: its bytes are the same and there is no corrupt copy.
        QVERIFY(!readWhileStarved);
        QVERIFY(!writeError.isEmpty());
        QCOMPARE(readBytes(path()), before);
        QCOMPARE(QDir(QFileInfo(path()).absolutePath())
                     .entryList({QStringLiteral("preferences.json.corrupt-*")}, QDir::Files),
                 QStringList());
        // Once descriptors are free again, both stores read the old value, so the failed open
        // leaves no lasting state behind.
        QVERIFY(sameValue(reader.value(QStringLiteral("range.lowMgdl")), qint64(65)));
        QVERIFY(sameValue(store.value(QStringLiteral("range.lowMgdl")), qint64(65)));
    }

    // A file we may not read (left behind by another user) is kept aside like a damaged one, so
    // settings can be saved again.
    void fileWithoutReadPermissionIsKeptAside() {
        if (::geteuid() == 0) {
            QSKIP("root reads every file");
        }
        FilePreferencesStore store(path());
        store.set(QStringLiteral("range.lowMgdl"), PreferenceValue{qint64(65)});
        // Mode 0 takes away every permission, so this user can no longer read the file.
        QVERIFY(::chmod(QFile::encodeName(path()).constData(), 0) == 0);
        const FilePreferencesStore reader(path());
        QVERIFY(!reader.value(QStringLiteral("range.lowMgdl")));

        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("kept as .*\\.corrupt-")));
        // The unreadable file is kept aside, so the first key is lost and the new file holds only
        // graph.hours.
        store.set(QStringLiteral("graph.hours"), PreferenceValue{qint64(6)});
        QCOMPARE(store.lastError(), QString());
        QCOMPARE(FilePreferencesStore(path()).keys(), QStringList{QStringLiteral("graph.hours")});
        QCOMPARE(QDir(QFileInfo(path()).absolutePath())
                     .entryList({QStringLiteral("preferences.json.corrupt-*")}, QDir::Files)
                     .size(),
                 1);
    }

    // A dotfile manager links preferences.json into its own folder: writes go to the file the
    // link leads to, with the lock and the temporary file next to it, and the link stays.
    void writesThroughASymbolicLink_data() {
        // The link kinds: absolute, relative to the link's folder, a chain through a second link,
        // a link to a file that does not exist yet, and a link to a damaged file.
        QTest::addColumn<QString>("how");
        QTest::newRow("absolute link") << QStringLiteral("absolute");
        QTest::newRow("relative link") << QStringLiteral("relative");
        QTest::newRow("link to a link") << QStringLiteral("chain");
        QTest::newRow("link to a file not made yet") << QStringLiteral("dangling");
        QTest::newRow("link to a damaged file") << QStringLiteral("damaged");
    }
    void writesThroughASymbolicLink() {
        QFETCH(QString, how);
        // The dotfiles folder sits outside dorvelle, which init does not clear, so it is cleared
        // here.
        const QString dotfiles = _dir.filePath(QStringLiteral("dotfiles"));
        QDir(dotfiles).removeRecursively();
        QVERIFY(QDir().mkpath(dotfiles + QStringLiteral("/nested")));
        QVERIFY(QDir().mkpath(QFileInfo(path()).absolutePath()));
        const QString target = dotfiles + QStringLiteral("/nested/dorvelle.json");
        // The damaged row plants broken JSON, the dangling row plants no file, and every other row
        // plants a file holding one key.
        if (how == QLatin1String("damaged")) {
            writeBytes(target, "{ broken");
        } else if (how != QLatin1String("dangling")) {
            writeBytes(target, R"({"range.lowMgdl": 65})");
        }
        QByteArray linkTarget = QFile::encodeName(target);
        // A relative link is resolved from the folder that holds it, dorvelle/, so
        // ../dotfiles/nested/dorvelle.json reaches the target.
        if (how == QLatin1String("relative")) {
            linkTarget = "../dotfiles/nested/dorvelle.json";
        } else if (how == QLatin1String("chain")) {
            const QString middle = dotfiles + QStringLiteral("/current.json");
            // The middle link's relative target is resolved from dotfiles/, where it lives.
            QVERIFY(::symlink("nested/dorvelle.json", QFile::encodeName(middle).constData()) == 0);
            linkTarget = QFile::encodeName(middle);
        }
        QVERIFY(::symlink(linkTarget.constData(), QFile::encodeName(path()).constData()) == 0);

        FilePreferencesStore store(path());
        if (how == QLatin1String("damaged")) {
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("kept as .*\\.corrupt-")));
        }
        store.set(QStringLiteral("graph.hours"), PreferenceValue{qint64(6)});
        QCOMPARE(store.lastError(), QString());

        // Writing a new file under the link's own name would have turned it into a regular file;
        // it must still be a link.
        QVERIFY(QFileInfo(path()).isSymLink());
        const QJsonObject written = QJsonDocument::fromJson(readBytes(target)).object();
        QCOMPARE(written.value(QStringLiteral("graph.hours")), QJsonValue(6));
        // Only the absolute, relative and chain rows started with range.lowMgdl; the dangling row
        // had no file, and the damaged one was kept aside.
        const bool hadValue = how != QLatin1String("dangling") && how != QLatin1String("damaged");
        QCOMPARE(written.contains(QStringLiteral("range.lowMgdl")), hadValue);
        QCOMPARE(FilePreferencesStore(path()).integer(QStringLiteral("graph.hours")), 6);
        // Nothing but the link next to it; the lock, and a damaged file kept aside, are by the
        // file itself.
        QCOMPARE(QDir(QFileInfo(path()).absolutePath())
                     .entryList(QDir::Files | QDir::System | QDir::Hidden),
                 QStringList{QStringLiteral("preferences.json")});
        QStringList besideTarget =
            QDir(dotfiles + QStringLiteral("/nested")).entryList(QDir::Files);
        // The time stamp is cut from the name of the copy kept aside so that it can be matched
        // exactly.
        besideTarget.replaceInStrings(QRegularExpression(QStringLiteral("corrupt-.*")),
                                      QStringLiteral("corrupt-"));
        QStringList expected{QStringLiteral("dorvelle.json"), QStringLiteral("dorvelle.json.lock")};
        // entryList sorts by name, so the kept copy, dorvelle.json.corrupt-, lands between
        // dorvelle.json and dorvelle.json.lock.
        if (how == QLatin1String("damaged")) {
            expected.insert(1, QStringLiteral("dorvelle.json.corrupt-"));
        }
        QCOMPARE(besideTarget, expected);
    }

    // Only a regular file is read. A folder, a pipe or a device at the path reads as empty with
    // a warning that says changes cannot be saved, and nothing is moved or written over it. A
    // pipe must not block (nobody writes to it) and /dev/zero must not be read without end.
    void somethingOtherThanAFileIsLeftAlone_data() {
        // kind is the word that must appear in readError for each row.
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder") << QStringLiteral("folder") << QStringLiteral("a folder");
        QTest::newRow("named pipe") << QStringLiteral("fifo") << QStringLiteral("a named pipe");
        QTest::newRow("link to /dev/zero") << QStringLiteral("zero") << QStringLiteral("a device");
        QTest::newRow("link to a folder")
            << QStringLiteral("linkedFolder") << QStringLiteral("a folder");
    }
    // The folder gets a child so that it is not empty; the last row links to a folder outside
    // dorvelle.
    void somethingOtherThanAFileIsLeftAlone() {
        QFETCH(QString, what);
        QFETCH(QString, kind);
        const QString folder = QFileInfo(path()).absolutePath();
        QVERIFY(QDir().mkpath(folder));
        const QByteArray native = QFile::encodeName(path());
        if (what == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path() + QStringLiteral("/inside")));
        } else if (what == QLatin1String("fifo")) {
            QVERIFY(::mkfifo(native.constData(), 0600) == 0);
        } else if (what == QLatin1String("zero")) {
            QVERIFY(::symlink("/dev/zero", native.constData()) == 0);
        } else {
            QVERIFY(QDir().mkpath(_dir.filePath(QStringLiteral("elsewhere"))));
            QVERIFY(
                ::symlink(QFile::encodeName(_dir.filePath(QStringLiteral("elsewhere"))).constData(),
                          native.constData()) == 0);
        }
        // lstat looks at the entry at the path itself, not at what a link leads to, so matching
        // inode and mode afterwards show that nothing moved or replaced it.
        struct stat before {};
        QVERIFY(::lstat(native.constData(), &before) == 0);

        FilePreferencesStore store(path());
        QVERIFY(store.keys().isEmpty());
        QVERIFY(!store.value(QStringLiteral("display.unit")));
        // The whole message is checked: the path, " is ", the kind, then ", not a regular file".
        QCOMPARE(store.readError(),
                 path() + QStringLiteral(" is ") + kind + QStringLiteral(", not a regular file"));
        QVERIFY2(store.readWarning().contains(QLatin1String("cannot be saved until it is moved")),
                 qPrintable(store.readWarning()));

        // The write is refused with advice to move the entry away.
        store.set(QStringLiteral("display.unit"), PreferenceValue{QStringLiteral("mmol")});
        QVERIFY(store.lastError().contains(QLatin1String("move it away")));
        struct stat after {};
        QVERIFY(::lstat(native.constData(), &after) == 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
        // Not even a lock file is made beside it.
        QCOMPARE(QDir(folder).entryList({QStringLiteral("preferences.json.*")},
                                        QDir::Files | QDir::System | QDir::Hidden),
                 QStringList());
    }

    // A file larger than anything the app writes is damaged: not read into memory, and kept
    // aside on the next change. Sparse, so the test costs no disk.
    void oversizedFileIsDamaged() {
        // The file is made one byte longer than maximumFileBytes by resizing, with nothing written
        // to it.
        QVERIFY(QDir().mkpath(QFileInfo(path()).absolutePath()));
        QFile big(path());
        QVERIFY(big.open(QIODevice::WriteOnly));
        QVERIFY(big.resize(FilePreferencesStore::maximumFileBytes + 1));
        big.close();

        // The file is too large to be read, so the store starts empty with a read error and a
        // warning.
        FilePreferencesStore store(path());
        QVERIFY(store.keys().isEmpty());
        QVERIFY(store.readError().contains(QLatin1String("larger than 16 MiB")));
        QVERIFY(store.readWarning().contains(QLatin1String("kept aside on the next change")));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("kept as .*\\.corrupt-")));
        store.set(QStringLiteral("graph.hours"), PreferenceValue{qint64(6)});
        QCOMPARE(store.lastError(), QString());
        QCOMPARE(FilePreferencesStore(path()).keys(), QStringList{QStringLiteral("graph.hours")});
    }

    // An absolute XDG_CONFIG_HOME is used as it is; an empty or relative value falls back to
    // .config in the home folder.
    void defaultPathFollowsXdg_data() {
        QTest::addColumn<QByteArray>("configHome");
        QTest::addColumn<QString>("expected");
        const QString home = QDir::homePath();
        QTest::newRow("set") << QByteArrayLiteral("/tmp/cfg")
                             << QStringLiteral("/tmp/cfg/dorvelle/preferences.json");
        QTest::newRow("empty") << QByteArray()
                               << home + QStringLiteral("/.config/dorvelle/preferences.json");
        QTest::newRow("relative is ignored")
            << QByteArrayLiteral("cfg")
            << home + QStringLiteral("/.config/dorvelle/preferences.json");
    }

    void defaultPathFollowsXdg() {
        QFETCH(QByteArray, configHome);
        QFETCH(QString, expected);
        // The variable is restored before QCOMPARE, because a failing check returns at once and
        // would leave the test value for the next rows.
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", configHome);
        const QString actual = FilePreferencesStore::defaultPath();
        qputenv("XDG_CONFIG_HOME", saved);
        QCOMPARE(actual, expected);
    }
};

// Writer mode needs exactly five arguments (program, --writer, path, prefix, count) and runs
// before any QCoreApplication or test exists; a count that is not a number converts to 0, so no
// key is written.
int main(int argc, char** argv) {
    if (argc == 5 && qstrcmp(argv[1], "--writer") == 0) {
        return runWriter(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                         QString::fromLocal8Bit(argv[4]).toInt());
    }
    // Any other command line runs the test class as usual; this main takes the place of QTEST_MAIN
    // so writer mode can come first.
    QCoreApplication app(argc, argv);
    FilePreferencesStoreTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "FilePreferencesStoreTest.moc"
