#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <optional>

// What secret-tool, an independent Secret Service client, finds for an item: a real peer's view
// of what the keychain stored.
inline std::optional<QByteArray> secretTool(const QString& service, const QString& account) {
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"), {QStringLiteral("lookup"), QStringLiteral("service"),
                                               service, QStringLiteral("account"), account});
    if (!tool.waitForFinished(10000) || tool.exitStatus() != QProcess::NormalExit ||
        tool.exitCode() != 0) {
        return std::nullopt;
    }
    return tool.readAllStandardOutput();
}
