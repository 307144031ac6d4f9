// The reader thread: frames server packets off the socket and queues them
// for the logic thread until a read fails or a type is unknown.
#include "core/LogManager.h"
#include "tarnwick/morvith3/net/ServerConnection.h"
#include "tarnwick/morvith3/net/ServerPacketFramer.h"

namespace mrth::tarnwick {
namespace {

// The socket as the reader frames from it: before a read that has to wait
// for the peer, publish hands the packets framed so far to the logic
// thread, so no packet waits for bytes that come after it.
template <class Publish>
class PublishingChannel final : public ByteChannel {
public:
    PublishingChannel(TcpSocket& socket, Publish publish) : m_socket(socket), m_publish(publish) {}

    bool read(void* destination, std::uint64_t n, SocketError& error) override {
        if (m_socket.bufferedBytes() < n) m_publish();
        return m_socket.read(destination, n, error);
    }
    bool send(const void* bytes, std::uint64_t length, SocketError& error) override {
        return m_socket.send(bytes, length, error);
    }

private:
    TcpSocket& m_socket;
    Publish m_publish;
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
    PublishingChannel channel(m_socket, publish);
    SocketError error;
    while (m_running.load(std::memory_order_acquire)) {
        int type = -1;
        Buffer body;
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
            if (error.isTimeout()) {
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
