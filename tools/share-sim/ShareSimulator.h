#pragma once

#include "SimulatedTrace.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace dorvelle {

// A stand-in for the Dexcom Share web service: a real HTTP server on its own thread that answers
// the three publisher requests under /ShareWebServices/Services/ with the service's own shapes,
// serves a synthetic glucose trace, and offers a control interface under /_sim/ (documented in
// tools/share-sim/README.md) that the C++ methods below mirror for in-process tests.
//
//     ShareSimulator sim;          // demo / demo, a normal day
//     sim.start();
//     QUrl url = sim.baseUrl();    // http://127.0.0.1:PORT/ShareWebServices/Services/
//     sim.queueFault(ShareSimulator::Fault::httpStatus(500, "SessionIdNotFound", "gone"));
//     ... sim.requestLog() ...
//
// Every method is safe to call from any thread while the server runs.
class ShareSimulator {
public:
    struct Account {
        QString name;
        QString password;
        bool operator==(const Account&) const = default;
    };

    struct Options {
        QString host = QStringLiteral("127.0.0.1");
        quint16 port = 0; // 0: any free port
        QList<Account> accounts = {{QStringLiteral("demo"), QStringLiteral("demo")}};
        std::chrono::seconds sessionLifetime{86400}; // measured on the simulated clock
        double speed = 1.0;                          // simulated seconds per real second
        std::optional<std::uint64_t> seed;           // absent: a different trace every run
        SimScenario scenario = SimScenario::normal;
        std::optional<qint64> startTimeMs;   // simulated time at start, Unix ms; absent: now
        bool frozen = false;                 // simulated time only moves through advanceTime()
        std::function<qint64()> realClockMs; // Unix ms; absent: the system clock
        int displayOffsetMinutes = -300;     // the zone written into "DT"
        // The request log keeps this many of the latest requests; 0 keeps none. Each costs a few
        // kilobytes, so a long-running in-process server with nobody reading the log keeps none.
        qsizetype maxLoggedRequests = 10000;
        // Threads answering requests; each open keep-alive connection holds one. A server with
        // a single client (the demo's) needs few, and every idle thread keeps its stack resident.
        int workerThreads = 16;
    };

    struct Fault {
        enum class Kind {
            status,  // answer with this status and a Code/Message envelope (or `body`)
            delay,   // wait delayMs, then answer normally
            drop,    // close the connection without an answer
            garbage, // 200 with a body that is not JSON
            bytes,   // 200 with a body of exactly `bytes` bytes (a JSON array padded with spaces)
        };
        Kind kind = Kind::status;
        int status = 500;
        QString code;
        QString message;
        std::optional<QByteArray> body; // replaces the envelope of a status fault
        int delayMs = 0;                // also honoured before the other kinds
        qint64 bytes = 0;
        QString pathSuffix; // empty: any Share request
        int count = 1;      // requests it applies to; negative: until cleared

        static Fault httpStatus(int status, QString code = {}, QString message = {});
        static Fault rawStatus(int status, QByteArray body);
        static Fault delay(int milliseconds);
        static Fault drop();
        static Fault garbage();
        static Fault bodyOfSize(qint64 bytes);
        Fault onPath(QString suffix) const;
        Fault times(int n) const;

        QJsonObject toJson() const;
        static std::optional<Fault> fromJson(const QJsonObject& object, QString* error = nullptr);
        bool operator==(const Fault&) const = default;
    };

    struct LoggedRequest {
        qint64 sequence = 0;
        qint64 simulatedTimeMs = 0;
        QString method;
        QString path;
        QString target;                             // path and query exactly as sent
        QList<std::pair<QString, QString>> query;   // decoded, in the order sent
        QList<std::pair<QString, QString>> headers; // as sent
        QByteArray body;
        int status = 0; // what the simulator answered; 0 for a dropped connection
        QString fault;  // name of the fault kind applied, empty if none

        std::optional<QString> header(QStringView name) const; // case-insensitive
        std::optional<QString> queryValue(QStringView name) const;
        QJsonObject toJson() const;
        bool operator==(const LoggedRequest&) const = default;
    };

    struct Reading {
        qint64 timeMs = 0;
        int valueMgdl = 0;
        QString trend;
        bool operator==(const Reading&) const = default;
    };

    ShareSimulator();
    explicit ShareSimulator(Options options);
    ~ShareSimulator();
    ShareSimulator(const ShareSimulator&) = delete;
    ShareSimulator& operator=(const ShareSimulator&) = delete;

    // Binds and starts serving; false with errorString() when the address cannot be bound.
    bool start();
    void stop();
    bool isRunning() const;
    QString errorString() const;
    quint16 port() const;
    QUrl rootUrl() const; // http://HOST:PORT/
    QUrl baseUrl() const; // http://HOST:PORT/ShareWebServices/Services/

    void queueFault(const Fault& fault);
    void clearFaults();
    QList<Fault> pendingFaults() const;

    QList<LoggedRequest> requestLog() const;
    void clearRequestLog();

    void expireAllSessions();
    void setScenario(SimScenario scenario); // from the current simulated time on
    SimScenario scenario() const;

    qint64 nowMs() const; // the simulated clock, Unix ms
    qint64 startTimeMs() const;
    void advanceTime(std::chrono::milliseconds simulated);
    void setFrozen(bool frozen);
    std::uint64_t seed() const;

    // What ReadPublisherLatestGlucoseValues answers right now, newest first.
    QList<Reading> readings(int minutes, int maxCount) const;
    // The account identifier the service hands out for an account name.
    static QString accountId(const QString& accountName);

    QJsonObject stateJson() const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

} // namespace dorvelle
