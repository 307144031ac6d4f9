/*
 * A polled TCP stream: a read returns the bytes at hand, perhaps none, and writes collect in m_out
 * until flush sends them. Only the Connected state reaches the socket for data; a failed receive
 * or send closes it, leaving the reason in m_error. Small reads pass through m_ring, large ones go
 * around it. One ping manager serves the whole process under its own mutex and gives the
 * round-trip time, asked for after a connect and after a completed flush.
 */
#include "tarnwick/morvith3/net/TcpStream.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "tarnwick/morvith3/net/AddressList.h"
#include "tarnwick/morvith3/net/PingManager.h"

namespace mrth::tarnwick {

namespace {

// The process's ping manager and how it is made, under one mutex.
struct ProcessPing {
    std::mutex mutex;
    std::shared_ptr<PingManager> manager;
    TcpStream::PingManagerFactory factory;
};

ProcessPing& processPing() {
    // Made on first use, which the language does once even when threads race to it.
    static ProcessPing ping;
    return ping;
}

}  // namespace

TcpStream::~TcpStream() {
    ProcessPing& ping = processPing();
    std::lock_guard lock(ping.mutex);
    if (ping.manager) ping.manager->stop();
    ping.manager.reset();
}

void TcpStream::setPingManagerFactory(PingManagerFactory factory) {
    ProcessPing& ping = processPing();
    std::lock_guard lock(ping.mutex);
    // Used the next time a manager is made; one that already exists stays.
    ping.factory = std::move(factory);
}

std::shared_ptr<PingManager> TcpStream::processPingManager() {
    ProcessPing& ping = processPing();
    std::lock_guard lock(ping.mutex);
    // The caller gets a share of its own, which keeps the manager object alive after a reset here.
    // Null while none has been made.
    return ping.manager;
}

void TcpStream::askPing(bool create) {
    const PingAddress peer = PingAddress::fromIp(m_socket.peerAddress());
    ProcessPing& ping = processPing();
    std::lock_guard lock(ping.mutex);
    // Only connect passes create, so a flush asks an existing manager but does not make one.
    if (!ping.manager && create) {
        ping.manager = ping.factory ? ping.factory() : makePingManager();
    }
    bool failed = false;
    std::int32_t rtt = -1;
    // Falls back to -1 when there is no manager or no result, so an older time does not linger.
    m_roundTripMs = ping.manager && ping.manager->getResult(peer, failed, rtt) ? rtt : -1;
}

bool TcpStream::connect(std::string_view hostAndPort, std::uint64_t ringBytes,
                        std::uint64_t outReserve, std::int32_t receiveBufferBytes,
                        std::int32_t sendBufferBytes) {
    close();
    // Set after close, which puts the state at Closed.
    m_state = Opening;
    m_error.clear();
    // A size of 0 leaves the ring empty, and read then goes straight to the socket.
    m_ring.assign(std::min(ringBytes, ReadAheadBytes), 0);
    m_readAt = m_count = 0;
    m_out.clear();
    m_out.reserve(outReserve);
    m_outReserve = outReserve;
    m_roundTripMs = -1;
    AddressList list;
    list.resolve(hostAndPort);
    if (list.empty()) {
        m_error.ownCode = SocketError::UnresolvedHost;
        close();
        return false;
    }
    if (!m_socket.connectAddresses(list, m_error, receiveBufferBytes, sendBufferBytes)) {
        const SocketError failure = m_error;
        close();
        m_error = failure;
        return false;
    }
    m_hostText = std::string(hostAndPort);
    m_state = Connected;
    // The first ask queues the peer's echo.
    askPing(true);
    return true;
}

std::uint64_t TcpStream::pending() {
    if (m_state != Connected) return 0;
    bool peerClosed = false;
    std::int32_t error = 0;
    const std::int64_t ready = os::PendingReceiveBytes(m_socket.handle(), peerClosed, error);
    return checkReceive(ready, peerClosed, error);
}

// Common end of pending and receiveReady: a count passes through, while an error or a closed peer
// ends the stream. A count of 0 with the peer still there just means that nothing has arrived.
std::uint64_t TcpStream::checkReceive(std::int64_t count, bool peerClosed, std::int32_t error) {
    if (count >= 0 && !peerClosed) return static_cast<std::uint64_t>(count);
    m_error.socketError = count < 0 ? error : PeerClosed;
    // Closes the socket alone, not the stream: bytes already in the ring stay readable after the
    // state turns Closed.
    m_socket.close();
    m_state = Closed;
    return 0;
}

std::uint64_t TcpStream::receiveReady(std::uint8_t* destination, std::uint64_t n) {
    if (m_state != Connected || n == 0) return 0;
    bool peerClosed = false;
    std::int32_t error = 0;
    const std::int64_t got =
        os::ReceiveReadyFromSocket(m_socket.handle(), destination, n, peerClosed, error);
    return checkReceive(got, peerClosed, error);
}

std::uint64_t TcpStream::copyOut(std::uint8_t* out, std::uint64_t n) {
    const std::uint64_t take = std::min(n, m_count);
    // Skipped for 0 bytes, as an empty ring may have a null data pointer.
    if (take != 0) std::memcpy(out, m_ring.data() + m_readAt, take);
    m_readAt += take;
    m_count -= take;
    return take;
}

std::uint64_t TcpStream::read(void* destination, std::uint64_t n) {
    auto* const out = static_cast<std::uint8_t*>(destination);
    const std::uint64_t done = copyOut(out, n);
    if (done == n) return done;
    // Nothing is buffered now. A large read takes the rest straight from
    // the socket, sparing a copy; a small one reads ahead into the ring,
    // sparing a receive per small read.
    if (n - done >= DirectReadBytes || m_ring.empty()) {
        return done + receiveReady(out + done, n - done);
    }
    // Reached only with the ring used up, so filling from the start overwrites nothing unread. The
    // second copyOut may still fall short of n, and the returned count says by how much.
    m_readAt = 0;
    m_count = receiveReady(m_ring.data(), m_ring.size());
    return done + copyOut(out + done, n - done);
}

std::uint64_t TcpStream::available() {
    return m_count + pending();
}

std::uint64_t TcpStream::write(const void* bytes, std::uint64_t n) {
    if (m_state != Connected) return 0;
    // All or nothing, with the min keeping the subtraction from wrapping. With a reserve of 100
    // and 90 bytes queued, 10 more fit, while 11 return 0 and queue nothing.
    if (m_outReserve - std::min<std::uint64_t>(m_outReserve, m_out.size()) < n) return 0;
    const auto* in = static_cast<const std::uint8_t*>(bytes);
    m_out.insert(m_out.end(), in, in + n);
    return n;
}

void TcpStream::flush() {
    if (m_state != Connected) return;
    std::uint64_t sent = 0;
    while (sent < m_out.size()) {
        std::int32_t error = 0;
        const std::int64_t count =
            os::SendOnSocket(m_socket.handle(), m_out.data() + sent, m_out.size() - sent, error);
        // Whatever was not yet sent is dropped with the connection. A count of 0 ends it too, or
        // the loop might never finish.
        if (count <= 0) {
            m_error.socketError = error;
            m_out.clear();
            m_socket.close();
            m_state = Closed;
            return;
        }
        sent += static_cast<std::uint64_t>(count);
    }
    m_out.clear();
    askPing(false);
}

// Leaves m_error alone, so the reason for a failure can still be read afterwards; connect relies
// on this when a name does not resolve.
void TcpStream::close() {
    m_hostText.clear();
    m_socket.close();
    m_count = 0;
    m_readAt = 0;
    m_out.clear();
    m_state = Closed;
}

}  // namespace mrth::tarnwick
