// `cmake --install` into a staging folder (DESTDIR): the executable, the desktop entry and the
// icon land where desktops look, and the desktop's own readers accept them.
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// exitCode -1 stands for a run that timed out, crashed or never started.
struct Output {
    int exitCode = -1;
    QString out;
    QString err;
};

// Gives a process 60 s to finish. On timeout it is killed and reaped, and an empty Output with
// exit code -1 is returned.
Output run(const QString& program, const QStringList& args,
           const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// The fixed sizes the icon must exist at, each as a square PNG under hicolor/NxN/apps.
const QList<int> iconSizes{16, 22, 24, 32, 48, 64, 128, 256, 512};

} // namespace

class InstallTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // DESTDIR plus --prefix /usr puts every installed file under <stage>/usr, as a package build
    // would. A failure here skips every other test function.
    void initTestCase() {
        QVERIFY(_stage.isValid());
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DESTDIR"), _stage.path());
        const Output install = run(QStringLiteral(DORVELLE_CMAKE),
                                   {QStringLiteral("--install"), QStringLiteral(DORVELLE_BUILD_DIR),
                                    QStringLiteral("--prefix"), QStringLiteral("/usr")},
                                   env);
        QVERIFY2(install.exitCode == 0, qPrintable(install.err));
        // Set only after a successful install. Every later path is built from it.
        _usr = _stage.path() + QStringLiteral("/usr");
    }

    // The staged binary must run and list the current-glucose command with --notify in its help.
    void executableRuns() {
        const QString dorvelle = _usr + QStringLiteral("/bin/dorvelle");
        QVERIFY(QFileInfo(dorvelle).isExecutable());
        const Output help = run(dorvelle, {QStringLiteral("--help")});
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.contains(QStringLiteral("current-glucose [--notify]")));
    }

    void desktopEntryIsValid() {
        if (QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty()) {
            QSKIP("desktop-file-validate is missing (package desktop-file-utils, scripts/setup)");
        }
        // Any output counts as a failure, warnings included, because the combined stdout and
        // stderr must be empty.
        const Output validate = run(QStringLiteral("desktop-file-validate"), {desktopEntry()});
        QCOMPARE(validate.out + validate.err, QString());
        QCOMPARE(validate.exitCode, 0);
    }

    // Read by GLib, as GNOME, Cinnamon and XFCE read it: the search phrases and the action.
    void desktopEntryAsTheDesktopReadsIt() {
        const QString python = QStringLiteral("/usr/bin/python3");
        if (run(python, {QStringLiteral("-c"), QStringLiteral("import gi")}).exitCode != 0) {
            QSKIP("python3-gi is missing (scripts/setup installs it)");
        }
        // GLib accepts an entry only when its program is on the PATH.
        auto env = QProcessEnvironment::systemEnvironment();
        // The staged bin directory is put first on PATH, so GLib finds the installed dorvelle
        // rather than one from the system.
        env.insert(QStringLiteral("PATH"),
                   _usr + QStringLiteral("/bin:") + env.value(QStringLiteral("PATH")));
        // The script loads the entry into a GLib key file and builds a Gio.DesktopAppInfo from it.
        // It prints name, icon, command line, keywords and a map from each action id to its name
        // and Exec line as one JSON object.
        const Output read =
            run(python,
                {QStringLiteral("-c"),
                 QStringLiteral("import json, sys, gi\n"
                                "gi.require_version('Gio', '2.0')\n"
                                "from gi.repository import Gio, GLib\n"
                                "keys = GLib.KeyFile()\n"
                                "keys.load_from_file(sys.argv[1], GLib.KeyFileFlags.NONE)\n"
                                "info = Gio.DesktopAppInfo.new_from_keyfile(keys)\n"
                                "print(json.dumps({'name': info.get_name(),\n"
                                "  'icon': info.get_string('Icon'),\n"
                                "  'exec': info.get_commandline(),\n"
                                "  'keywords': info.get_keywords(),\n"
                                "  'actions': {a: [info.get_action_name(a),\n"
                                "    keys.get_string('Desktop Action ' + a, 'Exec')]\n"
                                "    for a in info.list_actions()}}))\n"),
                 desktopEntry()},
                env);
        QVERIFY2(read.exitCode == 0, qPrintable(read.err));
        // Output that is not valid JSON gives an empty object, and the comparisons below then
        // fail.
        const QJsonObject entry = QJsonDocument::fromJson(read.out.toUtf8()).object();
        QCOMPARE(entry[QStringLiteral("name")].toString(), QStringLiteral("Dorvelle"));
        QCOMPARE(entry[QStringLiteral("icon")].toString(), QStringLiteral("com.ombrix.dorvelle"));
        QCOMPARE(entry[QStringLiteral("exec")].toString(), QStringLiteral("dorvelle"));
        QStringList keywords;
        for (const auto& keyword : entry[QStringLiteral("keywords")].toArray()) {
            keywords.append(keyword.toString());
        }
        // Each search phrase must appear as a whole keyword, not just as part of one.
        for (const QString& phrase : {QStringLiteral("Current glucose in Dorvelle"),
                                      QStringLiteral("What's my glucose in Dorvelle"),
                                      QStringLiteral("Check my glucose in Dorvelle")}) {
            QVERIFY2(keywords.contains(phrase), qPrintable(phrase));
        }
        // Comparing whole objects requires exactly one action, current-glucose, with this name and
        // command.
        QCOMPARE(entry[QStringLiteral("actions")].toObject(),
                 (QJsonObject{{QStringLiteral("current-glucose"),
                               QJsonArray{QStringLiteral("Current Glucose"),
                                          QStringLiteral("dorvelle current-glucose --notify")}}}));
    }

    // Found through the icon theme by its name, at every fixed size and as SVG.
    void iconIsInTheTheme() {
        const QString theme = _usr + QStringLiteral("/share/icons/hicolor");
        QVERIFY(
            QFileInfo::exists(theme + QStringLiteral("/scalable/apps/com.ombrix.dorvelle.svg")));
        for (const int size : iconSizes) {
            // For example, size 48 gives ".../hicolor/48x48/apps/com.ombrix.dorvelle.png".
            const QString path =
                theme + QStringLiteral("/%1x%1/apps/com.ombrix.dorvelle.png").arg(size);
            // A missing or unreadable file gives a null image. The probed pixel sits below the
            // middle: (8, 10) for 16 and (256, 320) for 512.
            const QImage image(path);
            QVERIFY2(!image.isNull(), qPrintable(path));
            QCOMPARE(image.size(), QSize(size, size));
            // Drawn, not blank: the centre is the opaque drop.
            QCOMPARE(qAlpha(image.pixel(size / 2, size * 5 / 8)), 255);
        }
        // The theme's index comes with the desktop (package hicolor-icon-theme); the app only
        // adds its icon to the theme's folders.
        const QString systemIcons = QStringLiteral("/usr/share/icons");
        if (!QFileInfo::exists(systemIcons + QStringLiteral("/hicolor/index.theme"))) {
            QSKIP("the hicolor icon theme is not installed");
        }
        // The staged icons are searched first and the system's after, so the index comes from the
        // system and the icon from the stage.
        QIcon::setThemeSearchPaths({_usr + QStringLiteral("/share/icons"), systemIcons});
        QIcon::setThemeName(QStringLiteral("hicolor"));
        const QIcon icon = QIcon::fromTheme(QStringLiteral("com.ombrix.dorvelle"));
        QVERIFY(!icon.isNull());
        // The icon must render at 48×48 through the theme lookup, not just exist on disk.
        QCOMPARE(icon.pixmap(48, 48).size(), QSize(48, 48));
    }

private:
    QString desktopEntry() const {
        return _usr + QStringLiteral("/share/applications/com.ombrix.dorvelle.desktop");
    }

    // Removed with its contents when the test object is destroyed after the last test function.
    QTemporaryDir _stage;
    QString _usr;
};

QTEST_MAIN(InstallTest)
#include "InstallTest.moc"
