#include "tarnwick/morvith3/net/TcpStream.h"

#include <algorithm>
#include <cstring>

#include "tarnwick/morvith3/net/AddressList.h"

namespace mrth::tarnwick {

bool TcpStream::connect(std::string_view hostAndPort, std::uint64_t ringBytes,
                        std::uint64_t outReserve, std::int32_t receiveBufferBytes,
                        std::int32_t sendBufferBytes) {
    close();
    m_state = Opening;
    m_error.clear();
    m_ring.assign(ringBytes + 1, 0);
    m_readAt = m_writeAt = m_count = 0;
    m_out.clear();
    m_out.reserve(outReserve);
    m_outReserve = outReserve;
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
    return true;
}

std::uint64_t TcpStream::pending() {
    if (m_state != Connected) return 0;
    bool peerClosed = false;
    std::int32_t error = 0;
    const std::int64_t ready = os::PendingReceiveBytes(m_socket.handle(), peerClosed, error);
    if (ready < 0 || peerClosed) {
        m_error.socketError = ready < 0 ? error : PeerClosed;
        m_socket.close();
        m_state = Closed;
        return 0;
    }
    return static_cast<std::uint64_t>(ready);
}

void TcpStream::fill() {
    std::uint64_t ready = pending();
    while (ready > 0 && m_count < ringSize()) {
        // The free run from the write position to the vector's end, or to
        // the read position when that comes first. The count caps the fill
        // at the ring size, so the positions meet only when it is empty.
        const std::uint64_t run =
            m_writeAt >= m_readAt ? m_ring.size() - m_writeAt : m_readAt - m_writeAt;
        const std::uint64_t want = std::min({ready, ringSize() - m_count, run});
        if (want == 0) break;
        std::int32_t error = 0;
        const std::int64_t got =
            os::ReceiveFromSocket(m_socket.handle(), m_ring.data() + m_writeAt, want, error);
        if (got <= 0) {
            m_error.socketError = got < 0 ? error : PeerClosed;
            m_socket.close();
            m_state = Closed;
            return;
        }
        const auto received = static_cast<std::uint64_t>(got);
        m_writeAt = (m_writeAt + received) % m_ring.size();
        m_count += received;
        ready -= received;
    }
}

std::uint64_t TcpStream::read(void* destination, std::uint64_t n) {
    if (m_ring.empty()) return 0;
    if (n > m_count || ringSize() - m_count > ringSize() / 10) fill();
    const std::uint64_t take = std::min(n, m_count);
    auto* out = static_cast<std::uint8_t*>(destination);
    std::uint64_t done = 0;
    while (done < take) {
        const std::uint64_t run = std::min(take - done, m_ring.size() - m_readAt);
        std::memcpy(out + done, m_ring.data() + m_readAt, run);
        m_readAt = (m_readAt + run) % m_ring.size();
        done += run;
    }
    m_count -= take;
    if (m_count == 0) m_readAt = m_writeAt = 0;
    return take;
}

std::uint64_t TcpStream::available() {
    return m_count + pending();
}

std::uint64_t TcpStream::write(const void* bytes, std::uint64_t n) {
    if (m_state != Connected) return 0;
    if (m_outReserve - std::min<std::uint64_t>(m_outReserve, m_out.size()) < n) return 0;
    const auto* in = static_cast<const std::uint8_t*>(bytes);
    m_out.insert(m_out.end(), in, in + n);
    return n;
}

void TcpStream::flush() {
    if (m_state != Connected || m_out.empty()) return;
    std::uint64_t sent = 0;
    while (sent < m_out.size()) {
        std::int32_t error = 0;
        const std::int64_t count =
            os::SendOnSocket(m_socket.handle(), m_out.data() + sent, m_out.size() - sent, error);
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
}

void TcpStream::close() {
    m_hostText.clear();
    m_socket.close();
    m_count = 0;
    m_readAt = m_writeAt = 0;
    m_out.clear();
    m_state = Closed;
}

}  // namespace mrth::tarnwick
