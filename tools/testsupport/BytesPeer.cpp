#include "testsupport/BytesPeer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace mrth::test {

std::unique_ptr<BytesPeer> BytesPeer::Start(std::string& error) {
    std::unique_ptr<BytesPeer> peer(new BytesPeer);
    peer->m_listener = LoopbackListener::Start(
        0, "BytesPeerAccept", "BytesPeer",
        [raw = peer.get()](int fd, std::uint32_t, int wakeFd) { raw->Serve(fd, wakeFd); }, error);
    if (peer->m_listener == nullptr) return nullptr;
    return peer;
}

void BytesPeer::SetReply(std::vector<std::uint8_t> bytes) {
    const std::lock_guard lock(m_mutex);
    m_reply = std::move(bytes);
}

std::string BytesPeer::HostAndPort() const {
    return "127.0.0.1:" + std::to_string(m_listener->Port());
}

void BytesPeer::Serve(int fd, int wakeFd) {
    std::vector<std::uint8_t> reply;
    {
        const std::lock_guard lock(m_mutex);
        reply = m_reply;
    }
    std::size_t sent = 0;
    while (sent < reply.size()) {
        const ssize_t n = send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
    shutdown(fd, SHUT_WR);
    // Until the client closes (or the listener stops).
    char drop[4096];
    for (;;) {
        pollfd watched[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        if (poll(watched, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (watched[1].revents != 0) return;
        const ssize_t n = recv(fd, drop, sizeof drop, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
    }
}

}  // namespace mrth::test
