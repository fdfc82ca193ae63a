#include "NotificationStandIn.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QJsonArray>

#include <utility>

namespace dorvelle {

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

// Builds the JSON line the end-to-end executable writes for each call; the signatures map is
// copied key by key into a JSON object.
QJsonObject NotificationStandIn::NotifyCall::toJson() const {
    QJsonObject jsonHints;
    for (auto it = hints.begin(); it != hints.end(); ++it) {
        // A byte (the urgency) is a number, not a one-character string.
        const bool byte = it.value().metaType() == QMetaType::fromType<uchar>();
        // Example: an urgency of 2 arrives as a uchar and is written as 2, while a nested map,
        // such as the image-data fields built by Notify, goes through fromVariant as a JSON
        // object.
        jsonHints.insert(it.key(), byte ? QJsonValue(it.value().toInt())
                                        : QJsonValue::fromVariant(it.value()));
    }
    QJsonObject signatures;
    for (auto it = hintSignatures.begin(); it != hintSignatures.end(); ++it) {
        signatures.insert(it.key(), it.value());
    }
    // The uint ids are widened to qint64 so values above the int range stay exact in JSON.
    return QJsonObject{
        {QStringLiteral("app_name"), appName},
        {QStringLiteral("replaces_id"), static_cast<qint64>(replacesId)},
        {QStringLiteral("app_icon"), appIcon},
        {QStringLiteral("summary"), summary},
        {QStringLiteral("body"), body},
        {QStringLiteral("actions"), QJsonArray::fromStringList(actions)},
        {QStringLiteral("hints"), jsonHints},
        {QStringLiteral("hint_signatures"), signatures},
        {QStringLiteral("expire_timeout"), expireTimeout},
        {QStringLiteral("id"), static_cast<qint64>(id)},
    };
}

// The connection built from an empty name is not connected, so the destructor leaves the bus alone
// if registerOn never ran.
NotificationStandIn::NotificationStandIn(QObject* parent)
    : QObject(parent)
    , _connection(QString()) {}

NotificationStandIn::~NotificationStandIn() {
    if (_connection.isConnected()) {
        _connection.unregisterService(service);
        _connection.unregisterObject(path);
    }
}

bool NotificationStandIn::registerOn(const QDBusConnection& connection) {
    // Stored even on failure, so the destructor still unregisters whatever part was registered.
    _connection = connection;
    if (!_connection.isConnected()) {
        _error = QStringLiteral("not connected to a bus");
        return false;
    }
    // The object goes up before the name, so once the name is owned a call to the path finds this
    // object. Only Q_SCRIPTABLE signals are exported, which covers NotificationClosed and
    // ActionInvoked.
    if (!_connection.registerObject(path, this,
                                    QDBusConnection::ExportAllSlots |
                                        QDBusConnection::ExportScriptableSignals)) {
        _error = _connection.lastError().message();
        return false;
    }
    if (!_connection.registerService(service)) {
        _error = _connection.lastError().message();
        return false;
    }
    return true;
}

// Returns true when the current bus call has been taken over: the reply is marked delayed so Qt
// sends nothing for the slot's return value, and the message is kept for answerHeld. Calls made
// directly from C++ are always answered at once.
bool NotificationStandIn::holdIfNotAnswering() {
    if (_answering || !calledFromDBus()) {
        return false;
    }
    setDelayedReply(true);
    _unanswered.append(message());
    return true;
}

QStringList NotificationStandIn::GetCapabilities() {
    if (holdIfNotAnswering()) {
        return {};
    }
    return {QStringLiteral("body"), QStringLiteral("persistence"), QStringLiteral("sound")};
}

uint NotificationStandIn::Notify(const QString& appName, uint replacesId, const QString& appIcon,
                                 const QString& summary, const QString& body,
                                 const QStringList& actions, const QVariantMap& hints,
                                 int expireTimeout) {
    NotifyCall call{.appName = appName,
                    .replacesId = replacesId,
                    .appIcon = appIcon,
                    .summary = summary,
                    .body = body,
                    .actions = actions,
                    .hints = hints,
                    .hintSignatures = {},
                    .expireTimeout = expireTimeout,
                    .id = 0};
    // Each hint's signature is recorded. A plain value gets it from its Qt type (a uchar gives
    // "y"), while a structure arrives as an unread QDBusArgument whose signature is read from the
    // argument itself.
    for (auto it = call.hints.begin(); it != call.hints.end(); ++it) {
        if (it.value().metaType() != QMetaType::fromType<QDBusArgument>()) {
            call.hintSignatures.insert(it.key(), QString::fromLatin1(QDBusMetaType::typeToSignature(
                                                     it.value().metaType())));
            continue;
        }
        // A structure: kept as its fields, readable after the call (and in JSON).
        const auto argument = it.value().value<QDBusArgument>();
        const QString signature = argument.currentSignature();
        call.hintSignatures.insert(it.key(), signature);
        // Read in order as width, height, row stride, has-alpha, bits per sample, channels and
        // pixel bytes, then stored with the pixels base64-encoded. Any other structure stays a
        // QDBusArgument in the hints.
        if (signature == u"(iiibiiay)") {
            int width = 0, height = 0, rowStride = 0, bitsPerSample = 0, channels = 0;
            bool hasAlpha = false;
            QByteArray pixels;
            argument.beginStructure();
            argument >> width >> height >> rowStride >> hasAlpha >> bitsPerSample >> channels >>
                pixels;
            argument.endStructure();
            it.value() = QVariantMap{
                {QStringLiteral("width"), width},
                {QStringLiteral("height"), height},
                {QStringLiteral("rowstride"), rowStride},
                {QStringLiteral("has_alpha"), hasAlpha},
                {QStringLiteral("bits_per_sample"), bitsPerSample},
                {QStringLiteral("channels"), channels},
                {QStringLiteral("data_base64"), QString::fromLatin1(pixels.toBase64())}};
        }
    }
    // A held Notify is still recorded and passed to the callback, but with id 0: an id is handed
    // out only when answerHeld replies.
    if (holdIfNotAnswering()) {
        _calls.append(call);
        if (_onNotify) {
            _onNotify(call);
        }
        return 0;
    }
    // Example: with ids 1 and 2 open, replaces_id 2 keeps id 2 and adds nothing to the open list;
    // replaces_id 7, or 2 after it closed, gets the next id, 3.
    if (replacesId != 0 && _open.contains(replacesId)) {
        call.id = replacesId;
    } else {
        call.id = _nextId++;
        _open.append(call.id);
    }
    _calls.append(call);
    if (_onNotify) {
        _onNotify(call);
    }
    return call.id;
}

void NotificationStandIn::CloseNotification(uint id) {
    if (_open.removeOne(id)) {
        // Reason 3 is the notification specification's code for a close requested through
        // CloseNotification. An unknown or already closed id emits nothing, and this slot is never
        // held.
        Q_EMIT NotificationClosed(id, 3);
    }
}

QString NotificationStandIn::GetServerInformation(QString& vendor, QString& version,
                                                  QString& specVersion) {
    // Counted before the hold check, so held requests count too.
    ++_serverInformationRequests;
    if (holdIfNotAnswering()) {
        return {};
    }
    vendor = QStringLiteral("Dorvelle tests");
    version = QStringLiteral("1.0");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("notification-stand-in");
}

void NotificationStandIn::answerHeld() {
    // The held list is swapped out first, so it is empty afterwards and each held call is answered
    // only once.
    const auto held = std::exchange(_unanswered, {});
    for (const auto& call : held) {
        QVariantList answer;
        if (call.member() == u"Notify") {
            // A held Notify gets its id only now, from the same counter that answered calls use.
            const uint id = _nextId++;
            _open.append(id);
            answer << id;
        } else if (call.member() == u"GetServerInformation") {
            // The same four values the direct slot gives, in the order of its return value
            // followed by its out parameters.
            answer << QStringLiteral("notification-stand-in") << QStringLiteral("Dorvelle tests")
                   << QStringLiteral("1.0") << QStringLiteral("1.2");
        } else if (call.member() == u"GetCapabilities") {
            // A late capabilities answer lists only body, unlike the three names an immediate one
            // returns.
            answer << QStringList{QStringLiteral("body")};
        }
        _connection.send(call.createReply(answer));
    }
}

void NotificationStandIn::dismiss(uint id) {
    if (_open.removeOne(id)) {
        Q_EMIT NotificationClosed(id, 2);
    }
}

} // namespace dorvelle
