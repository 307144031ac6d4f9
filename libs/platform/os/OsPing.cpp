/*
 * Sends one ICMP echo through a datagram socket and waits for the reply that belongs to it.
 * SendIcmpEcho opens a socket for the one call, sends a bare 8-byte header, then alternates poll
 * and recv until a matching reply arrives or the deadline passes. A counter shared by all threads
 * numbers the requests, and that number ties a reply to its request. The socket's owner object
 * closes it on whichever path the call returns.
 */
#include "platform/os/OsPing.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace mrth::os {

namespace {

constexpr std::uint8_t EchoRequestV4 = 8;
constexpr std::uint8_t EchoReplyV4 = 0;
constexpr std::uint8_t EchoRequestV6 = 128;
constexpr std::uint8_t EchoReplyV6 = 129;
constexpr std::size_t EchoHeaderBytes = 8;
constexpr std::size_t ReplyBufferBytes = 48;

// Each echo of the process has its own sequence number, so a late reply to
// an earlier echo on a reused socket never counts.
std::uint16_t nextEchoSequence() {
    static std::atomic<std::uint16_t> counter{0};
    // Relaxed order is enough, since the number only has to differ and guards no other data. The
    // first is 1; after 65535 the cast wraps to 0.
    return static_cast<std::uint16_t>(counter.fetch_add(1, std::memory_order_relaxed) + 1);
}

// Sole owner of the descriptor; a copy would close the same number twice.
class EchoSocket {
public:
    explicit EchoSocket(int fd) : m_fd(fd) {}
    ~EchoSocket() {
        if (m_fd >= 0) (void)::close(m_fd);
    }
    EchoSocket(const EchoSocket&) = delete;
    EchoSocket& operator=(const EchoSocket&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

}  // namespace

std::int32_t SendIcmpEcho(std::int32_t kind, const std::array<std::uint8_t, 16>& address,
                          std::uint32_t timeoutMs, std::int32_t& errorOut) {
    errorOut = 0;
    // The 0 given here is also what a round trip under one millisecond gives.
    if (kind != 0 && kind != 1) return 0;
    const bool v6 = kind == 1;
    const EchoSocket echoSocket(::socket(v6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC,
                                         v6 ? int{IPPROTO_ICMPV6} : int{IPPROTO_ICMP}));
    if (echoSocket.get() < 0) {
        errorOut = errno;
        return -1;
    }

    sockaddr_storage target{};
    socklen_t targetLength = 0;
    if (v6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&target);
        in6->sin6_family = AF_INET6;
        std::memcpy(&in6->sin6_addr, address.data(), 16);
        targetLength = sizeof(sockaddr_in6);
    } else {
        auto* in4 = reinterpret_cast<sockaddr_in*>(&target);
        in4->sin_family = AF_INET;
        std::memcpy(&in4->sin_addr, address.data(), 4);
        targetLength = sizeof(sockaddr_in);
    }

    const std::uint16_t sequence = nextEchoSequence();
    std::uint8_t request[EchoHeaderBytes] = {};
    request[0] = v6 ? EchoRequestV6 : EchoRequestV4;
    // High byte first, as the network expects: sequence 258 goes out as 1 and 2.
    request[6] = static_cast<std::uint8_t>(sequence >> 8);
    request[7] = static_cast<std::uint8_t>(sequence);
    // The kernel sets the identifier and the checksum of an ICMP datagram
    // socket's requests.
    const auto start = std::chrono::steady_clock::now();
    ssize_t sent = 0;
    do {
        sent = ::sendto(echoSocket.get(), request, sizeof(request), MSG_NOSIGNAL,
                        reinterpret_cast<const sockaddr*>(&target), targetLength);
    } while (sent < 0 && errno == EINTR);
    if (sent != static_cast<ssize_t>(sizeof(request))) {
        // A short send sets no errno, so EIO stands for it.
        errorOut = sent < 0 ? errno : EIO;
        return -1;
    }

    // Counted from before the send, so interruptions and discarded replies do not lengthen the
    // wait.
    const auto deadline = start + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return -1;
        pollfd waitFor{echoSocket.get(), POLLIN, 0};
        // The cast rounds down, so one is added: with 0.4 ms left poll would get 0 and give up
        // early; it gets 1.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
        const int ready = ::poll(&waitFor, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return -1;
        std::uint8_t reply[ReplyBufferBytes];
        // Poll may report a datagram that recv then does not find; without MSG_DONTWAIT the call
        // could block past the deadline.
        const ssize_t got = ::recv(echoSocket.get(), reply, sizeof(reply), MSG_DONTWAIT);
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            return -1;
        }
        // Datagram sockets hand over the ICMP message without the IP header.
        if (got < static_cast<ssize_t>(EchoHeaderBytes)) continue;
        const std::uint16_t replySequence = static_cast<std::uint16_t>(reply[6] << 8 | reply[7]);
        // Anything but the reply to this request is dropped, and the wait goes on with the time
        // left.
        if (reply[0] != (v6 ? EchoReplyV6 : EchoReplyV4) || reply[1] != 0 ||
            replySequence != sequence) {
            continue;
        }
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        return static_cast<std::int32_t>(elapsed.count());
    }
}

}  // namespace mrth::os
