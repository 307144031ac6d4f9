/*
 * The sockets are non-blocking, so one thread can alternate Pump with the client's own steps.
 * Start opens the listening socket, and each Pump accepts what waits and moves every connection on
 * from its own count of sent bytes through the one reply they share.
 */
#include "testsupport/BytesPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace mrth::test {

std::unique_ptr<BytesPeer> BytesPeer::Start(std::string& error) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Port 0 lets the kernel pick a free port; getsockname writes the chosen one back into
    // address.
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, 16) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        error = std::string("cannot listen on 127.0.0.1: ") + std::strerror(errno);
        if (fd >= 0) close(fd);
        return nullptr;
    }
    return std::unique_ptr<BytesPeer>(new BytesPeer(fd, ntohs(address.sin_port)));
}

BytesPeer::~BytesPeer() {
    CloseAll();
    close(m_listenFd);
}

std::string BytesPeer::HostAndPort() const {
    return "127.0.0.1:" + std::to_string(m_port);
}

void BytesPeer::SetReply(std::span<const std::uint8_t> bytes) {
    m_reply.assign(bytes.begin(), bytes.end());
}

void BytesPeer::Pump() {
    for (;;) {
        const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) break;
        m_connections.push_back({fd, 0, false});
    }
    for (Connection& connection : m_connections) {
        while (connection.sent < m_reply.size()) {
            // Without MSG_NOSIGNAL, a client that closed early could end the test process with
            // SIGPIPE.
            const ssize_t n = send(connection.fd, m_reply.data() + connection.sent,
                                   m_reply.size() - connection.sent, MSG_NOSIGNAL);
            // A full send buffer ends the loop; the next Pump resumes at sent.
            if (n <= 0) break;
            connection.sent += static_cast<std::size_t>(n);
        }
        // An empty reply meets this at once (0 == 0), so the client just reads the end.
        if (!connection.ended && connection.sent == m_reply.size()) {
            shutdown(connection.fd, SHUT_WR);
            connection.ended = true;
        }
        char drop[4096];
        while (recv(connection.fd, drop, sizeof drop, 0) > 0) {
        }
    }
}

void BytesPeer::CloseAll() {
    for (const Connection& connection : m_connections) close(connection.fd);
    m_connections.clear();
}

}  // namespace mrth::test
