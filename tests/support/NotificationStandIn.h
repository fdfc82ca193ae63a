#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace dorvelle {

// A desktop notification server for tests: owns org.freedesktop.Notifications on the given bus
// and records every Notify call. Ids count up from 1; a call that names a known id in
// replaces_id keeps that id, as real servers do.
class NotificationStandIn : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct NotifyCall {
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        // A raw image (image-data, "(iiibiiay)") is kept as a map of its fields: width, height,
        // rowstride, has_alpha, bits_per_sample, channels and data_base64.
        QVariantMap hints;
        // D-Bus signature of each hint's value ("y" for a byte, "b", "s" …).
        QMap<QString, QString> hintSignatures;
        int expireTimeout = 0;
        // What the server answered.
        uint id = 0;

        QJsonObject toJson() const;
    };

    explicit NotificationStandIn(QObject* parent = nullptr);
    ~NotificationStandIn() override;

    // Registers the object and the name; false (with the reason in error()) if either fails.
    bool registerOn(const QDBusConnection& connection);
    QString error() const { return _error; }

    // A hung server: calls are taken but never answered.
    void setAnswering(bool answering) { _answering = answering; }
    // Answers the calls held while not answering, late, as a slow server would.
    void answerHeld();

    const QList<NotifyCall>& calls() const { return _calls; }
    int serverInformationRequests() const { return _serverInformationRequests; }
    // Ids currently on screen.
    QList<uint> open() const { return _open; }

    // Called with each Notify call as it is recorded (a plain callback: a Qt signal would be
    // offered to the bus too).
    void setOnNotify(std::function<void(const NotifyCall&)> onNotify) {
        _onNotify = std::move(onNotify);
    }

    // As if the user dismissed the notification (reason 2).
    void dismiss(uint id);

public Q_SLOTS:
    QStringList GetCapabilities();
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int expireTimeout);
    void CloseNotification(uint id);
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion);

Q_SIGNALS:
    Q_SCRIPTABLE void NotificationClosed(uint id, uint reason);
    Q_SCRIPTABLE void ActionInvoked(uint id, const QString& actionKey);

private:
    bool holdIfNotAnswering();

    QDBusConnection _connection;
    QString _error;
    bool _answering = true;
    uint _nextId = 1;
    QList<NotifyCall> _calls;
    QList<uint> _open;
    QList<QDBusMessage> _unanswered;
    int _serverInformationRequests = 0;
    std::function<void(const NotifyCall&)> _onNotify;
};

} // namespace dorvelle
