#pragma once

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace dorvelle::testing {

// A misbehaving HTTP server on 127.0.0.1 for tests: plain blocking sockets on threads of its
// own, so it keeps serving while the test thread is blocked (waiting for a child process, say)
// and needs no event loop. Every connection carries one request; the server reads it whole
// (headers and Content-Length body), records it, and then answers as its behaviour says.
class HostileHttpServer {
public:
    enum class Behaviour {
        // 200 with Transfer-Encoding: chunked and 64 KiB chunks that never end.
        endlessChunkedAnswer,
        // Closes the connection without a single byte of answer.
        closeWithoutAnswer,
        // A status line that is not HTTP ("HTTP/1.1 two hundred OK"), then closes.
        malformedStatusLine,
        // Writes `canned` as the whole answer, then closes.
        cannedAnswer,
    };

    explicit HostileHttpServer(Behaviour behaviour, QByteArray canned = {});
    ~HostileHttpServer();
    HostileHttpServer(const HostileHttpServer&) = delete;
    HostileHttpServer& operator=(const HostileHttpServer&) = delete;

    // False when no port on 127.0.0.1 could be bound.
    bool isListening() const { return _listener >= 0; }
    quint16 port() const { return _port; }
    // http://127.0.0.1:PORT/ShareWebServices/Services/
    QUrl baseUrl() const;

    // Each request as received: request line, headers and body.
    QList<QByteArray> requests() const;
    // How many requests' request line contains `text` (a path, for example).
    int requestsContaining(const QByteArray& text) const;
    // Bytes of answer written so far, over every connection.
    qint64 bytesSent() const { return _bytesSent.load(); }

private:
    void acceptLoop();
    void serve(int socket);
    bool sendAll(int socket, const char* data, std::size_t size);

    const Behaviour _behaviour;
    const QByteArray _canned;
    int _listener = -1;
    quint16 _port = 0;
    std::atomic<bool> _stopping{false};
    std::atomic<qint64> _bytesSent{0};
    mutable std::mutex _mutex;
    QList<QByteArray> _requests;
    QList<int> _openSockets;
    std::vector<std::thread> _workers;
    std::thread _acceptor;
};

} // namespace dorvelle::testing
