// Opening at login through the XDG autostart folders, checked against the desktop's own tools:
// desktop-file-validate for the entry, and GLib (what GNOME, Cinnamon and XFCE start autostart
// entries with) for what the entry really runs.
#include "AutostartLoginItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace dorvelle;

namespace {

struct Folders {
    QTemporaryDir root;
    QString user() const { return root.path() + QStringLiteral("/config/autostart"); }
    QString system() const { return root.path() + QStringLiteral("/xdg/autostart"); }
    AutostartLoginItem item(const QString& executable = QStringLiteral("/usr/bin/dorvelle")) const {
        return AutostartLoginItem(user(), {system()}, executable);
    }
    QString userEntry() const { return user() + QLatin1Char('/') + AutostartLoginItem::entryName; }
    QString systemEntry() const {
        return system() + QLatin1Char('/') + AutostartLoginItem::entryName;
    }
};

void writeFile(const QString& path, const QByteArray& bytes) {
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// desktop-file-validate's complaints about a file; empty when it passes.
QString validate(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("desktop-file-validate"), {path});
    if (!p.waitForFinished(20000)) {
        return QStringLiteral("desktop-file-validate did not run");
    }
    const QString output = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return p.exitCode() == 0 && output.isEmpty() ? QString() : output;
}

const LoginItemSnapshot on{.enabled = true, .needsApproval = false};
const LoginItemSnapshot off{};

} // namespace

class AutostartLoginItemTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        if (QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty()) {
            QSKIP("desktop-file-validate is missing (package desktop-file-utils, scripts/setup)");
        }
    }

    void switchingOnAndOff() {
        Folders f;
        AutostartLoginItem item = f.item();
        QCOMPARE(item.snapshot(), off);
        // Switching off what is off succeeds and creates nothing.
        QCOMPARE(item.setOpenAtLogin(false), std::nullopt);
        QVERIFY(!QFileInfo::exists(f.user()));

        QCOMPARE(item.setOpenAtLogin(true), std::nullopt);
        QCOMPARE(item.snapshot(), on);
        QCOMPARE(validate(f.userEntry()), QString());
        QVERIFY(readFile(f.userEntry()).contains("\nExec=/usr/bin/dorvelle\n"));
        // The folder holds the entry and nothing else (no temporary file left behind).
        QCOMPARE(QDir(f.user()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{AutostartLoginItem::entryName});

        QCOMPARE(item.setOpenAtLogin(true), std::nullopt);
        QCOMPARE(item.snapshot(), on);

        QCOMPARE(item.setOpenAtLogin(false), std::nullopt);
        QCOMPARE(item.snapshot(), off);
        QVERIFY(!QFileInfo::exists(f.userEntry()));
    }

    void onRewritesAnEntryThatStartsAProgramThatMoved() {
        Folders f;
        QCOMPARE(f.item(QStringLiteral("/old/place/dorvelle")).setOpenAtLogin(true), std::nullopt);
        AutostartLoginItem moved = f.item(QStringLiteral("/new/place/dorvelle"));
        QCOMPARE(moved.snapshot(), on);
        QCOMPARE(moved.setOpenAtLogin(true), std::nullopt);
        QVERIFY(readFile(f.userEntry()).contains("\nExec=/new/place/dorvelle\n"));
    }

    // The state is read from the files every time: whatever the desktop's own settings or the
    // user wrote there counts.
    void stateFollowsTheFiles_data() {
        QTest::addColumn<QByteArray>("user");   // empty: no user entry
        QTest::addColumn<QByteArray>("system"); // empty: no system entry
        QTest::addColumn<bool>("enabled");
        const QByteArray plain = "[Desktop Entry]\nType=Application\nName=D\nExec=dorvelle\n";
        QTest::newRow("none") << QByteArray() << QByteArray() << false;
        QTest::newRow("user entry") << plain << QByteArray() << true;
        QTest::newRow("user entry hidden") << plain + "Hidden=true\n" << QByteArray() << false;
        QTest::newRow("user entry switched off in GNOME")
            << plain + "X-GNOME-Autostart-enabled=false\n"
            << QByteArray() << false;
        QTest::newRow("user entry without a command")
            << QByteArray("[Desktop Entry]\nType=Application\nName=D\n") << QByteArray() << false;
        QTest::newRow("keys of another group do not count")
            << plain + "[Desktop Action x]\nName=X\nExec=x\nHidden=true\n"
            << QByteArray() << true;
        QTest::newRow("system entry") << QByteArray() << plain << true;
        QTest::newRow("user hides the system entry") << plain + "Hidden=true\n" << plain << false;
        QTest::newRow("user entry overrides a hidden system one")
            << plain << plain + "Hidden=true\n"
            << true;
    }
    void stateFollowsTheFiles() {
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, system);
        QFETCH(bool, enabled);
        Folders f;
        if (!user.isEmpty()) {
            writeFile(f.userEntry(), user);
        }
        if (!system.isEmpty()) {
            writeFile(f.systemEntry(), system);
        }
        QCOMPARE(f.item().snapshot(), (LoginItemSnapshot{.enabled = enabled}));
    }

    // A package that installs a system-wide entry is switched off per user with a hidden entry,
    // since the system file cannot (and must not) be removed.
    void offOverAPackagedEntryHidesIt() {
        Folders f;
        const QByteArray packaged = "[Desktop Entry]\nType=Application\nName=D\nExec=dorvelle\n";
        writeFile(f.systemEntry(), packaged);
        AutostartLoginItem item = f.item();
        QCOMPARE(item.snapshot(), on);
        QCOMPARE(item.setOpenAtLogin(false), std::nullopt);
        QCOMPARE(item.snapshot(), off);
        QCOMPARE(readFile(f.systemEntry()), packaged);
        QCOMPARE(validate(f.userEntry()), QString());
        QCOMPARE(item.setOpenAtLogin(true), std::nullopt);
        QCOMPARE(item.snapshot(), on);
    }

    void failuresComeBackAsTextAndChangeNothing() {
        {
            Folders f;
            // The autostart "folder" is a file: nothing can be written under it.
            writeFile(f.user(), "not a folder");
            const auto error = f.item().setOpenAtLogin(true);
            QVERIFY(error.has_value());
            QVERIFY2(error->contains(f.user()) && error->endsWith(QLatin1Char('.')),
                     qPrintable(*error));
            QCOMPARE(f.item().snapshot(), off);
            QCOMPARE(readFile(f.user()), QByteArray("not a folder"));
        }
        {
            Folders f;
            // Something that is not a file sits where the entry goes: it cannot be removed.
            QVERIFY(QDir().mkpath(f.userEntry() + QStringLiteral("/inside")));
            const auto error = f.item().setOpenAtLogin(false);
            QVERIFY(error.has_value());
            QVERIFY2(error->startsWith(QStringLiteral("Could not remove ") + f.userEntry()),
                     qPrintable(*error));
        }
        // Paths the entry cannot carry: a line break, and a percent sign (written as "%%",
        // which GLib does not undo when it looks the program up, so it would start nothing).
        for (const QString& path :
             {QStringLiteral("/opt/dor\nvelle"), QStringLiteral("/opt/100%/dorvelle")}) {
            Folders f;
            const auto error = f.item(path).setOpenAtLogin(true);
            QVERIFY(error.has_value());
            QVERIFY(!QFileInfo::exists(f.userEntry()));
        }
    }

    // Paths that need quoting or escaping on the Exec line: the desktop must start exactly the
    // program at that path. GLib launches the written entry; the program records how it was
    // called.
    void theDesktopStartsTheProgramAtAnyPath_data() {
        QTest::addColumn<QString>("folderName");
        QTest::newRow("plain") << QStringLiteral("bin");
        QTest::newRow("space") << QStringLiteral("My Programs");
        QTest::newRow("dollar and backtick") << QStringLiteral("a$HOME`b`");
        QTest::newRow("quotes") << QStringLiteral("say \"hi\" 'there'");
        QTest::newRow("backslash") << QStringLiteral("back\\slash\\\\n");
        QTest::newRow("semicolon, hash, tilde") << QStringLiteral("~a;b#c&d|e");
        QTest::newRow("non-ASCII") << QStringLiteral("Glukos\u00e9 \u2192 \u00fcber");
    }
    void theDesktopStartsTheProgramAtAnyPath() {
        QFETCH(QString, folderName);
        const QString python = QStringLiteral("/usr/bin/python3");
        QProcess probe;
        probe.start(python, {QStringLiteral("-c"), QStringLiteral("import gi")});
        if (!probe.waitForFinished(20000) || probe.exitCode() != 0) {
            QSKIP("python3-gi is missing (scripts/setup installs it)");
        }
        Folders f;
        const QString program =
            f.root.path() + QLatin1Char('/') + folderName + QStringLiteral("/dorvelle");
        const QString marker = f.root.path() + QStringLiteral("/started-as");
        writeFile(program, "#!/bin/sh\nprintf '%s' \"$0\" > \"$DORVELLE_TEST_MARKER\"\n");
        QVERIFY(
            QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        QCOMPARE(f.item(program).setOpenAtLogin(true), std::nullopt);
        QCOMPARE(validate(f.userEntry()), QString());

        QProcess launcher;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DORVELLE_TEST_MARKER"), marker);
        launcher.setProcessEnvironment(env);
        launcher.start(python, {QStringLiteral("-c"),
                                QStringLiteral("import sys, gi\n"
                                               "gi.require_version('Gio', '2.0')\n"
                                               "from gi.repository import Gio\n"
                                               "info = Gio.DesktopAppInfo.new_from_filename("
                                               "sys.argv[1])\n"
                                               "sys.exit(0 if info and info.launch([], None) "
                                               "else 3)\n"),
                                f.userEntry()});
        QVERIFY(launcher.waitForFinished(20000));
        QCOMPARE(QString::fromUtf8(launcher.readAllStandardError()), QString());
        QCOMPARE(launcher.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!readFile(marker).isEmpty(), 20000);
        QCOMPARE(QString::fromUtf8(readFile(marker)), program);
    }
};

QTEST_GUILESS_MAIN(AutostartLoginItemTest)
#include "AutostartLoginItemTest.moc"
