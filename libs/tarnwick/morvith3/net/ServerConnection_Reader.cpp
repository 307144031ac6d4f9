// The reader thread: frames server packets off the socket and queues them
// for the logic thread until a read fails or a type is unknown.
#include "core/LogManager.h"
#include "tarnwick/morvith3/net/ServerConnection.h"
#include "tarnwick/morvith3/net/ServerPacketFramer.h"

namespace mrth::tarnwick {

void ServerConnection::runReader() {
    // The login node that started this reader goes first.
    m_readerGate.wait();
    SocketError error;
    while (m_running.load(std::memory_order_acquire)) {
        int type = -1;
        Buffer body;
        const ServerPacketFramer::Result result =
            ServerPacketFramer::readPacket(m_socket, m_incomingCipher, type, body, error);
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
        const std::uint64_t length = body.capacity();
        QueueNode* const node = takeSpareNode();
        node->packetType = type;
        node->buffer = std::move(body);
        m_bytesReceived.fetch_add(length, std::memory_order_relaxed);
        pushIncoming(*node);
    }
    m_incoming.push(m_endNode);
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
