/*
 * Runs a tiny HTTP server on one background thread, whose behaviour the owner switches at run
 * time. The constructor opens the port and starts the thread; Serve then accepts one connection at
 * a time and hands it to Connection, which takes requests from ReadRequest and answers by the
 * current mode. The mutex guards the stored lines and orders mode changes against the opening and
 * closing of the listening socket. Waits are short polls or sleeps, so a stop or a new mode is
 * noticed soon.
 */
#include "analytics_killtest/Collector.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

namespace analytics_collector {

Collector::Collector() {
    // Listening starts before the thread does, so the port is known and connectable once the
    // constructor returns.
    Listen();
    _thread = std::thread([this] { Serve(); });
}

Collector::~Collector() {
    _stopping = true;
    // The thread uses the listening socket until it ends, so the socket is closed only after the
    // join.
    _thread.join();
    if (_listenFd >= 0) ::close(_listenFd);
}

void Collector::Listen() {
    // Close-on-exec keeps the socket out of programs this process starts; a copy there would hold
    // the port open after the close in Serve.
    _listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is 0 the first time, which lets the system choose one. The choice is stored below,
    // so listening again after Refuse takes the same port and URLs handed out earlier stay valid.
    addr.sin_port = htons(static_cast<std::uint16_t>(_port));
    if (::bind(_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(_listenFd, 16) != 0)
        throw std::runtime_error(std::string("collector cannot listen: ") + std::strerror(errno));
    socklen_t len = sizeof addr;
    ::getsockname(_listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
    _port = ntohs(addr.sin_port);
}

void Collector::SetMode(Mode mode) {
    std::lock_guard lock(_mutex);
    _mode = mode;
}

std::vector<std::string> Collector::Lines() const {
    std::lock_guard lock(_mutex);
    return _lines;
}

std::size_t Collector::LineCount() const {
    std::lock_guard lock(_mutex);
    return _lines.size();
}

void Collector::Serve() {
    while (!_stopping) {
        {
            // Refusing: nothing listens on the port until the mode changes.
            std::lock_guard lock(_mutex);
            if (_mode == Mode::Refuse && _listenFd >= 0) {
                ::close(_listenFd);
                _listenFd = -1;
            } else if (_mode != Mode::Refuse && _listenFd < 0) {
                Listen();
            }
        }
        if (_listenFd < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        pollfd p{_listenFd, POLLIN, 0};
        // The 20 ms limit bounds how long an idle server takes to look at the stop flag and the
        // mode again.
        if (::poll(&p, 1, 20) <= 0) continue;
        const int fd = ::accept4(_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        Connection(fd);
        ::close(fd);
    }
}

// Bytes past the end of one request stay in the buffer for the next call, so the caller must pass
// the same buffer for the whole connection.
bool Collector::ReadRequest(int fd, std::string& buffer, std::string& body) {
    std::size_t headerEnd = std::string::npos;
    std::size_t length = 0;
    for (;;) {
        if (headerEnd == std::string::npos) {
            headerEnd = buffer.find("\r\n\r\n");
            if (headerEnd != std::string::npos) {
                std::string headers = buffer.substr(0, headerEnd);
                for (auto& c : headers)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                const auto at = headers.find("content-length:");
                // 15 is the length of "content-length:". The headers were lowercased, so any
                // spelling matches, and without the header the body is empty.
                length = at == std::string::npos ? 0 : std::stoul(headers.substr(at + 15));
            }
        }
        // The 4 is the blank line's "\r\n\r\n". With headers ending at 100 and a length of 50, the
        // request is complete at 154 bytes.
        if (headerEnd != std::string::npos && buffer.size() >= headerEnd + 4 + length) {
            body = buffer.substr(headerEnd + 4, length);
            buffer.erase(0, headerEnd + 4 + length);
            return true;
        }
        pollfd p{fd, POLLIN, 0};
        if (_stopping || ::poll(&p, 1, 50) < 0) return false;
        // A timeout leaves no events set and loops round to check the stop flag. A hang-up still
        // goes to read, which returns the remaining data before the end.
        if (!(p.revents & (POLLIN | POLLHUP))) continue;
        char chunk[65536];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0) return false;
        buffer.append(chunk, static_cast<std::size_t>(n));
    }
}

void Collector::Connection(int fd) {
    std::string buffer, body;
    while (!_stopping && ReadRequest(fd, buffer, body)) {
        ++_requests;
        // Read once, so a change of mode in the middle cannot mix two behaviours in one request.
        const Mode mode = _mode;
        if (mode == Mode::Drop || mode == Mode::Refuse) return;
        if (mode == Mode::Hang) {
            // No answer while hanging; the connection is dropped when the mode changes.
            while (!_stopping && _mode == Mode::Hang)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return;
        }
        std::string reply;
        if (mode == Mode::Fail500) {
            reply = "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n";
        } else {
            {
                std::lock_guard lock(_mutex);
                std::size_t start = 0;
                while (start < body.size()) {
                    std::size_t end = body.find('\n', start);
                    if (end == std::string::npos) end = body.size();
                    // Blank lines are skipped and a last line without a newline still counts:
                    // "a\n\nb" stores "a" and "b". Storing comes before the reply, so a client
                    // killed in between may send the same lines again.
                    if (end > start) _lines.push_back(body.substr(start, end - start));
                    start = end + 1;
                }
            }
            reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Type: text/plain\r\n\r\nok";
        }
        // MSG_NOSIGNAL turns a vanished client into an error here instead of a SIGPIPE that would
        // end the process.
        if (::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) < 0) return;
    }
}

} // namespace analytics_collector
