/*
 * A loopback HTTP server for tests that reads each whole request and then misbehaves in one chosen
 * way: it streams chunks without end, closes without answering, sends a status line that cannot be
 * parsed, or sends canned bytes. The constructor binds a kernel-chosen port and starts an accept
 * thread, which gives each connection its own worker thread. _mutex guards the recorded requests,
 * the open sockets and the worker list, which the test and these threads share. The destructor
 * sets _stopping and shuts sockets down, waking blocked accept, recv and send calls, before
 * joining every thread.
 */
#include "HostileHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace dorvelle::testing {

namespace {

// Each endless chunk carries 64 KiB of spaces; its size line gives that count in hex.
constexpr std::size_t chunkBytes = 64 * 1024;

// The value of the Content-Length header in `head`, 0 when there is none.
qint64 contentLength(const QByteArray& head) {
    // Header names match case-insensitively. A value that does not parse becomes 0 through
    // toLongLong, so the body is then taken as empty.
    for (const QByteArray& line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length") {
            return line.mid(colon + 1).trimmed().toLongLong();
        }
    }
    return 0;
}

} // namespace

HostileHttpServer::HostileHttpServer(Behaviour behaviour, QByteArray canned)
    : _behaviour(behaviour)
    , _canned(std::move(canned)) {
    // On any setup failure no acceptor thread starts, and the destructor has nothing to join.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) {
        return;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname then reads back into address.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 16) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener);
        return;
    }
    _listener = listener;
    _port = ntohs(address.sin_port);
    _acceptor = std::thread([this] { acceptLoop(); });
}

HostileHttpServer::~HostileHttpServer() {
    // Set first, so the acceptor and workers see it once their blocking calls fail.
    _stopping = true;
    if (_listener >= 0) {
        // Wakes the blocked accept; shutting the open connections down wakes their workers.
        ::shutdown(_listener, SHUT_RDWR);
    }
    {
        const std::lock_guard lock(_mutex);
        for (const int socket : std::as_const(_openSockets)) {
            ::shutdown(socket, SHUT_RDWR);
        }
    }
    // The acceptor is joined before the workers, because it is the only one adding to _workers.
    if (_acceptor.joinable()) {
        _acceptor.join();
    }
    for (auto& worker : _workers) {
        worker.join();
    }
    if (_listener >= 0) {
        ::close(_listener);
    }
}

QUrl HostileHttpServer::baseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1/ShareWebServices/Services/").arg(_port));
}

QList<QByteArray> HostileHttpServer::requests() const {
    const std::lock_guard lock(_mutex);
    return _requests;
}

// Only the request line, up to the first newline, is searched, so a path can match but headers and
// bodies cannot.
int HostileHttpServer::requestsContaining(const QByteArray& text) const {
    int count = 0;
    for (const QByteArray& request : requests()) {
        if (request.left(request.indexOf('\n')).contains(text)) {
            ++count;
        }
    }
    return count;
}

void HostileHttpServer::acceptLoop() {
    while (!_stopping) {
        const int socket = ::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0) {
            // EINTR and ECONNABORTED are retried; any other failure, including the one the
            // destructor's shutdown causes, ends the loop.
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            return;
        }
        // Checked again under the lock. If the destructor had already passed over the open
        // sockets, a worker added now would never be woken.
        const std::lock_guard lock(_mutex);
        if (_stopping) {
            ::close(socket);
            return;
        }
        _openSockets.append(socket);
        _workers.emplace_back([this, socket] { serve(socket); });
    }
}

bool HostileHttpServer::sendAll(int socket, const char* data, std::size_t size) {
    while (size > 0) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE, which ends the
        // sending loop.
        const ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        // Counts the bytes written over all connections together.
        _bytesSent += sent;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

void HostileHttpServer::serve(int socket) {
    QByteArray received;
    qsizetype headEnd = -1;
    char buffer[16 * 1024];
    // The whole request first: the client must have sent everything before it hears back.
    while (!_stopping) {
        if (headEnd < 0) {
            headEnd = received.indexOf("\r\n\r\n");
        }
        // The request is complete once the head, its blank line and Content-Length bytes are in; a
        // 100-byte head with Content-Length 20 needs 124 bytes.
        if (headEnd >= 0 &&
            received.size() >= headEnd + 4 + contentLength(received.left(headEnd))) {
            break;
        }
        const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A connection that closes or fails before the full request counts as no request:
            // nothing is recorded or sent.
            headEnd = -1;
            break;
        }
        received.append(buffer, n);
    }
    if (headEnd >= 0) {
        {
            const std::lock_guard lock(_mutex);
            _requests.append(received);
        }
        switch (_behaviour) {
        case Behaviour::endlessChunkedAnswer: {
            const QByteArray head("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                  "Transfer-Encoding: chunked\r\n\r\n");
            QByteArray chunk = QByteArray::number(qulonglong(chunkBytes), 16) + "\r\n";
            chunk += QByteArray(qsizetype(chunkBytes), ' ');
            chunk += "\r\n";
            bool open = sendAll(socket, head.constData(), std::size_t(head.size()));
            // Blocking sends: the server only runs as fast as the client reads.
            while (open && !_stopping) {
                open = sendAll(socket, chunk.constData(), std::size_t(chunk.size()));
            }
            break;
        }
        case Behaviour::closeWithoutAnswer:
            break;
        case Behaviour::malformedStatusLine: {
            // The status code is words instead of digits, so the response cannot be parsed.
            const QByteArray answer("HTTP/1.1 two hundred OK\r\nContent-Length: 2\r\n\r\n\"x");
            sendAll(socket, answer.constData(), std::size_t(answer.size()));
            break;
        }
        case Behaviour::cannedAnswer:
            sendAll(socket, _canned.constData(), std::size_t(_canned.size()));
            break;
        }
    }
    {
        // Removed under the lock before closing, so the destructor never shuts down a descriptor
        // number that has already been closed.
        const std::lock_guard lock(_mutex);
        _openSockets.removeOne(socket);
    }
    ::close(socket);
}

} // namespace dorvelle::testing
