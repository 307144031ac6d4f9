#pragma once
// A blocking TCP client socket with buffered reads: one receive of up to the
// buffer's size serves many small reads of headers and bodies. Sends go out
// at once (Nagle's algorithm is off).
//
// Threads: one thread reads (read, peekByte) while another may send. The
// owner orders connect, close and shutdown against both.

#include <cstdint>
#include <string_view>

#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/net/ByteChannel.h"
#include "tarnwick/morvith3/net/SocketBase.h"

namespace mrth::tarnwick {

class TcpSocket final : public SocketBase, public ByteChannel {
public:
    // The receive buffer is allocated on connect (or prepareReceiveBuffer).
    explicit TcpSocket(std::uint32_t receiveBytes);

    // A fresh receive buffer of the receive size; nothing buffered is kept.
    void prepareReceiveBuffer();
    // Resolves "host", "host:port" or "[v6 host]:port" and connects to the
    // first address that answers. A name that does not resolve: ownCode
    // UnresolvedHost. A raised canceller ends the wait for the peer
    // (ECANCELED); an address silent for connectTimeoutMilliseconds (0: no
    // bound) gives ETIMEDOUT.
    [[nodiscard]] bool connect(std::string_view hostAndPort, SocketError& error,
                               os::SocketHandle canceller = os::InvalidSocket,
                               std::uint32_t connectTimeoutMilliseconds = 0);
    // Sends all length bytes, as many sends as that takes: true once all
    // went, false at the first failure (socketError set; EAGAIN when a send
    // timeout passed without progress).
    [[nodiscard]] bool send(const void* bytes, std::uint64_t length, SocketError& error) override;
    // Blocks until n bytes are copied out. False when the socket is closed,
    // failed (socketError set) or the peer closed first (no code).
    [[nodiscard]] bool read(void* destination, std::uint64_t n, SocketError& error) override {
        return readBy(destination, n, 0, error);
    }
    // The same, failing with ETIMEDOUT once the process clock has reached
    // deadlineNanoseconds (0: never) before a receive: a peer that sends a
    // byte now and then cannot hold the read for ever. A receive itself
    // waits no longer than the receive timeout, so the read ends at most
    // that long after the deadline.
    [[nodiscard]] bool readBy(void* destination, std::uint64_t n, std::uint64_t deadlineNanoseconds,
                              SocketError& error);
    // Reads one byte and leaves it to be read again.
    [[nodiscard]] bool peekByte(std::uint8_t& destination, SocketError& error);
    // -1 when no socket was open, 0 after a clean close, else errno.
    std::int32_t close();

    [[nodiscard]] std::uint32_t receiveBytes() const { return m_receiveBytes; }
    // Bytes received and not yet read: a read of no more returns at once.
    [[nodiscard]] std::uint32_t bufferedBytes() const { return m_fillCount - m_readPosition; }

private:
    Buffer m_receive;
    std::uint32_t m_receiveBytes;
    std::uint32_t m_readPosition = 0;
    std::uint32_t m_fillCount = 0;
};

}  // namespace mrth::tarnwick
