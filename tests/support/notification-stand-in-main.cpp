// dorvelle-notification-stand-in LOG-FILE [--no-reply]
//
// A notification server for end-to-end runs: owns org.freedesktop.Notifications on the session
// bus and appends each Notify call to LOG-FILE as one JSON object per line (app_name,
// replaces_id, app_icon, summary, body, actions, hints, hint_signatures, expire_timeout, id).
// Prints "ready" on stdout once the name is owned; stop it with SIGTERM (every line is already
// flushed). --no-reply plays a hung server.
#include "NotificationStandIn.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QTextStream>

#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.size() > 2 || (args.size() == 2 && args[1] != u"--no-reply")) {
        std::fprintf(stderr, "usage: dorvelle-notification-stand-in LOG-FILE [--no-reply]\n");
        return 2;
    }
    QFile log(args[0]);
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append)) {
        std::fprintf(stderr, "dorvelle-notification-stand-in: cannot open %s: %s\n",
                     qPrintable(args[0]), qPrintable(log.errorString()));
        return 1;
    }
    dorvelle::NotificationStandIn standIn;
    standIn.setAnswering(args.size() == 1);
    standIn.setOnNotify([&log](const dorvelle::NotificationStandIn::NotifyCall& call) {
        log.write(QJsonDocument(call.toJson()).toJson(QJsonDocument::Compact));
        log.write("\n");
        log.flush();
    });
    if (!standIn.registerOn(QDBusConnection::sessionBus())) {
        std::fprintf(stderr, "dorvelle-notification-stand-in: %s\n", qPrintable(standIn.error()));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
