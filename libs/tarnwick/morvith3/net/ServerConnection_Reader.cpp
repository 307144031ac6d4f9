// The reader thread: frames server packets off the socket and queues them
// for the logic thread until a read fails or a type is unknown.
#include "core/Clock.h"
#include "core/LogManager.h"
#include "tarnwick/morvith3/net/ServerConnection.h"
#include "tarnwick/morvith3/net/ServerPacketFramer.h"

namespace mrth::tarnwick {
namespace {

// The socket as the reader frames from it: before a read that has to wait
// for the peer, publish hands the packets framed so far to the logic
// thread, so no packet waits for bytes that come after it. A packet's
// first byte may take as long as the server is quiet; once the packet has
// to wait for its rest, that must come within packetMilliseconds. (A packet
// already received whole costs no look at the clock.)
template <class Publish>
class PublishingChannel final : public ByteChannel {
public:
    PublishingChannel(TcpSocket& socket, Publish publish, std::uint32_t packetMilliseconds)
        : m_socket(socket),
          m_publish(publish),
          m_packetNanoseconds(std::uint64_t{packetMilliseconds} * NanosecondsPerMillisecond) {}

    void beginPacket() {
        m_begun = false;
        m_deadline = 0;
    }
    // The last read failed because the packet's time had run out.
    bool packetLate() const { return m_late; }

    bool read(void* destination, std::uint64_t n, SocketError& error) override {
        const bool waits = m_socket.bufferedBytes() < n;
        if (waits) m_publish();
        if (!m_begun) {
            m_begun = true;
            return m_socket.read(destination, n, error);
        }
        if (waits && m_deadline == 0 && m_packetNanoseconds != 0)
            m_deadline = NowNanoseconds() + m_packetNanoseconds;
        const bool read = m_socket.readBy(destination, n, m_deadline, error);
        m_late = !read && m_deadline != 0 && NowNanoseconds() >= m_deadline;
        return read;
    }
    bool send(const void* bytes, std::uint64_t length, SocketError& error) override {
        return m_socket.send(bytes, length, error);
    }

private:
    TcpSocket& m_socket;
    Publish m_publish;
    const std::uint64_t m_packetNanoseconds;
    bool m_begun = false;
    bool m_late = false;
    std::uint64_t m_deadline = 0;  // 0: none yet
};

}  // namespace

void ServerConnection::runReader() {
    // The login node that started this reader goes first.
    m_readerGate.wait();
    // What one receive brought goes over at once: one compare-and-swap and
    // one count update for all of it.
    IncomingQueue::Batch framed;
    std::uint64_t framedBytes = 0;
    const auto publish = [&] {
        if (framed.empty()) return;
        // Counted once queued: the count covers only what the logic thread
        // can take.
        const bool wake = m_incoming.push(framed);
        m_bytesReceived.fetch_add(framedBytes, std::memory_order_release);
        framedBytes = 0;
        if (wake) m_logicWake.set();
    };
    PublishingChannel channel(m_socket, publish, m_settings.packetMilliseconds);
    SocketError error;
    while (m_running.load(std::memory_order_acquire)) {
        int type = -1;
        Buffer body;
        channel.beginPacket();
        const ServerPacketFramer::Result result =
            ServerPacketFramer::readPacket(channel, m_incomingCipher, type, body, error);
        if (result == ServerPacketFramer::Result::UnknownType) {
            // Nothing after it can be framed: the session ends here.
            LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                                       "Unknown server packet type %d: disconnecting", type);
            m_socket.shutdown();
            break;
        }
        if (result != ServerPacketFramer::Result::Packet) {
            if (channel.packetLate()) {
                LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                                           "A server packet was not whole %u ms after it began: "
                                           "the connection is lost",
                                           m_settings.packetMilliseconds);
            } else if (error.isTimeout()) {
                LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                                           "No byte from the game server for %u ms: the "
                                           "connection is lost",
                                           m_settings.sessionSilenceMilliseconds);
            }
            break;
        }
        framedBytes += body.capacity();
        QueueNode* const node = takeSpareNode();
        node->packetType = type;
        node->buffer = std::move(body);
        framed.add(*node);
    }
    m_readerEnded.store(true, std::memory_order_release);
    framed.add(m_endNode);
    publish();
    m_logicWake.set();
}

QueueNode* ServerConnection::takeSpareNode() {
    if (m_readerSpares == nullptr) m_readerSpares = m_spareNodes.takeAll();
    if (QueueNode* const node = m_readerSpares) {
        m_readerSpares = node->next;
        node->next = nullptr;
        return node;
    }
    return std::make_unique<QueueNode>(QueueNode::Kind::ServerPacket).release();
}

}  // namespace mrth::tarnwick
