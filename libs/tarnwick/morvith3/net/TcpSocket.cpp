/*
 * Adds name lookup, sends that run to completion and buffered reads to the base's socket handle.
 * Reads are served from m_receive between m_readPosition and m_fillCount, and the system is asked
 * for more only when the two meet. connect and close put both at 0, so bytes left from one
 * connection are not handed out on the next.
 */
#include "tarnwick/morvith3/net/TcpSocket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/Clock.h"

#include "tarnwick/morvith3/net/AddressList.h"

namespace mrth::tarnwick {

TcpSocket::TcpSocket(std::uint32_t receiveBytes) : m_receiveBytes(receiveBytes) {}

void TcpSocket::prepareReceiveBuffer() {
    m_receive = Buffer(m_receiveBytes);
    m_readPosition = 0;
    m_fillCount = 0;
}

bool TcpSocket::connect(std::string_view hostAndPort, SocketError& error,
                        os::SocketHandle canceller, std::uint32_t connectTimeoutMilliseconds) {
    AddressList list;
    list.resolve(hostAndPort);
    if (list.empty()) {
        error.ownCode = SocketError::UnresolvedHost;
        error.socketError = 0;
        return false;
    }
    m_readPosition = 0;
    m_fillCount = 0;
    if (m_receive.capacity() == 0) prepareReceiveBuffer();
    return connectAddresses(list, error, -1, -1, canceller, connectTimeoutMilliseconds);
}

bool TcpSocket::send(const void* bytes, std::uint64_t length, SocketError& error) {
    // Returns before the clear, so an empty send succeeds without touching the error or the
    // socket.
    if (length == 0) return true;
    error.clear();
    // A send may take fewer bytes than asked (a send timeout, a signal):
    // the rest follows.
    const auto* next = static_cast<const std::uint8_t*>(bytes);
    while (length > 0) {
        const std::int64_t sent = os::SendOnSocket(m_handle, next, length, error.socketError);
        // A count of 0 is a failure too: going round again without progress might never end.
        if (sent <= 0) return false;
        next += sent;
        length -= static_cast<std::uint64_t>(sent);
    }
    return true;
}

bool TcpSocket::readBy(void* destination, std::uint64_t n, std::uint64_t deadlineNanoseconds,
                       SocketError& error) {
    if (!isOpen() || !isConnected()) return false;
    auto* out = static_cast<std::uint8_t*>(destination);
    while (n > 0) {
        if (m_readPosition == m_fillCount) {
            error.clear();
            // Checked only when the buffer is used up, so bytes already received are delivered
            // even after the deadline.
            if (deadlineNanoseconds != 0 && NowNanoseconds() >= deadlineNanoseconds) {
                error.socketError = ETIMEDOUT;
                return false;
            }
            const std::int64_t received = os::ReceiveFromSocket(m_handle, m_receive.data(),
                                                                m_receiveBytes, error.socketError);
            // Bytes copied out before this point are consumed, so a failed read cannot be repeated
            // from its start.
            if (received <= 0) return false;  // failed, or the peer closed
            m_readPosition = 0;
            m_fillCount = static_cast<std::uint32_t>(received);
        }
        // With 10 bytes wanted and 4 buffered, this round copies 4 and the next receives again for
        // the other 6.
        const std::uint32_t count =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(n, m_fillCount - m_readPosition));
        std::memcpy(out, m_receive.data() + m_readPosition, count);
        m_readPosition += count;
        out += count;
        n -= count;
    }
    return true;
}

bool TcpSocket::peekByte(std::uint8_t& destination, SocketError& error) {
    if (!read(&destination, 1, error)) return false;
    // The read has just moved the position on by one, so this cannot go below 0, and the byte is
    // still in the buffer.
    --m_readPosition;
    return true;
}

std::int32_t TcpSocket::close() {
    m_readPosition = 0;
    m_fillCount = 0;
    return closeHandle();
}

}  // namespace mrth::tarnwick
