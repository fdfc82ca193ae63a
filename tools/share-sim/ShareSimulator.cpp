/*
 * Runs an in-process HTTP server that imitates a glucose-sharing web service for tests and tools.
 * Requests arrive on httplib worker threads and go to one of two places. Paths under the control
 * prefix go to handleControl, which inspects and steers the simulator. Every other path goes to
 * handleShare, which logs the request, takes any queued fault, and then either serves one of three
 * service operations (authenticate, log in by id, read latest values) or acts out the fault. All
 * mutable state lives in Impl behind one mutex, and the methods whose names end in "Locked" expect
 * that mutex to be held already. Simulated time runs from two anchors scaled by a speed factor,
 * and readings are looked up from a SimulatedTrace by interval index. start() must run before the
 * server answers anything, and stop(), which the destructor also calls, joins the server thread
 * before Impl goes away.
 */
#include "ShareSimulator.h"

#include <httplib.h>

#include <QDateTime>
#include <QHash>
#include <QJsonDocument>
#include <QJsonValue>
#include <QUuid>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <random>
#include <thread>
#include <variant>

namespace dorvelle {

namespace {

// service() treats the rest of the path after this prefix as the operation name, and baseUrl()
// resolves this prefix against rootUrl().
const QString servicePrefix = QStringLiteral("/ShareWebServices/Services/");
// The handler built in start() sends every path with this prefix to handleControl. Any other path
// goes to handleShare, so unknown paths outside this prefix get a 404 from service().
const QString controlPrefix = QStringLiteral("/_sim/");
// bodyFields accepts only these application ids, compared case-insensitively. Any other
// applicationId is answered with an InvalidArgument envelope.
const QStringList knownApplicationIds = {
    QStringLiteral("a3f19d60-7e25-4b1c-8d4a-62e05f9c7b18"),
    QStringLiteral("5b0e7c2a-41d3-4f8e-9a62-0c7d18e3b954"),
};
// The default content type of an Answer and of every control reply.
constexpr char jsonType[] = "application/json; charset=utf-8";
// The spacing between readings in milliseconds. readingsLocked turns times into trace indexes with
// it.
constexpr qint64 readingIntervalMs = SimulatedTrace::intervalSeconds * 1000;

qint64 systemNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Rounds toward negative infinity, whereas C++ division truncates toward zero. For example,
// floorDiv(-1, 1000) is 0 - 1 = -1 while -1 / 1000 is 0, and floorDiv(2500, 1000) is 2. This keeps
// times before startMs on the correct, negative index.
qint64 floorDiv(qint64 a, qint64 b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// These are the names used for faults in control JSON and in the log's fault field. kindFromName
// reverses the mapping.
QString kindName(ShareSimulator::Fault::Kind kind) {
    using Kind = ShareSimulator::Fault::Kind;
    switch (kind) {
    case Kind::status:
        return QStringLiteral("status");
    case Kind::delay:
        return QStringLiteral("delay");
    case Kind::drop:
        return QStringLiteral("drop");
    case Kind::garbage:
        return QStringLiteral("garbage");
    case Kind::bytes:
        return QStringLiteral("bytes");
    }
    // Reached only for a value outside the enumerators; it yields an empty name.
    return {};
}

// Tries each kind's name with an exact, case-sensitive match. An empty or unknown name gives
// nullopt.
std::optional<ShareSimulator::Fault::Kind> kindFromName(const QString& name) {
    using Kind = ShareSimulator::Fault::Kind;
    for (const auto kind : {Kind::status, Kind::delay, Kind::drop, Kind::garbage, Kind::bytes}) {
        if (kindName(kind) == name) {
            return kind;
        }
    }
    return std::nullopt;
}

QString toQString(const std::string& text) {
    // The explicit size keeps embedded zero bytes that a plain C-string conversion would cut off.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string toStd(const QByteArray& bytes) {
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Writes JSON with no whitespace, which is the form every reply body takes.
QByteArray compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray compact(const QJsonArray& array) {
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// Splits the text after the first '?' on '&' and percent-decodes each name and value. Empty parts
// are skipped, and a part with no '=' gets an empty value. Order and duplicates are kept, and the
// lookups elsewhere return the first match. For example, "p?x=1&&y&x=2" gives (x,"1"), (y,""),
// (x,"2").
QList<std::pair<QString, QString>> parseQuery(const std::string& target) {
    QList<std::pair<QString, QString>> items;
    const auto mark = target.find('?');
    if (mark == std::string::npos) {
        return items;
    }
    const QByteArray query = QByteArray::fromStdString(target.substr(mark + 1));
    for (const QByteArray& part : query.split('&')) {
        if (part.isEmpty()) {
            continue;
        }
        const auto equals = part.indexOf('=');
        const QByteArray name = equals < 0 ? part : part.left(equals);
        const QByteArray value = equals < 0 ? QByteArray() : part.mid(equals + 1);
        items.append({QUrl::fromPercentEncoding(name), QUrl::fromPercentEncoding(value)});
    }
    return items;
}

// Returns the port in host byte order for IPv4 and IPv6 addresses. Any other family gives -1,
// which never equals a bound port.
int portOf(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) {
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    }
    if (address.ss_family == AF_INET6) {
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    }
    return -1;
}

// httplib does not hand its sockets out, so find accepted connections by their ports and shut
// them down: the client sees the connection close, and httplib's thread stops waiting on it.
// A remotePort of -1 means every connection to localPort.
void shutDownConnections(int localPort, int remotePort) {
    // The scan stops at the soft limit on open descriptors, capped at 65536. If getrlimit fails,
    // the cap itself is used.
    rlimit limit{};
    const int highest = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 65536
                            ? static_cast<int>(limit.rlim_cur)
                            : 65536;
    // Every descriptor number is probed. Numbers that are not connected sockets fail getsockname
    // or getpeername and are skipped, including the listening socket, which has no peer.
    for (int fd = 0; fd < highest; ++fd) {
        sockaddr_storage local{};
        sockaddr_storage peer{};
        socklen_t localSize = sizeof local;
        socklen_t peerSize = sizeof peer;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0 ||
            getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) {
            continue;
        }
        // A descriptor counts only if its local port is the listener's; with a given remote port,
        // the scan stops at the first match.
        if (portOf(local) == localPort && (remotePort == -1 || portOf(peer) == remotePort)) {
            ::shutdown(fd, SHUT_RDWR);
            if (remotePort != -1) {
                return;
            }
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Fault and LoggedRequest

ShareSimulator::Fault ShareSimulator::Fault::httpStatus(int status, QString code, QString message) {
    // The returned fault has only the status fields set; the other fields keep their defaults.
    Fault fault;
    fault.kind = Kind::status;
    fault.status = status;
    fault.code = std::move(code);
    fault.message = std::move(message);
    return fault;
}

ShareSimulator::Fault ShareSimulator::Fault::rawStatus(int status, QByteArray body) {
    // Builds on httpStatus and adds a raw body. handleShare sends that body as it is instead of a
    // JSON envelope.
    Fault fault = httpStatus(status);
    fault.body = std::move(body);
    return fault;
}

// After waiting, a delay fault still lets the real service answer the request (see handleShare).
ShareSimulator::Fault ShareSimulator::Fault::delay(int milliseconds) {
    Fault fault;
    fault.kind = Kind::delay;
    fault.delayMs = milliseconds;
    return fault;
}

// handleShare shuts the client's connection down instead of answering.
ShareSimulator::Fault ShareSimulator::Fault::drop() {
    Fault fault;
    fault.kind = Kind::drop;
    return fault;
}

// handleShare answers with status 200 and a fixed body that is not valid JSON.
ShareSimulator::Fault ShareSimulator::Fault::garbage() {
    Fault fault;
    fault.kind = Kind::garbage;
    return fault;
}

// handleShare answers with status 200 and this many spaces, with the first and last replaced by
// '[' and ']' when there are at least two.
ShareSimulator::Fault ShareSimulator::Fault::bodyOfSize(qint64 bytes) {
    Fault fault;
    fault.kind = Kind::bytes;
    fault.bytes = bytes;
    return fault;
}

// Returns a copy. takeFault matches a request whose path ends with this suffix, so an empty suffix
// matches every path.
ShareSimulator::Fault ShareSimulator::Fault::onPath(QString suffix) const {
    Fault fault = *this;
    fault.pathSuffix = std::move(suffix);
    return fault;
}

// Returns a copy. takeFault counts a positive value down and removes the fault at zero, while a
// negative value never runs out.
ShareSimulator::Fault ShareSimulator::Fault::times(int n) const {
    Fault fault = *this;
    fault.count = n;
    return fault;
}

// Writes every field, including those the kind ignores. The body is included only when one is set,
// read as UTF-8.
QJsonObject ShareSimulator::Fault::toJson() const {
    QJsonObject object{
        {QStringLiteral("kind"), kindName(kind)}, {QStringLiteral("status"), status},
        {QStringLiteral("code"), code},           {QStringLiteral("message"), message},
        {QStringLiteral("delayMs"), delayMs},     {QStringLiteral("bytes"), bytes},
        {QStringLiteral("path"), pathSuffix},     {QStringLiteral("count"), count}};
    if (body) {
        object.insert(QStringLiteral("body"), QString::fromUtf8(*body));
    }
    return object;
}

// Checks every field before it returns a fault. On failure it writes the text of the first failed
// check to `error` when that is given. A missing or null number takes its default: status 500,
// delayMs 0, bytes 0, count 1.
std::optional<ShareSimulator::Fault> ShareSimulator::Fault::fromJson(const QJsonObject& object,
                                                                     QString* error) {
    const auto fail = [error](const QString& text) -> std::optional<Fault> {
        if (error != nullptr) {
            *error = text;
        }
        return std::nullopt;
    };
    const auto kind = kindFromName(object.value(QStringLiteral("kind")).toString());
    if (!kind) {
        return fail(QStringLiteral("\"kind\" must be one of status, delay, drop, garbage, bytes"));
    }
    Fault fault;
    fault.kind = *kind;
    // Accepts only JSON numbers with no fractional part and a magnitude of at most 1e15, so the
    // cast to qint64 is exact. For example, 3.0 gives 3, while 2.5 or the string "3" gives
    // nullopt.
    const auto integer = [&object](const QString& key, qint64 fallback) -> std::optional<qint64> {
        const QJsonValue value = object.value(key);
        if (value.isUndefined() || value.isNull()) {
            return fallback;
        }
        const double number = value.toDouble(std::nan(""));
        if (!value.isDouble() || number != std::trunc(number) || std::abs(number) > 1e15) {
            return std::nullopt;
        }
        return static_cast<qint64>(number);
    };
    const auto status = integer(QStringLiteral("status"), 500);
    const auto delay = integer(QStringLiteral("delayMs"), 0);
    const auto bytes = integer(QStringLiteral("bytes"), 0);
    const auto count = integer(QStringLiteral("count"), 1);
    // The status range is checked for every kind, even kinds that never use the status.
    if (!status || *status < 100 || *status > 599) {
        return fail(QStringLiteral("\"status\" must be an HTTP status between 100 and 599"));
    }
    if (!delay || *delay < 0 || *delay > 600000) {
        return fail(QStringLiteral("\"delayMs\" must be between 0 and 600000"));
    }
    if (!bytes || *bytes < 0 || *bytes > 64 * 1024 * 1024) {
        return fail(QStringLiteral("\"bytes\" must be between 0 and 67108864"));
    }
    // Zero and values above 1000000 are rejected. A negative count is accepted and never runs out
    // in takeFault.
    if (!count || *count == 0 || *count > 1000000) {
        return fail(QStringLiteral("\"count\" must be a positive number, or negative for ever"));
    }
    // The text fields must be strings when they are present. Missing or null text fields become
    // empty strings below.
    for (const auto* key : {"code", "message", "path", "body"}) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (!value.isUndefined() && !value.isNull() && !value.isString()) {
            return fail(QStringLiteral("\"%1\" must be a string").arg(QLatin1String(key)));
        }
    }
    fault.status = static_cast<int>(*status);
    fault.delayMs = static_cast<int>(*delay);
    fault.bytes = *bytes;
    fault.count = static_cast<int>(*count);
    fault.code = object.value(QStringLiteral("code")).toString();
    fault.message = object.value(QStringLiteral("message")).toString();
    fault.pathSuffix = object.value(QStringLiteral("path")).toString();
    // The body is set only when it is a string, so without one a status fault is answered with a
    // JSON envelope.
    if (object.value(QStringLiteral("body")).isString()) {
        fault.body = object.value(QStringLiteral("body")).toString().toUtf8();
    }
    return fault;
}

// Header names are compared case-insensitively, and the first matching header wins.
std::optional<QString> ShareSimulator::LoggedRequest::header(QStringView name) const {
    for (const auto& [key, value] : headers) {
        if (QStringView(key).compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return std::nullopt;
}

// Query names are compared case-sensitively, and the first matching item wins.
std::optional<QString> ShareSimulator::LoggedRequest::queryValue(QStringView name) const {
    for (const auto& [key, value] : query) {
        if (key == name) {
            return value;
        }
    }
    return std::nullopt;
}

// The query is written as [name, value] pairs so that order and duplicates survive. Headers become
// an object, where a later duplicate name replaces an earlier one. The fault is null when none was
// applied.
QJsonObject ShareSimulator::LoggedRequest::toJson() const {
    QJsonArray queryItems;
    for (const auto& [key, value] : query) {
        queryItems.append(QJsonArray{key, value});
    }
    QJsonObject headerObject;
    for (const auto& [key, value] : headers) {
        headerObject.insert(key, value);
    }
    return {{QStringLiteral("sequence"), sequence},
            {QStringLiteral("time"), simulatedTimeMs},
            {QStringLiteral("method"), method},
            {QStringLiteral("path"), path},
            {QStringLiteral("target"), target},
            {QStringLiteral("query"), queryItems},
            {QStringLiteral("headers"), headerObject},
            {QStringLiteral("body"), QString::fromUtf8(body)},
            {QStringLiteral("status"), status},
            {QStringLiteral("fault"), fault.isEmpty() ? QJsonValue() : QJsonValue(fault)}};
}

// ---------------------------------------------------------------------------------------------
// Implementation

struct ShareSimulator::Impl {
    // One session per login. expiresAtMs is in simulated time. expired is set by latestReadings
    // once the session times out, or by the expire-all calls, and it never clears.
    struct Session {
        QString accountName;
        qint64 expiresAtMs = 0;
        bool expired = false;
    };

    // A status of 0 marks a dropped connection. handleShare logs that 0 but sends 500 in the
    // response.
    struct Answer {
        int status = 200;
        QByteArray body;
        std::string contentType = jsonType;
    };

    // Members are initialised in declaration order, which matches this list. trace is built from
    // seed, so seed must stay declared before trace. Without a configured seed, one comes from
    // std::random_device.
    explicit Impl(Options o)
        : options(std::move(o))
        , seed(options.seed ? *options.seed : std::random_device{}())
        , trace(seed, options.scenario) {
        // Without an injected clock, the real system clock is used.
        if (!options.realClockMs) {
            options.realClockMs = systemNowMs;
        }
        // A zero, negative, NaN or infinite speed falls back to 1. A NaN fails `> 0`, so it is
        // caught too.
        if (!(options.speed > 0) || !std::isfinite(options.speed)) {
            options.speed = 1;
        }
        // Simulated time starts at startTimeMs, or at the real time when none is given, and both
        // clock anchors begin there.
        realBaseMs = options.realClockMs();
        startMs = options.startTimeMs ? *options.startTimeMs : realBaseMs;
        simBaseMs = startMs;
        frozen = options.frozen;
    }

    // Everything below that touches state expects `mutex` to be held unless it says otherwise.
    qint64 nowLocked() const {
        // When frozen, time stays at its base. Otherwise it is the base plus real elapsed time
        // times speed. For example, at speed 60, two real seconds move simulated time 120000 ms
        // past simBaseMs.
        if (frozen) {
            return simBaseMs;
        }
        const double elapsed = static_cast<double>(options.realClockMs() - realBaseMs);
        return simBaseMs + std::llround(elapsed * options.speed);
    }

    // Whole seconds since startMs, rounded down, so times before the start give negative offsets.
    qint64 offsetSeconds(qint64 timeMs) const { return floorDiv(timeMs - startMs, 1000); }

    // Walks back from the newest interval slot at or before now. It stops at the oldest history
    // index, at maxCount results, or at the first slot older than the `minutes` window. For
    // example, if now is 2.5 intervals after startMs, the walk starts at index 2. Slots where the
    // trace has no reading are skipped but still use up the window. A non-positive argument gives
    // an empty list.
    QList<Reading> readingsLocked(int minutes, int maxCount) const {
        QList<Reading> result;
        if (minutes <= 0 || maxCount <= 0) {
            return result;
        }
        const qint64 now = nowLocked();
        const qint64 oldest = now - qint64(minutes) * 60000;
        for (qint64 index = floorDiv(now - startMs, readingIntervalMs);
             index >= -SimulatedTrace::historyReadings && result.size() < maxCount; --index) {
            const qint64 time = startMs + index * readingIntervalMs;
            if (time < oldest) {
                break;
            }
            if (const auto reading = trace.reading(index)) {
                result.append({time, reading->valueMgdl, reading->trend});
            }
        }
        return result;
    }

    // Formats "Date(ms)", optionally with a ±HHMM offset. For example, offset -300 gives
    // "Date(1000-0500)" and offset 330 gives "+0530".
    QByteArray shareDate(qint64 ms, bool withZone) const {
        QByteArray text = "Date(" + QByteArray::number(ms);
        if (withZone) {
            const int offset = options.displayOffsetMinutes;
            const int size = std::abs(offset);
            text += (offset < 0 ? "-" : "+") +
                    QByteArray::number(size / 60).rightJustified(2, '0') +
                    QByteArray::number(size % 60).rightJustified(2, '0');
        }
        return text + ')';
    }

    // WT and ST carry no zone and DT carries the display offset. Value is a bare number and Trend
    // a quoted string. An empty list gives "[]".
    QByteArray readingsBody(const QList<Reading>& readings) const {
        // Written by hand to keep the service's key order.
        QByteArray body = "[";
        for (const Reading& reading : readings) {
            if (body.size() > 1) {
                body += ',';
            }
            body += R"({"WT":")" + shareDate(reading.timeMs, false) + R"(","ST":")" +
                    shareDate(reading.timeMs, false) + R"(","DT":")" +
                    shareDate(reading.timeMs, true) + R"(","Value":)" +
                    QByteArray::number(reading.valueMgdl) + R"(,"Trend":")" +
                    reading.trend.toUtf8() + "\"}";
        }
        return body + ']';
    }

    // Stamps the current simulated time in the display offset and in UTC, and escapes the code for
    // HTML. For example, an offset of -300 minutes gives the zone text "-05:00". It reads
    // nowLocked, so the mutex must be held.
    QString subCode(const QString& code, int status) const {
        const qint64 now = nowLocked();
        const QString utc = QDateTime::fromMSecsSinceEpoch(now, Qt::UTC)
                                .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        const int offset = options.displayOffsetMinutes;
        const QString local = QDateTime::fromMSecsSinceEpoch(now, Qt::OffsetFromUTC, offset * 60)
                                  .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        const QString zone = QStringLiteral("%1%2:%3")
                                 .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                                 .arg(std::abs(offset) / 60, 2, 10, QLatin1Char('0'))
                                 .arg(std::abs(offset) % 60, 2, 10, QLatin1Char('0'));
        return QStringLiteral(R"(<OnlineException DateThrownLocal="%1 %2" DateThrown="%3 +00:00" )"
                              R"(ErrorCode="%4" Type="1" Category="1" Severity="2" )"
                              R"(TypeString="Fault" CategoryString="Service" )"
                              R"(SeverityString="Major" HttpStatus="%5" />)")
            .arg(local, zone, utc, code.toHtmlEscaped())
            .arg(status);
    }

    // Builds the service's JSON error body with Code, Message, SubCode and TypeName. Because
    // subCode reads the clock, callers must hold the mutex, which is why handleShare locks before
    // calling it.
    Answer envelope(int status, const QString& code, const QString& message) const {
        return {status, compact(QJsonObject{
                            {QStringLiteral("Code"), code},
                            {QStringLiteral("Message"), message},
                            {QStringLiteral("SubCode"), subCode(code, status)},
                            {QStringLiteral("TypeName"), QStringLiteral("FaultException")}})};
    }

    // JSON-encodes the id by wrapping it in a one-element array and trimming the brackets. The
    // body is therefore a quoted JSON string, for example ["abc"] becomes "abc" with its quotes.
    static Answer identifier(const QString& id) {
        return {200,
                QJsonDocument(QJsonArray{id}).toJson(QJsonDocument::Compact).mid(1).chopped(1)};
    }

    // Account names are matched case-insensitively, and the first match is returned.
    const Account* findAccount(const QString& name) const {
        for (const Account& account : options.accounts) {
            if (account.name.compare(name, Qt::CaseInsensitive) == 0) {
                return &account;
            }
        }
        return nullptr;
    }

    // Each account's id is derived from its name and compared case-insensitively, so the id needs
    // no separate storage.
    const Account* findAccountById(const QString& id) const {
        for (const Account& account : options.accounts) {
            if (ShareSimulator::accountId(account.name).compare(id, Qt::CaseInsensitive) == 0) {
                return &account;
            }
        }
        return nullptr;
    }

    // Reads the string fields of a JSON body; the failure answer names the first one missing.
    std::variant<QJsonObject, Answer> bodyFields(const QByteArray& body,
                                                 std::initializer_list<const char*> keys) const {
        // The checks run in order: valid JSON object, then each required key, then a registered
        // applicationId. Both callers list applicationId as required, so a missing one is reported
        // as missing, not as unregistered.
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(body, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            return envelope(500, QStringLiteral("InvalidArgument"),
                            QStringLiteral("The request body is not a JSON object."));
        }
        const QJsonObject object = document.object();
        for (const char* key : keys) {
            const QJsonValue value = object.value(QLatin1String(key));
            if (!value.isString() || value.toString().isEmpty()) {
                return envelope(
                    500, QStringLiteral("InvalidArgument"),
                    QStringLiteral("Argument is missing or empty. [%1]").arg(QLatin1String(key)));
            }
        }
        const QString applicationId = object.value(QStringLiteral("applicationId")).toString();
        if (!knownApplicationIds.contains(applicationId, Qt::CaseInsensitive)) {
            return envelope(500, QStringLiteral("InvalidArgument"),
                            QStringLiteral("Application is not registered. [ApplicationId = %1]")
                                .arg(applicationId));
        }
        return object;
    }

    // Returns the account id and creates no session. It changes no state.
    Answer authenticate(const QByteArray& body) const {
        auto fields = bodyFields(body, {"accountName", "password", "applicationId"});
        if (auto* failure = std::get_if<Answer>(&fields)) {
            return *failure;
        }
        const QJsonObject& object = std::get<QJsonObject>(fields);
        const QString name = object.value(QStringLiteral("accountName")).toString();
        const Account* account = findAccount(name);
        if (account == nullptr) {
            return envelope(
                500, QStringLiteral("SSO_AuthenticateAccountNotFound"),
                QStringLiteral("Publisher account not found. [AccountName = %1]").arg(name));
        }
        if (object.value(QStringLiteral("password")).toString() != account->password) {
            return envelope(500, QStringLiteral("AccountPasswordInvalid"),
                            QStringLiteral("Publisher account password failed"));
        }
        return identifier(ShareSimulator::accountId(account->name));
    }

    // Each successful login adds a new session and leaves earlier sessions in place.
    Answer login(const QByteArray& body) {
        auto fields = bodyFields(body, {"accountId", "password", "applicationId"});
        if (auto* failure = std::get_if<Answer>(&fields)) {
            return *failure;
        }
        const QJsonObject& object = std::get<QJsonObject>(fields);
        const QString id = object.value(QStringLiteral("accountId")).toString();
        const Account* account = findAccountById(id);
        if (account == nullptr) {
            return envelope(
                500, QStringLiteral("SSO_AuthenticateAccountNotFound"),
                QStringLiteral("Publisher account not found. [AccountId = %1]").arg(id));
        }
        if (object.value(QStringLiteral("password")).toString() != account->password) {
            return envelope(500, QStringLiteral("AccountPasswordInvalid"),
                            QStringLiteral("Publisher account password failed"));
        }
        // QUuid writes lowercase hex, and latestReadings lowercases the requested id, so session
        // lookup ignores case.
        const QString session = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // The session expires sessionLifetime seconds of simulated time after this moment.
        sessions.insert(
            session,
            {account->name, nowLocked() + qint64(options.sessionLifetime.count()) * 1000, false});
        return identifier(session);
    }

    Answer latestReadings(const QList<std::pair<QString, QString>>& query) {
        const auto value = [&query](const QString& name) -> std::optional<QString> {
            for (const auto& [key, item] : query) {
                if (key == name) {
                    return item;
                }
            }
            return std::nullopt;
        };
        const QString id = value(QStringLiteral("sessionId")).value_or(QString());
        // Lowercased to match the lowercase keys created by login.
        const auto session = sessions.find(id.toLower());
        if (session == sessions.end()) {
            return envelope(
                500, QStringLiteral("SessionIdNotFound"),
                QStringLiteral("Failed to find session object. [SessionId = %1]").arg(id));
        }
        // Once seen past its expiry, a session stays expired, even if advanceTime later moves the
        // clock backwards.
        if (session->expired || nowLocked() >= session->expiresAtMs) {
            session->expired = true;
            return envelope(
                500, QStringLiteral("SessionNotValid"),
                QStringLiteral("Session not active or timed out. [SessionId = %1]").arg(id));
        }
        bool minutesOk = false;
        bool countOk = false;
        // A missing parameter turns into an empty string, which fails toInt and leads to
        // InvalidArgument. Zero or negative values pass this check and give "[]".
        const int minutes = value(QStringLiteral("minutes")).value_or(QString()).toInt(&minutesOk);
        const int maxCount = value(QStringLiteral("maxCount")).value_or(QString()).toInt(&countOk);
        if (!minutesOk || !countOk) {
            return envelope(500, QStringLiteral("InvalidArgument"),
                            QStringLiteral("minutes and maxCount must be integers."));
        }
        return {200, readingsBody(readingsLocked(minutes, maxCount))};
    }

    Answer service(const httplib::Request& request, const QList<std::pair<QString, QString>>& query,
                   const QString& path) {
        // `known` compares exact operation names, so the endsWith dispatch below cannot pick the
        // wrong handler.
        const QString operation = path.mid(servicePrefix.size());
        const bool known = operation == QLatin1String("General/AuthenticatePublisherAccount") ||
                           operation == QLatin1String("General/LoginPublisherAccountById") ||
                           operation == QLatin1String("Publisher/ReadPublisherLatestGlucoseValues");
        // Unknown paths get 404 before the method is checked, so any method on an unknown path
        // gets 404, not 405.
        if (!path.startsWith(servicePrefix) || !known) {
            return {404, "<html><body>Endpoint not found.</body></html>", "text/html"};
        }
        if (request.method != "POST") {
            return {405, "<html><body>Method not allowed.</body></html>", "text/html"};
        }
        const QByteArray body = QByteArray::fromStdString(request.body);
        // The lock is taken only after routing. authenticate, login and latestReadings all rely on
        // it.
        std::lock_guard lock(mutex);
        if (operation.endsWith(QLatin1String("AuthenticatePublisherAccount"))) {
            return authenticate(body);
        }
        if (operation.endsWith(QLatin1String("LoginPublisherAccountById"))) {
            return login(body);
        }
        return latestReadings(query);
    }

    // Returns the first queued fault, in queue order, whose suffix ends the path. The copy is made
    // before the count drops, so it carries the count it had when taken.
    std::optional<Fault> takeFault(const QString& path) {
        std::lock_guard lock(mutex);
        for (auto it = faults.begin(); it != faults.end(); ++it) {
            if (!path.endsWith(it->pathSuffix)) {
                continue;
            }
            Fault fault = *it;
            if (it->count > 0 && --it->count == 0) {
                faults.erase(it);
            }
            return fault;
        }
        return std::nullopt;
    }

    // Waits without holding up stop().
    void pause(int milliseconds) {
        // Waits on stopSignal, so stop() wakes it at once and the worker thread does not hold up
        // the join.
        std::unique_lock lock(mutex);
        stopSignal.wait_for(lock, std::chrono::milliseconds(milliseconds),
                            [this] { return stopping; });
    }

    // Logs the request first, then takes a fault, then either serves the request or acts out the
    // fault. The answer is recorded in the log before anything is written to the client.
    void handleShare(const httplib::Request& request, httplib::Response& response) {
        LoggedRequest entry;
        entry.method = toQString(request.method);
        entry.path = toQString(request.path);
        entry.target = toQString(request.target);
        entry.query = parseQuery(request.target);
        // httplib adds the connection's addresses and ports as pseudo-headers. Removing them keeps
        // only the client's own headers in the log.
        for (const auto& [key, value] : request.headers) {
            if (key != "REMOTE_ADDR" && key != "REMOTE_PORT" && key != "LOCAL_ADDR" &&
                key != "LOCAL_PORT") {
                entry.headers.append({toQString(key), toQString(value)});
            }
        }
        entry.body = QByteArray::fromStdString(request.body);
        {
            std::lock_guard lock(mutex);
            entry.sequence = ++lastSequence;
            entry.simulatedTimeMs = nowLocked();
            // A simulator left running for days must not grow without end.
            while (!log.isEmpty() && log.size() >= options.maxLoggedRequests) {
                log.removeFirst();
            }
            if (options.maxLoggedRequests > 0) {
                log.append(entry);
            }
        }

        // Taken under its own lock after logging, so two concurrent requests never take the same
        // single-use fault.
        const std::optional<Fault> fault = takeFault(entry.path);
        // Any fault with delayMs waits first, whatever its kind, so a status fault with a delay
        // fails late.
        if (fault && fault->delayMs > 0) {
            pause(fault->delayMs);
        }
        Answer answer;
        using Kind = Fault::Kind;
        // No fault, or a fault that is only a delay, gets the real service answer.
        if (!fault || fault->kind == Kind::delay) {
            answer = service(request, entry.query, entry.path);
        } else if (fault->kind == Kind::status) {
            if (fault->body) {
                answer = {fault->status, *fault->body};
            } else {
                std::lock_guard lock(mutex);
                answer = envelope(fault->status, fault->code, fault->message);
            }
        } else if (fault->kind == Kind::garbage) {
            answer = {200, QByteArray("<html>\x01\xff{\"Value\": garbage,]]")};
        } else if (fault->kind == Kind::bytes) {
            // For example, 5 bytes give "[   ]", while 1 byte gives a single space.
            const auto size = static_cast<qsizetype>(fault->bytes);
            QByteArray body(size, ' ');
            if (size >= 2) {
                body[0] = '[';
                body[size - 1] = ']';
            }
            answer = {200, body};
        } else {
            // Only a drop fault reaches here, and its status of 0 is what goes into the log.
            answer = {0, {}};
        }
        // Logged before anything reaches the client, so a test that has its answer also sees
        // the log entry complete.
        {
            std::lock_guard lock(mutex);
            // The entry may already have been trimmed from the log, in which case nothing is
            // updated.
            for (auto& logged : log) {
                if (logged.sequence == entry.sequence) {
                    logged.status = answer.status;
                    logged.fault = fault ? kindName(fault->kind) : QString();
                }
            }
        }
        if (fault && fault->kind == Kind::drop) {
            // The connection is closed after logging, so the response set below has no open
            // connection left to reach. start() ignores SIGPIPE so that writing to it does not end
            // the process.
            shutDownConnections(request.local_port, request.remote_port);
        }
        // 0 cannot be sent as a status, so 500 goes out instead.
        response.status = answer.status == 0 ? 500 : answer.status;
        response.set_content(toStd(answer.body), answer.contentType.c_str());
    }

    void handleControl(const httplib::Request& request, httplib::Response& response);

    void switchLocked(SimScenario scenario) {
        // Passes the trace the current simulated offset in seconds as the point of the switch.
        trace.switchScenario(offsetSeconds(nowLocked()), scenario);
        currentScenario = scenario;
    }

    void advanceLocked(qint64 milliseconds) {
        // Moves both anchors so that later nowLocked calls count from the new time. This works
        // while frozen too, and a negative amount moves time backwards.
        simBaseMs = nowLocked() + milliseconds;
        realBaseMs = options.realClockMs();
    }

    void setFrozenLocked(bool freeze) {
        // Rebases before changing the flag so that time does not jump. For example, after freezing
        // at T for ten real seconds, resuming continues from T, not from T plus ten seconds times
        // speed.
        simBaseMs = nowLocked();
        realBaseMs = options.realClockMs();
        frozen = freeze;
    }

    QJsonObject stateLocked() const {
        QJsonArray accounts;
        for (const Account& account : options.accounts) {
            accounts.append(QJsonObject{
                {QStringLiteral("name"), account.name},
                {QStringLiteral("accountId"), ShareSimulator::accountId(account.name)}});
        }
        // The newest reading within the last day. It is null when the trace has none in that
        // window.
        const QList<Reading> newest = readingsLocked(1440, 1);
        QJsonValue newestJson;
        if (!newest.isEmpty()) {
            newestJson = QJsonObject{{QStringLiteral("time"), newest.first().timeMs},
                                     {QStringLiteral("value"), newest.first().valueMgdl},
                                     {QStringLiteral("trend"), newest.first().trend}};
        }
        qsizetype active = 0;
        const qint64 now = nowLocked();
        // Counts live sessions without marking any of them expired; only latestReadings sets that
        // flag.
        for (const Session& session : sessions) {
            active += !session.expired && now < session.expiresAtMs ? 1 : 0;
        }
        return {{QStringLiteral("now"), now},
                {QStringLiteral("start"), startMs},
                {QStringLiteral("speed"), options.speed},
                {QStringLiteral("frozen"), frozen},
                {QStringLiteral("seed"), QString::number(seed)},
                {QStringLiteral("scenario"), simScenarioName(currentScenario)},
                {QStringLiteral("sessionLifetime"), qint64(options.sessionLifetime.count())},
                {QStringLiteral("activeSessions"), active},
                {QStringLiteral("pendingFaults"), faults.size()},
                {QStringLiteral("loggedRequests"), log.size()},
                {QStringLiteral("accounts"), accounts},
                {QStringLiteral("newest"), newestJson}};
    }

    // The constructor may adjust these options: the clock and the speed.
    Options options;
    const std::uint64_t seed;
    // Mutable so that const methods and getters can lock it.
    mutable std::mutex mutex;
    std::condition_variable stopSignal;
    bool stopping = false;
    SimulatedTrace trace;
    // Initialised from options, which is declared before it and so is already set.
    SimScenario currentScenario = options.scenario;
    qint64 startMs = 0;
    qint64 simBaseMs = 0;
    qint64 realBaseMs = 0;
    bool frozen = false;
    QHash<QString, Session> sessions;
    QList<Fault> faults;
    QList<LoggedRequest> log;
    qint64 lastSequence = 0;

    // Created by each start() and reset by stop().
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    // Atomic because port() and rootUrl() read it without taking the mutex.
    std::atomic<quint16> port = 0;
    QString error;
};

namespace {

// Every control reply is JSON, including error replies.
void reply(httplib::Response& response, int status, const QByteArray& body) {
    response.status = status;
    response.set_content(toStd(body), jsonType);
}

// Error replies take the form {"error": message}.
void replyError(httplib::Response& response, int status, const QString& message) {
    reply(response, status, compact(QJsonObject{{QStringLiteral("error"), message}}));
}

// An empty body counts as an empty object, so body-less GET and POST requests pass. Invalid JSON
// gives nullopt. Any valid document is returned, whether array or object.
std::optional<QJsonDocument> jsonBody(const httplib::Request& request) {
    if (request.body.empty()) {
        return QJsonDocument(QJsonObject());
    }
    QJsonParseError error{};
    QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromStdString(request.body), &error);
    if (error.error != QJsonParseError::NoError) {
        return std::nullopt;
    }
    return document;
}

} // namespace

void ShareSimulator::Impl::handleControl(const httplib::Request& request,
                                         httplib::Response& response) {
    // Routing uses the path after the control prefix together with the HTTP method.
    const QString what = toQString(request.path).mid(controlPrefix.size());
    const QList<std::pair<QString, QString>> query = parseQuery(request.target);
    const auto queryValue = [&query](const QString& name) -> std::optional<QString> {
        for (const auto& [key, value] : query) {
            if (key == name) {
                return value;
            }
        }
        return std::nullopt;
    };
    const bool get = request.method == "GET";
    const bool post = request.method == "POST";
    const bool remove = request.method == "DELETE";
    const std::optional<QJsonDocument> body = jsonBody(request);
    // The body is parsed for every control request, including GET, so invalid JSON fails any route
    // with 400 before routing.
    if (!body) {
        replyError(response, 400, QStringLiteral("The request body is not valid JSON."));
        return;
    }
    // For an array body, object() is empty, so only the faults route reads an array.
    const QJsonObject object = body->object();

    if (what == QLatin1String("state") && get) {
        std::lock_guard lock(mutex);
        reply(response, 200, compact(stateLocked()));
    } else if (what == QLatin1String("requests") && get) {
        QJsonArray array;
        std::lock_guard lock(mutex);
        for (const LoggedRequest& entry : log) {
            array.append(entry.toJson());
        }
        reply(response, 200, compact(array));
    } else if ((what == QLatin1String("requests") && remove) ||
               (what == QLatin1String("requests/clear") && post)) {
        std::lock_guard lock(mutex);
        log.clear();
        reply(response, 200, compact(QJsonObject{{QStringLiteral("cleared"), true}}));
    } else if (what == QLatin1String("faults") && get) {
        QJsonArray array;
        std::lock_guard lock(mutex);
        for (const Fault& fault : faults) {
            array.append(fault.toJson());
        }
        reply(response, 200, compact(array));
    } else if (what == QLatin1String("faults") && post) {
        QList<Fault> parsed;
        // Takes a single object or an array of objects. All items are parsed before any is queued,
        // so one bad item queues none.
        const QJsonArray items = body->isArray() ? body->array() : QJsonArray{object};
        for (const QJsonValue& item : items) {
            QString problem;
            const auto fault = item.isObject() ? Fault::fromJson(item.toObject(), &problem)
                                               : std::optional<Fault>();
            if (!fault) {
                replyError(response, 400,
                           problem.isEmpty() ? QStringLiteral("A fault must be a JSON object.")
                                             : problem);
                return;
            }
            parsed.append(*fault);
        }
        std::lock_guard lock(mutex);
        faults.append(parsed);
        reply(response, 200, compact(QJsonObject{{QStringLiteral("queued"), parsed.size()}}));
    } else if ((what == QLatin1String("faults") && remove) ||
               (what == QLatin1String("faults/clear") && post)) {
        std::lock_guard lock(mutex);
        faults.clear();
        reply(response, 200, compact(QJsonObject{{QStringLiteral("cleared"), true}}));
    } else if (what == QLatin1String("sessions/expire") && post) {
        std::lock_guard lock(mutex);
        for (Session& session : sessions) {
            session.expired = true;
        }
        reply(response, 200, compact(QJsonObject{{QStringLiteral("expired"), sessions.size()}}));
    } else if (what == QLatin1String("scenario") && post) {
        // The query parameter "name" takes precedence over the body's "scenario".
        const QString name = queryValue(QStringLiteral("name"))
                                 .value_or(object.value(QStringLiteral("scenario")).toString());
        const auto scenario = simScenarioFromName(name);
        if (!scenario) {
            replyError(response, 400,
                       QStringLiteral("Unknown scenario \"%1\"; use normal, steady, falling, "
                                      "high or outage.")
                           .arg(name));
            return;
        }
        std::lock_guard lock(mutex);
        switchLocked(*scenario);
        reply(response, 200, compact(stateLocked()));
    } else if (what == QLatin1String("time/advance") && post) {
        bool ok = false;
        // The query parameter wins. Otherwise the body's number is turned into text and parsed, so
        // a missing value advances by 0 seconds.
        const double seconds =
            queryValue(QStringLiteral("seconds"))
                .value_or(QString::number(object.value(QStringLiteral("seconds")).toDouble()))
                .toDouble(&ok);
        if (!ok || !std::isfinite(seconds) || std::abs(seconds) > 1e9) {
            replyError(response, 400, QStringLiteral("\"seconds\" must be a number."));
            return;
        }
        std::lock_guard lock(mutex);
        // Rounds to whole milliseconds; for example, 1.5 seconds becomes 1500 ms.
        advanceLocked(std::llround(seconds * 1000));
        reply(response, 200, compact(stateLocked()));
    } else if ((what == QLatin1String("time/freeze") || what == QLatin1String("time/resume")) &&
               post) {
        std::lock_guard lock(mutex);
        setFrozenLocked(what == QLatin1String("time/freeze"));
        reply(response, 200, compact(stateLocked()));
    } else if (what == QLatin1String("readings") && get) {
        // By default, one day of readings and at most 288 of them. Text that is not an integer
        // turns into 0, which gives "[]".
        const int minutes =
            queryValue(QStringLiteral("minutes")).value_or(QStringLiteral("1440")).toInt();
        const int maxCount =
            queryValue(QStringLiteral("maxCount")).value_or(QStringLiteral("288")).toInt();
        std::lock_guard lock(mutex);
        reply(response, 200, readingsBody(readingsLocked(minutes, maxCount)));
    } else {
        replyError(response, 404,
                   QStringLiteral("No control request %1 %2.")
                       .arg(toQString(request.method), toQString(request.path)));
    }
}

// ---------------------------------------------------------------------------------------------
// ShareSimulator

ShareSimulator::ShareSimulator()
    : ShareSimulator(Options()) {}

ShareSimulator::ShareSimulator(Options options)
    : _impl(std::make_unique<Impl>(std::move(options))) {}

// Stopping here joins the server thread before Impl and the handler's reference to it are
// destroyed.
ShareSimulator::~ShareSimulator() {
    stop();
}

// Does nothing more while the server thread is still running.
bool ShareSimulator::start() {
    Impl& d = *_impl;
    if (d.thread.joinable()) {
        return true;
    }
    // A client that goes away mid-answer must not kill the process.
    struct sigaction current {};
    // Only the default action is replaced; a handler the program already installed is kept.
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        std::signal(SIGPIPE, SIG_IGN);
    }
    {
        // Cleared so that pause() waits properly after a restart.
        std::lock_guard lock(d.mutex);
        d.stopping = false;
        d.error.clear();
    }
    d.server = std::make_unique<httplib::Server>();
    // At least one worker, even if workerThreads is zero or negative.
    const auto workers = static_cast<size_t>(std::max(1, d.options.workerThreads));
    d.server->new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
    // Request bodies are limited to 4 MiB, and idle keep-alive connections to 5 seconds.
    d.server->set_payload_max_length(4 * 1024 * 1024);
    d.server->set_keep_alive_timeout(5);
    // httplib writes the headers and the body of an answer separately; with Nagle's algorithm
    // the body then waits for the client's delayed acknowledgement, about 40 ms an answer.
    // Accepted sockets inherit the option from the listening one. (CPPHTTPLIB_TCP_NODELAY would
    // not reach the compiled library that the server's constructor lives in.)
    d.server->set_tcp_nodelay(true);
    // Captures Impl by reference. The server holding it is reset in stop(), which runs before Impl
    // is destroyed.
    const auto handler = [&d](const httplib::Request& request, httplib::Response& response) {
        if (QString::fromStdString(request.path).startsWith(controlPrefix)) {
            d.handleControl(request, response);
        } else {
            d.handleShare(request, response);
        }
    };
    // Every method on every path goes through the same handler, which routes by prefix.
    d.server->Get(".*", handler);
    d.server->Post(".*", handler);
    d.server->Put(".*", handler);
    d.server->Delete(".*", handler);
    d.server->Patch(".*", handler);

    const std::string host = d.options.host.toStdString();
    int bound = -1;
    // Port 0 asks for any free port, and the bound port is then stored in d.port.
    if (d.options.port == 0) {
        bound = d.server->bind_to_any_port(host);
    } else if (d.server->bind_to_port(host, d.options.port)) {
        bound = d.options.port;
    }
    if (bound <= 0) {
        std::lock_guard lock(d.mutex);
        // The thread is never started, so isRunning() stays false and errorString() explains why.
        d.error =
            QStringLiteral("Cannot listen on %1 port %2.").arg(d.options.host).arg(d.options.port);
        d.server.reset();
        return false;
    }
    d.port = static_cast<quint16>(bound);
    // Runs the accept loop on its own thread. Handlers run on the pool's workers.
    d.thread = std::thread([&d] { d.server->listen_after_bind(); });
    // stop() only works once the accept loop runs.
    while (!d.server->is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The order matters. The stopping flag and notify wake any delayed handler. server->stop ends the
// accept loop. Shutting down the sockets frees workers held by idle connections. Only then can
// join return.
void ShareSimulator::stop() {
    Impl& d = *_impl;
    if (!d.thread.joinable()) {
        return;
    }
    {
        std::lock_guard lock(d.mutex);
        d.stopping = true;
    }
    d.stopSignal.notify_all();
    d.server->stop();
    // Idle keep-alive connections would otherwise hold the worker threads for their timeout.
    shutDownConnections(d.port, -1);
    d.thread.join();
    d.server.reset();
    d.port = 0;
}

bool ShareSimulator::isRunning() const {
    // True from a successful start() until stop().
    return _impl->thread.joinable();
}

QString ShareSimulator::errorString() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->error;
}

quint16 ShareSimulator::port() const {
    // 0 when the server is not running.
    return _impl->port;
}

QUrl ShareSimulator::rootUrl() const {
    QString host = _impl->options.host;
    if (host.contains(QLatin1Char(':'))) {
        host = QLatin1Char('[') + host + QLatin1Char(']');
    }
    return QUrl(QStringLiteral("http://%1:%2/").arg(host).arg(_impl->port));
}

QUrl ShareSimulator::baseUrl() const {
    // The prefix is an absolute path, so it replaces the root's path.
    return rootUrl().resolved(QUrl(servicePrefix));
}

void ShareSimulator::queueFault(const Fault& fault) {
    // Unlike Fault::fromJson, this queues the fault without checking any of its fields.
    std::lock_guard lock(_impl->mutex);
    _impl->faults.append(fault);
}

void ShareSimulator::clearFaults() {
    std::lock_guard lock(_impl->mutex);
    _impl->faults.clear();
}

QList<ShareSimulator::Fault> ShareSimulator::pendingFaults() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->faults;
}

QList<ShareSimulator::LoggedRequest> ShareSimulator::requestLog() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->log;
}

void ShareSimulator::clearRequestLog() {
    std::lock_guard lock(_impl->mutex);
    _impl->log.clear();
}

void ShareSimulator::expireAllSessions() {
    std::lock_guard lock(_impl->mutex);
    for (auto& session : _impl->sessions) {
        session.expired = true;
    }
}

void ShareSimulator::setScenario(SimScenario scenario) {
    std::lock_guard lock(_impl->mutex);
    _impl->switchLocked(scenario);
}

SimScenario ShareSimulator::scenario() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->currentScenario;
}

qint64 ShareSimulator::nowMs() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->nowLocked();
}

qint64 ShareSimulator::startTimeMs() const {
    // Read without the lock because only the constructor sets it.
    return _impl->startMs;
}

void ShareSimulator::advanceTime(std::chrono::milliseconds simulated) {
    std::lock_guard lock(_impl->mutex);
    _impl->advanceLocked(simulated.count());
}

void ShareSimulator::setFrozen(bool frozen) {
    std::lock_guard lock(_impl->mutex);
    _impl->setFrozenLocked(frozen);
}

std::uint64_t ShareSimulator::seed() const {
    // Read without the lock because it never changes after construction.
    return _impl->seed;
}

QList<ShareSimulator::Reading> ShareSimulator::readings(int minutes, int maxCount) const {
    std::lock_guard lock(_impl->mutex);
    return _impl->readingsLocked(minutes, maxCount);
}

QString ShareSimulator::accountId(const QString& accountName) {
    // Stable per name, so a restarted simulator hands out the same identifier.
    static const QUuid space(QStringLiteral("6f1c2d3e-8a4b-4c5d-9e6f-7a8b9c0d1e2f"));
    // Lowercasing gives names that differ only in case the same id, in line with findAccount's
    // case-insensitive match.
    return QUuid::createUuidV5(space, accountName.toLower()).toString(QUuid::WithoutBraces);
}

QJsonObject ShareSimulator::stateJson() const {
    // Returns the same object as the control "state" request.
    std::lock_guard lock(_impl->mutex);
    return _impl->stateLocked();
}

} // namespace dorvelle
