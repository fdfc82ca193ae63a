// Runs the built dorvelle executable against a private preferences file.
#include "FilePreferencesStore.h"
#include "PreferenceKeys.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace dorvelle;

namespace {

// run() returns this default-built value when the process times out or crashes, so exitCode stays
// -1 and out and err stay empty; any test comparing the exit code then fails instead of reading
// stale output.
struct Result {
    int exitCode = -1;
    QString out;
    QString err;
};

} // namespace

// Each test runs the built executable in a child process and checks what it prints, its exit code
// and the preferences file it leaves under _config, which lasts for the whole test object and is
// shared by all slots.
class PrefsCommandTest : public QObject {
    Q_OBJECT

    QTemporaryDir _config;
    // The tests open their own FilePreferencesStore on this same path, so they read exactly what
    // the command wrote under XDG_CONFIG_HOME.
    QString prefsPath() const {
        return _config.filePath(QStringLiteral("dorvelle/preferences.json"));
    }

    // An empty configHome means _config; writeFailureIsReported passes another path. The rest of
    // the system environment is kept so the child still finds its libraries and PATH.
    Result run(const QStringList& args, const QString& configHome = {}) const {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"),
                   configHome.isEmpty() ? _config.path() : configHome);
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(DORVELLE_BIN_DIR "/dorvelle"), args);
        // waitForFinished also returns false when the program never started, so a missing binary
        // shows up as exitCode -1.
        if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit) {
            return {};
        }
        // Both streams are read only after exit, so all output is buffered until then and decoded
        // as UTF-8.
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    // A missing file and an unreadable one both give an empty array, so a command that creates the
    // file where none was still counts as a change.
    QByteArray fileBytes() const {
        QFile f(prefsPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private Q_SLOTS:
    // Runs before every test function and every data row, removing the file, any kept-aside copies
    // and a folder standing in the file's place, so no row sees another's leftovers.
    void init() { QDir(_config.filePath(QStringLiteral("dorvelle"))).removeRecursively(); }

    // Help goes to standard output with exit 0; an unknown word goes to standard error with exit
    // 2.
    void usage() {
        const Result help = run({QStringLiteral("--help")});
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.contains(QLatin1String("prefs list | keys | get KEY")));
        // With no arguments dorvelle runs in the tray; a word it does not know gets the usage.
        const Result unknown = run({QStringLiteral("no-such-command")});
        QCOMPARE(unknown.exitCode, 2);
        QVERIFY(unknown.err.contains(QLatin1String("Usage: dorvelle")));
    }

    // Each value is set through the command, read back through it as JSON, and seen with its
    // type by the app's own store.
    void setAndGet_data() {
        QTest::addColumn<QStringList>("setArgs");
        QTest::addColumn<QString>("printed");
        QTest::addColumn<PreferenceValue>("stored");

        // Builds the argument list from narrow literals decoded as UTF-8, so the ellipsis in the
        // quoted-text row arrives as one character.
        const auto s = [](std::initializer_list<const char*> words) {
            QStringList list;
            for (const char* w : words) {
                list.append(QString::fromUtf8(w));
            }
            return list;
        };
        // Without --type, the type the app reads the key as.
        QTest::newRow("known name") << s({"display.unit", "mmol"}) << QStringLiteral("\"mmol\"")
                                    << PreferenceValue{QStringLiteral("mmol")};
        // The key is read as text, so digits stay a JSON string instead of becoming a number.
        QTest::newRow("text that looks like a number")
            << s({"dexcom.account", "12345"}) << QStringLiteral("\"12345\"")
            << PreferenceValue{QStringLiteral("12345")};
        QTest::newRow("known int")
            << s({"range.lowMgdl", "65"}) << QStringLiteral("65") << PreferenceValue{qint64(65)};
        // A known double prints with a fraction part even when whole: 18 prints as 18.0.
        QTest::newRow("known double")
            << s({"menubar.fontSize", "18"}) << QStringLiteral("18.0") << PreferenceValue{18.0};
        // A known bool accepts "yes" as well as true and false.
        QTest::newRow("known bool")
            << s({"alerts.zone.low.on", "yes"}) << QStringLiteral("true") << PreferenceValue{true};
        // With --type, any key as given.
        QTest::newRow("unknown key, text with quotes")
            << s({"k", "say \"hi\" \u2026", "--type", "string"})
            << QStringLiteral("\"say \\\"hi\\\" \u2026\"")
            << PreferenceValue{QStringLiteral("say \"hi\" \u2026")};
        QTest::newRow("int") << s({"range.lowMgdl", "65", "--type", "int"}) << QStringLiteral("65")
                             << PreferenceValue{qint64(65)};
        // With --type first, the key is the third word and "-3" is taken as the value, not as an
        // option.
        QTest::newRow("negative int, type first")
            << s({"--type", "int", "range.highMgdl", "-3"}) << QStringLiteral("-3")
            << PreferenceValue{qint64(-3)};
        QTest::newRow("whole double") << s({"menubar.fontSize", "16", "--type", "double"})
                                      << QStringLiteral("16.0") << PreferenceValue{16.0};
        // The --type=NAME form is accepted as well as two separate words.
        QTest::newRow("fractional double") << s({"menubar.fontSize", "12.5", "--type=double"})
                                           << QStringLiteral("12.5") << PreferenceValue{12.5};
        QTest::newRow("bool") << s({"display.showDelta", "false", "--type", "bool"})
                              << QStringLiteral("false") << PreferenceValue{false};
        // Bool parsing ignores case here: "YES" is stored as true.
        QTest::newRow("bool yes") << s({"menubar.showMiniGraph", "YES", "--type", "bool"})
                                  << QStringLiteral("true") << PreferenceValue{true};
    }

    // Three views must agree: the set is silent, get prints the JSON form plus a newline, and the
    // app's store holds the expected type.
    void setAndGet() {
        QFETCH(QStringList, setArgs);
        QFETCH(QString, printed);
        QFETCH(PreferenceValue, stored);

        const Result set =
            run(QStringList{QStringLiteral("prefs"), QStringLiteral("set")} + setArgs);
        // Checked before the exit code so a failing row shows the app's complaint.
        QCOMPARE(set.err, QString());
        QCOMPARE(set.exitCode, 0);

        // The key is the first word unless --type leads. For {"--type", "int", "range.highMgdl",
        // "-3"} it is the word at index 2, range.highMgdl.
        const QString key = setArgs.first() == QLatin1String("--type") ? setArgs[2] : setArgs[0];
        const Result get = run({QStringLiteral("prefs"), QStringLiteral("get"), key});
        QCOMPARE(get.exitCode, 0);
        QCOMPARE(get.out, printed + QLatin1Char('\n'));
        // A fresh store is opened after the child exited, and the expected value carries its type,
        // so 65 and 65.0 are told apart.
        QCOMPARE(FilePreferencesStore(prefsPath()).value(key), stored);
    }

    // What is stored decides nothing: a value of the wrong type (which the app ignores) is
    // replaced by one of the type it reads.
    void setUsesTheTypeTheAppReads() {
        // Opened before the commands run; the checks below rely on this same object seeing values
        // the child processes wrote later.
        FilePreferencesStore store(prefsPath());
        // Text under an int key, and below an int under a double key: types the app would not
        // read.
        store.set(QStringLiteral("range.lowMgdl"), PreferenceValue{QStringLiteral("65")});
        store.set(QStringLiteral("poll.intervalSeconds"), PreferenceValue{qint64(30)});
        store.set(QStringLiteral("menubar.fontSize"), PreferenceValue{qint64(16)});
        QCOMPARE(run({QStringLiteral("prefs"), QStringLiteral("set"),
                      QStringLiteral("range.lowMgdl"), QStringLiteral("65")})
                     .exitCode,
                 0);
        // Without --type, the command writes the type the key is read as, not the type already on
        // disk.
        QCOMPARE(store.value(QStringLiteral("range.lowMgdl")), PreferenceValue{qint64(65)});
        QCOMPARE(run({QStringLiteral("prefs"), QStringLiteral("set"),
                      QStringLiteral("poll.intervalSeconds"), QStringLiteral("60")})
                     .exitCode,
                 0);
        QCOMPARE(run({QStringLiteral("prefs"), QStringLiteral("set"),
                      QStringLiteral("menubar.fontSize"), QStringLiteral("18")})
                     .exitCode,
                 0);
        QCOMPARE(store.value(QStringLiteral("poll.intervalSeconds")), PreferenceValue{qint64(60)});
        // The stored int 16 is replaced by the double 18.0, not by an int.
        QCOMPARE(store.value(QStringLiteral("menubar.fontSize")), PreferenceValue{18.0});
        // An explicit type still wins.
        QCOMPARE(run({QStringLiteral("prefs"), QStringLiteral("set"),
                      QStringLiteral("poll.intervalSeconds"), QStringLiteral("soon"),
                      QStringLiteral("--type"), QStringLiteral("string")})
                     .exitCode,
                 0);
        // With --type string the text is stored even though the key is read as an int.
        QCOMPARE(store.value(QStringLiteral("poll.intervalSeconds")),
                 PreferenceValue{QStringLiteral("soon")});
    }

    void listAndRemove() {
        // With no file at all, list prints an empty JSON object.
        QCOMPARE(run({QStringLiteral("prefs"), QStringLiteral("list")}).out,
                 QStringLiteral("{}\n"));
        FilePreferencesStore store(prefsPath());
        // Set out of order; the listing must come back sorted by key, indented by four spaces,
        // with the double as 16.0 and the bytes as an object with one "$data" member.
        store.set(QStringLiteral("b.double"), PreferenceValue{16.0});
        store.set(QStringLiteral("a.text"), PreferenceValue{QStringLiteral("x")});
        store.set(QStringLiteral("c.data"), PreferenceValue{QByteArrayLiteral("{}")});

        const Result list = run({QStringLiteral("prefs"), QStringLiteral("list")});
        QCOMPARE(list.exitCode, 0);
        QCOMPARE(list.out, QStringLiteral("{\n"
                                          "    \"a.text\": \"x\",\n"
                                          "    \"b.double\": 16.0,\n"
                                          "    \"c.data\": {\"$data\": \"e30=\"}\n"
                                          "}\n"));

        QCOMPARE(run({QStringLiteral("prefs"), QStringLiteral("remove"), QStringLiteral("a.text")})
                     .exitCode,
                 0);
        // The removal is in the file itself, seen through the store opened before it.
        QVERIFY(!store.contains(QStringLiteral("a.text")));
        const Result missing =
            run({QStringLiteral("prefs"), QStringLiteral("get"), QStringLiteral("a.text")});
        // A missing value is exit 1, a result rather than a usage error (exit 2).
        QCOMPARE(missing.exitCode, 1);
        QVERIFY(missing.err.contains(QLatin1String("no value for a.text")));
    }

    // A key the app does not read is refused with the names it most likely meant.
    void unknownKeyNamesTheNearestKnownOnes_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("suggested");
        // Cases: one letter short, a difference only in letter case, a key without its leading
        // part, and no close key at all, where the message points to the keys command instead.
        QTest::newRow("letter missing")
            << QStringLiteral("range.lowMgd") << QStringLiteral("did you mean range.lowMgdl?");
        QTest::newRow("wrong case") << QStringLiteral("alerts.zone.urgentlow.on")
                                    << QStringLiteral("did you mean alerts.zone.urgentLow.on?");
        QTest::newRow("prefix left out") << QStringLiteral("intervalSeconds")
                                         << QStringLiteral("did you mean poll.intervalSeconds?");
        QTest::newRow("nothing close")
            << QStringLiteral("colour") << QStringLiteral("dorvelle prefs keys lists the keys");
    }
    // The refusal comes before any write, so no preferences file may exist afterwards.
    void unknownKeyNamesTheNearestKnownOnes() {
        QFETCH(QString, key);
        QFETCH(QString, suggested);
        const Result refused =
            run({QStringLiteral("prefs"), QStringLiteral("set"), key, QStringLiteral("1")});
        QCOMPARE(refused.exitCode, 2);
        // The message carries the app's whole error text when the suggestion is missing.
        QVERIFY2(refused.err.contains(suggested), qPrintable(refused.err));
        QVERIFY(!QFileInfo::exists(prefsPath()));
    }

    // Every key the app reads, with its type and default; the same from list --known.
    void knownKeysWithTheirDefaults() {
        const Result keys = run({QStringLiteral("prefs"), QStringLiteral("keys")});
        QCOMPARE(keys.exitCode, 0);
        // list --known must print exactly the same text as keys.
        QCOMPARE(
            run({QStringLiteral("prefs"), QStringLiteral("list"), QStringLiteral("--known")}).out,
            keys.out);
        // One line per known key; SkipEmptyParts drops the empty piece after the final newline.
        const QStringList lines = keys.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), knownPreferences().size());
        // Finds a key's line by its first space-separated word and collapses runs of spaces, so
        // column padding does not matter. An unknown key gives an empty string, which fails the
        // comparison.
        const auto line = [&](const QString& key) {
            for (const QString& l : lines) {
                if (l.section(QLatin1Char(' '), 0, 0) == key) {
                    return l.simplified();
                }
            }
            return QString();
        };
        QCOMPARE(line(QStringLiteral("range.lowMgdl")),
                 QStringLiteral("range.lowMgdl int 70 mg/dL"));
        QCOMPARE(line(QStringLiteral("menubar.fontSize")),
                 QStringLiteral("menubar.fontSize double 16.0 points"));
        // A string default is printed quoted, followed by the values allowed.
        QCOMPARE(line(QStringLiteral("display.unit")),
                 QStringLiteral("display.unit string \"mgdl\" one of mgdl, mmol"));
        QCOMPARE(line(QStringLiteral("alerts.zone.urgentHigh.on")),
                 QStringLiteral("alerts.zone.urgentHigh.on bool true"));
        QVERIFY(line(QStringLiteral("poll.intervalSeconds"))
                    .contains(QLatin1String("held between 5 seconds and 7 days")));
        // A data-type key shows "-" where the others show a default.
        QVERIFY(
            line(QStringLiteral("alerts.state")).startsWith(QLatin1String("alerts.state data -")));
    }

    void badInputChangesNothing_data() {
        QTest::addColumn<QStringList>("args");
        // Registers each row directly, decoding each word as UTF-8.
        const auto row = [](const char* name, std::initializer_list<const char*> words) {
            QStringList list;
            for (const char* w : words) {
                list.append(QString::fromUtf8(w));
            }
            QTest::newRow(name) << list;
        };
        row("unknown command", {"frobnicate"});
        row("prefs alone", {"prefs"});
        row("unknown subcommand", {"prefs", "delete", "display.unit"});
        row("set without value", {"prefs", "set", "display.unit"});
        row("set with extra word", {"prefs", "set", "display.unit", "mmol", "extra"});
        row("unknown type", {"prefs", "set", "range.lowMgdl", "65", "--type", "float"});
        // --type as the last word leaves no type name.
        row("type without name", {"prefs", "set", "range.lowMgdl", "65", "--type"});
        row("int that does not parse", {"prefs", "set", "range.lowMgdl", "6x5", "--type", "int"});
        row("fraction for int", {"prefs", "set", "range.lowMgdl", "65.5", "--type", "int"});
        // One more than the largest qint64, so it must be refused, not wrapped or clamped.
        row("int too large",
            {"prefs", "set", "range.lowMgdl", "9223372036854775808", "--type", "int"});
        row("double that does not parse",
            {"prefs", "set", "menubar.fontSize", "16,5", "--type", "double"});
        // "nan" is refused even though it names a double value.
        row("nan", {"prefs", "set", "menubar.fontSize", "nan", "--type", "double"});
        row("bool that does not parse",
            {"prefs", "set", "display.showDelta", "maybe", "--type", "bool"});
        row("text for a known int", {"prefs", "set", "range.highMgdl", "high"});
        row("fraction for a known int", {"prefs", "set", "range.highMgdl", "180.5"});
        row("text for a known bool", {"prefs", "set", "display.showDelta", "maybe"});
        // Allowed names are matched exactly: "MMOL" is not "mmol".
        row("name the app does not know", {"prefs", "set", "display.unit", "MMOL"});
        // A data-type key cannot be set from the command line.
        row("record", {"prefs", "set", "alerts.state", "{}"});
        // An unknown key is accepted only with --type, as the "k" row of setAndGet shows.
        row("unknown key without type", {"prefs", "set", "range.lowMgd", "65"});
        row("empty key", {"prefs", "set", "", "x"});
        row("get without key", {"prefs", "get"});
        row("remove two keys", {"prefs", "remove", "a", "b"});
        row("list with argument", {"prefs", "list", "all"});
    }

    // The file is seeded so there is something to lose; its raw bytes must match afterwards, while
    // nothing goes to standard output and something goes to standard error, with exit 2.
    void badInputChangesNothing() {
        QFETCH(QStringList, args);
        FilePreferencesStore store(prefsPath());
        store.set(QStringLiteral("range.highMgdl"), PreferenceValue{qint64(180)});
        store.set(QStringLiteral("alerts.state"), PreferenceValue{QByteArrayLiteral("{}")});
        const QByteArray before = fileBytes();

        const Result result = run(args);
        QCOMPARE(result.exitCode, 2);
        QVERIFY(!result.err.isEmpty());
        QCOMPARE(result.out, QString());
        QCOMPARE(fileBytes(), before);
    }

    // XDG_CONFIG_HOME points at a regular file, so the dorvelle folder cannot be created under it;
    // the failure is exit 1, not a usage error.
    void writeFailureIsReported() {
        QTemporaryDir dir;
        // dir is deleted when the function returns, blocker with it.
        QFile blocker(dir.filePath(QStringLiteral("config")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const Result result = run({QStringLiteral("prefs"), QStringLiteral("set"),
                                   QStringLiteral("display.unit"), QStringLiteral("mmol")},
                                  blocker.fileName());
        QCOMPARE(result.exitCode, 1);
        QVERIFY(result.err.contains(QLatin1String("Could not")));
    }

    void damagedFileIsReportedAndKept() {
        QDir().mkpath(QFileInfo(prefsPath()).absolutePath());
        QFile file(prefsPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Invalid JSON in the preferences file.
        file.write("{ broken");
        file.close();

        const Result list = run({QStringLiteral("prefs"), QStringLiteral("list")});
        // Reading still succeeds with exit 0: values come back empty and a warning goes to
        // standard error.
        QCOMPARE(list.exitCode, 0);
        QCOMPARE(list.out, QStringLiteral("{}\n"));
        QVERIFY(list.err.contains(QLatin1String("damaged")));

        // A later change is saved, and the damaged file is kept aside as exactly one
        // preferences.json.corrupt-* copy rather than overwritten.
        QCOMPARE(run({QStringLiteral("prefs"), QStringLiteral("set"),
                      QStringLiteral("display.unit"), QStringLiteral("mmol")})
                     .exitCode,
                 0);
        QCOMPARE(QDir(QFileInfo(prefsPath()).absolutePath())
                     .entryList({QStringLiteral("preferences.json.corrupt-*")})
                     .size(),
                 1);
    }

    // A folder where the file should be: the warning says that changes cannot be saved (not
    // that it will be kept aside), and a change fails without touching it.
    void folderInsteadOfTheFile() {
        // Makes the file's path a folder with something inside, so it is not empty.
        QVERIFY(QDir().mkpath(prefsPath() + QStringLiteral("/inside")));
        const Result list = run({QStringLiteral("prefs"), QStringLiteral("list")});
        QCOMPARE(list.exitCode, 0);
        QCOMPARE(list.out, QStringLiteral("{}\n"));
        // The whole warning is compared, including the path it names.
        QCOMPARE(list.err, QStringLiteral("dorvelle prefs: warning: %1 is a folder, not a regular "
                                          "file; settings read as their defaults, and changes "
                                          "cannot be saved until it is moved away\n")
                               .arg(prefsPath()));

        const Result set = run({QStringLiteral("prefs"), QStringLiteral("set"),
                                QStringLiteral("display.unit"), QStringLiteral("mmol")});
        // A change fails with exit 1, and the folder and its contents stay.
        QCOMPARE(set.exitCode, 1);
        QVERIFY2(set.err.contains(QLatin1String("move it away to save settings")),
                 qPrintable(set.err));
        QVERIFY(QFileInfo(prefsPath() + QStringLiteral("/inside")).isDir());
    }
};

// Runs all the slots with a core application only, no GUI.
QTEST_GUILESS_MAIN(PrefsCommandTest)
#include "PrefsCommandTest.moc"
