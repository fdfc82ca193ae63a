#include "SingleInstance.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace dorvelle {
namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

QStringList commandLine(const QString& processDir) {
    const QByteArray raw = readAll(processDir + QStringLiteral("/cmdline"));
    QStringList argv;
    for (const QByteArray& part : raw.split('\0')) {
        argv.append(QString::fromLocal8Bit(part));
    }
    // The text ends with a NUL, which leaves one empty part behind.
    if (!argv.isEmpty() && argv.last().isEmpty()) {
        argv.removeLast();
    }
    return argv;
}

} // namespace

std::optional<SingleInstance::Copy> SingleInstance::parseStat(qint64 pid, const QByteArray& stat) {
    // "PID (COMM) STATE PPID …": the name may hold spaces and parentheses, so the fields are
    // counted from the last closing parenthesis.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0) {
        return std::nullopt;
    }
    const QList<QByteArray> fields = stat.mid(close + 1).simplified().split(' ');
    // fields[0] is field 3 (the state), so field 22 (the start time) is fields[19].
    constexpr qsizetype startTimeIndex = 22 - 3;
    if (fields.size() <= startTimeIndex || fields[0].size() != 1) {
        return std::nullopt;
    }
    bool ok = false;
    const quint64 start = fields[startTimeIndex].toULongLong(&ok);
    if (!ok) {
        return std::nullopt;
    }
    // A zombie (Z) or a dead task (X) has ended: only its entry is left.
    const char state = fields[0][0];
    return Copy{pid, start, state != 'Z' && state != 'X'};
}

bool SingleInstance::olderCopyRunning(const Copy& self, const QList<Copy>& others) {
    for (const Copy& other : others) {
        if (!other.alive || other.pid == self.pid) {
            continue;
        }
        if (other.startTicks < self.startTicks ||
            (other.startTicks == self.startTicks && other.pid < self.pid)) {
            return true;
        }
    }
    return false;
}

std::optional<SingleInstance::Scan> SingleInstance::scan(const ProcessQuery& query) {
    const qint64 selfPid = query.selfPid.value_or(QCoreApplication::applicationPid());
    const QString selfDir = query.procRoot + QLatin1Char('/') + QString::number(selfPid);
    const auto self = parseStat(selfPid, readAll(selfDir + QStringLiteral("/stat")));
    const QString selfExe = QFileInfo(selfDir + QStringLiteral("/exe")).symLinkTarget();
    if (!self || selfExe.isEmpty()) {
        return std::nullopt;
    }
    Scan result{*self, {}};
    const QStringList entries = QDir(query.procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric || pid == selfPid) {
            continue;
        }
        // Processes of other users, and those that ended meanwhile, cannot be read: skipped.
        const QString dir = query.procRoot + QLatin1Char('/') + entry;
        if (QFileInfo(dir + QStringLiteral("/exe")).symLinkTarget() != selfExe) {
            continue;
        }
        if (query.isCopy && !query.isCopy(commandLine(dir))) {
            continue;
        }
        if (const auto copy = parseStat(pid, readAll(dir + QStringLiteral("/stat")))) {
            result.others.append(*copy);
        }
    }
    return result;
}

SingleInstance::Outcome SingleInstance::claim(const QDBusConnection& bus,
                                              const ProcessQuery& query) {
    if (bus.isConnected() && bus.interface()) {
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
            bus.interface()->registerService(serviceName,
                                             QDBusConnectionInterface::DontQueueService,
                                             QDBusConnectionInterface::DontAllowReplacement);
        if (reply.isValid()) {
            return reply.value() == QDBusConnectionInterface::ServiceRegistered
                       ? Outcome::first
                       : Outcome::anotherRunning;
        }
    }
    // No bus to ask: the processes decide. When they cannot be read, launching is the safe side.
    const auto found = scan(query);
    if (found && olderCopyRunning(found->self, found->others)) {
        return Outcome::anotherRunning;
    }
    return Outcome::first;
}

bool SingleInstance::askToShowSettings(const QDBusConnection& bus, int timeoutMs) {
    if (!bus.isConnected()) {
        return false;
    }
    const QDBusMessage call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName,
                                                             QStringLiteral("ShowSettings"));
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace dorvelle
