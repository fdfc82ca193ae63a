#pragma once

// Runs the built dorvelle while this process's event loop keeps going, so that stand-ins this
// test serves on its own thread (a running copy's control, a notification server) can answer it.

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTest>

namespace dorvelle::testing {

struct DorvelleRun {
    int exitCode = -1; // -1 also when it crashed, did not start or ran for over 30 s
    QString out;
    QString err;
};

inline DorvelleRun runDorvelleServing(const QStringList& args, const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(qEnvironmentVariable("DORVELLE_BIN_DIR", QStringLiteral(DORVELLE_BIN_DIR)) +
                QStringLiteral("/dorvelle"),
            args);
    if (!p.waitForStarted(10000)) {
        return {};
    }
    for (int i = 0; i < 3000 && p.state() != QProcess::NotRunning; ++i) {
        QTest::qWait(10);
    }
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace dorvelle::testing
