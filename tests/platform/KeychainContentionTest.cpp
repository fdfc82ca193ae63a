// Runs inside tests/support/with-keyring: several processes store passwords in one keyring at the
// same time, as several sign-ins started together do.
#include "CredentialsStore.h"
#include "FilePreferencesStore.h"
#include "SecretServiceKeychain.h"
#include "SecretTool.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>
#include <vector>

using namespace dorvelle;

namespace {

const QString saveCommand = QStringLiteral("--save-credentials");

// The worker: stores ACCOUNT / PASSWORD through the credentials store of a profile of its own
// (XDG_CONFIG_HOME) and says why on stderr when the keyring did not take the password.
int saveCredentials(const QString& account, const QString& password) {
    FilePreferencesStore preferences(FilePreferencesStore::defaultPath());
    SecretServiceKeychain keychain;
    CredentialsStore store(preferences, keychain);
    if (!store.save(account, password, DexcomRegion::us)) {
        std::fprintf(stderr, "not stored: %s\n", qPrintable(keychain.lastError()));
        return 1;
    }
    return 0;
}

struct Worker {
    QString account;
    QString password;
    std::unique_ptr<QTemporaryDir> profile = std::make_unique<QTemporaryDir>();
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
};

} // namespace

class KeychainContentionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void concurrentSaves_data() {
        QTest::addColumn<bool>("sameAccount");
        // One account signed in from several profiles at once: each removes and re-adds the
        // very item the others are reading and deleting.
        QTest::newRow("one account") << true;
        QTest::newRow("one account each") << false;
    }

    void concurrentSaves() {
        QFETCH(bool, sameAccount);
        constexpr int processes = 4;
        constexpr int rounds = 15;
        for (int round = 0; round < rounds; ++round) {
            std::vector<Worker> workers(processes);
            for (int i = 0; i < processes; ++i) {
                Worker& worker = workers[std::size_t(i)];
                worker.account = sameAccount ? QStringLiteral("shared@example.org")
                                             : QStringLiteral("user%1@example.org").arg(i);
                worker.password = sameAccount ? QStringLiteral("shared pässword")
                                              : QStringLiteral("pässword %1").arg(i);
                QVERIFY(worker.profile->isValid());
                auto env = QProcessEnvironment::systemEnvironment();
                env.insert(QStringLiteral("XDG_CONFIG_HOME"), worker.profile->path());
                // A GLib critical (a task completed twice …) ends the worker with a signal.
                env.insert(QStringLiteral("G_DEBUG"), QStringLiteral("fatal-criticals"));
                worker.process->setProcessEnvironment(env);
            }
            for (Worker& worker : workers) {
                worker.process->start(QCoreApplication::applicationFilePath(),
                                      {saveCommand, worker.account, worker.password});
            }
            for (Worker& worker : workers) {
                QVERIFY(worker.process->waitForFinished(60000));
                const QString err = QString::fromUtf8(worker.process->readAllStandardError());
                const QString where =
                    QStringLiteral("round %1, %2: %3").arg(round).arg(worker.account, err);
                QVERIFY2(worker.process->exitStatus() == QProcess::NormalExit, qPrintable(where));
                QVERIFY2(worker.process->exitCode() == 0, qPrintable(where));
                QVERIFY2(err.isEmpty(), qPrintable(where));
            }
            SecretServiceKeychain keychain;
            for (Worker& worker : workers) {
                // Any other program finds the password under the usual item, and the profile
                // that stored it reads it back.
                QCOMPARE(secretTool(CredentialsStore::primaryService, worker.account),
                         worker.password.toUtf8());
                // A concurrent save is no reason for the second location.
                QCOMPARE(secretTool(CredentialsStore::directService, worker.account), std::nullopt);
                FilePreferencesStore preferences(worker.profile->path() +
                                                 QStringLiteral("/dorvelle/preferences.json"));
                CredentialsStore store(preferences, keychain);
                const auto loaded = store.load();
                QVERIFY(loaded);
                QCOMPARE(loaded->password, worker.password);
            }
            for (const Worker& worker : workers) {
                keychain.deleteGenericPassword(CredentialsStore::primaryService, worker.account);
                keychain.deleteGenericPassword(CredentialsStore::directService, worker.account);
            }
            for (const Worker& worker : workers) {
                QCOMPARE(secretTool(CredentialsStore::primaryService, worker.account),
                         std::nullopt);
            }
        }
    }
};

int main(int argc, char** argv) {
    if (argc == 4 && QString::fromLocal8Bit(argv[1]) == saveCommand) {
        return saveCredentials(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QCoreApplication app(argc, argv);
    KeychainContentionTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "KeychainContentionTest.moc"
