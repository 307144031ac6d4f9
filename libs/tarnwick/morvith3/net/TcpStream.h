#pragma once
// The cache worker's TCP connection: a blocking connect, then reads that
// never block (only what the host holds ready is received: small reads
// through a read-ahead ring, large ones straight into the caller's memory)
// and buffered writes that go out on flush. Used by one thread.
//
// Beside the connection it keeps the peer's ping time: the first stream to
// connect makes the process's ping manager, each flush asks it for the
// peer's result, and a stream that goes stops and drops the manager (the
// next connect makes another). The manager is shared under one mutex.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tarnwick/morvith3/net/SocketBase.h"
#include "tarnwick/morvith3/net/SocketError.h"

namespace mrth::tarnwick {

class PingManager;

class TcpStream {
public:
    using PingManagerFactory = std::function<std::shared_ptr<PingManager>()>;

    enum State : std::int32_t { Closed = 0, Opening = 1, Connected = 2 };
    // SocketError::socketError when the peer has closed the connection.
    static constexpr std::int32_t PeerClosed = ENOTCONN;

    TcpStream() = default;
    ~TcpStream();
    TcpStream(const TcpStream&) = delete;
    TcpStream& operator=(const TcpStream&) = delete;

    // Resolves "host:port" and connects (this blocks). The ring holds up to
    // ringBytes received bytes (at most ReadAheadBytes); the out buffer
    // takes outReserve bytes before a flush. Kernel buffer sizes of -1 leave
    // the system's. False, with the stream closed and the reason in
    // error(), on failure.
    [[nodiscard]] bool connect(std::string_view hostAndPort, std::uint64_t ringBytes,
                               std::uint64_t outReserve, std::int32_t receiveBufferBytes,
                               std::int32_t sendBufferBytes);

    // Copies up to n bytes out: the buffered ones, then, when they are too
    // few, what the socket holds ready (a large read receives straight into
    // destination; a small one reads ahead into the ring). Never blocks.
    [[nodiscard]] std::uint64_t read(void* destination, std::uint64_t n);
    // Bytes buffered plus those the host holds ready. A closed or failed
    // connection closes the stream (what is buffered stays readable).
    [[nodiscard]] std::uint64_t available();
    // Appends to the out buffer: n, or 0 (nothing appended) when closed or
    // when the out buffer lacks room for all n.
    std::uint64_t write(const void* bytes, std::uint64_t n);
    // Sends the out buffer; a failed send closes the stream. While
    // connected, the round trip then becomes the ping manager's result for
    // the peer (-1 while it has none, or when the echo failed).
    void flush();
    // Closes the socket and empties both buffers.
    void close();

    [[nodiscard]] State state() const { return m_state; }
    [[nodiscard]] bool isConnected() const { return m_state == Connected; }
    [[nodiscard]] const SocketError& error() const { return m_error; }
    [[nodiscard]] const std::string& hostText() const { return m_hostText; }
    [[nodiscard]] std::uint64_t buffered() const { return m_count; }
    // Milliseconds, -1 while unknown.
    [[nodiscard]] std::int32_t roundTripMs() const { return m_roundTripMs; }

    // How the process's ping manager is made (empty: makePingManager);
    // for tests, which also reach the current one.
    static void setPingManagerFactory(PingManagerFactory factory);
    static std::shared_ptr<PingManager> processPingManager();

private:
    // Reads of at least this many bytes bypass the ring when it is empty.
    static constexpr std::uint64_t DirectReadBytes = 1024;
    // The ring holds at most this much: it serves small reads (headers),
    // while large ones land where they are wanted.
    static constexpr std::uint64_t ReadAheadBytes = 16 * 1024;

    // One receive of what the host holds ready, up to n bytes; an error or
    // the peer's close closes the stream.
    std::uint64_t receiveReady(std::uint8_t* destination, std::uint64_t n);
    // Copies up to n buffered bytes out of the ring.
    std::uint64_t copyOut(std::uint8_t* out, std::uint64_t n);
    // Bytes the host holds ready; closes the stream on an error or a close.
    std::uint64_t pending();
    // A receive step's count, or 0 with the stream closed when it failed
    // (count below 0, error set) or found the peer gone.
    std::uint64_t checkReceive(std::int64_t count, bool peerClosed, std::int32_t error);
    // The peer's ping result under the process's mutex; the first call of
    // the process (or after a stream went) makes the manager.
    void askPing(bool create);

    State m_state = Closed;
    SocketBase m_socket;
    std::vector<std::uint8_t> m_ring;  // read-ahead: m_count bytes from m_readAt
    std::uint64_t m_readAt = 0;
    std::uint64_t m_count = 0;
    std::vector<std::uint8_t> m_out;
    std::uint64_t m_outReserve = 0;
    std::string m_hostText;
    SocketError m_error;
    std::int32_t m_roundTripMs = -1;
};

}  // namespace mrth::tarnwick
