// The connection's lifetime and its logic-thread side: handing login steps
// over, the incoming queue and closing.
#include "tarnwick/morvith3/net/ServerConnection.h"

#include <array>

#include "core/MainThreadPump.h"
#include "tarnwick/morvith3/net/InboundPacket.h"
#include "tarnwick/morvith3/net/OutboundPacket.h"
#include "tarnwick/morvith3/net/PacketBufferPools.h"

namespace mrth::tarnwick {
namespace {

// How long the logic thread sleeps between looks while close waits for a
// thread that has already been woken.
constexpr std::uint64_t CloseWaitSliceNanoseconds = 10'000'000;

}  // namespace

ServerConnection::ServerConnection(const ServerConnectionSettings& settings)
    : m_settings(settings),
      m_socket(settings.receiveBufferBytes),
      m_connectCanceller(os::CreateConnectCanceller()) {
    const std::array<std::uint32_t, 4> zero{};
    m_incomingCipher.Init(zero);
    m_outgoingCipher.Init(zero);
}

ServerConnection::~ServerConnection() {
    close();
    m_running.store(false, std::memory_order_release);
    interruptSocket();
    m_writerWake.set();
    // The writer first: it is the one that starts readers.
    if (m_writer.Joinable()) (void)m_writer.Join();
    if (m_reader.Joinable()) (void)m_reader.Join();
    for (QueueNode* node = m_incoming.takeAll(); node != nullptr;) {
        QueueNode* const next = node->next;
        freeNode(node);
        node = next;
    }
    for (QueueNode* node = m_outgoing.takeAll(); node != nullptr;) {
        QueueNode* const next = node->next;
        freeNode(node);
        node = next;
    }
    freeChain(m_spareNodes.takeAll());
    freeChain(m_readerSpares);
    os::CloseConnectCanceller(m_connectCanceller);
}

bool ServerConnection::beginLogin(std::unique_ptr<LoginRequest>& request) {
    const int state = getState();
    if (request == nullptr || (state != Idle && state != Waiting)) return false;
    if (request->step == LoginStep::AfterSession) request->step = LoginStep::ReadResponse;
    m_request = std::move(request);
    // No step runs now, so nothing can be waiting on either.
    m_abort.store(false, std::memory_order_release);
    os::LowerConnectCanceller(m_connectCanceller);
    m_state.store(LoggingIn, std::memory_order_release);
    if (!m_writer.Joinable() &&
        !m_writer.Start("ServerConnection Writer", [this] { runWriter(); })) {
        // Without a writer the step cannot run: it fails at once.
        m_request->error.clear();
        m_request->error.ownCode = LoginError::Failed;
        m_request->step = LoginOutcome::Failed;
        m_incoming.push(m_loginNode);
        m_logicWake.set();
        return true;
    }
    m_outgoing.push(m_loginNode);
    m_writerWake.set();
    return true;
}

std::unique_ptr<LoginRequest> ServerConnection::takeLoginResult() {
    if (getState() != LoggingIn) return nullptr;
    (void)drainIncoming();
    if (getState() == LoggingIn) return nullptr;
    return std::move(m_request);
}

bool ServerConnection::send(OutboundPacket& packet) {
    if (getState() != Connected) return false;
    if (!packet.seal(m_outgoingCipher)) return false;
    auto node = std::make_unique<QueueNode>(QueueNode::Kind::ClientPacket, packet.type(),
                                            std::move(packet.buffer()));
    node->packetSize = packet.size();
    node->pools = &packet.pools();
    m_bytesQueued.fetch_add(node->buffer.position(), std::memory_order_relaxed);
    // Only a push onto an empty stack wakes the writer: it takes everything
    // queued at once, and a non-empty stack means a wake is still due.
    if (m_outgoing.push(*node.release())) m_writerWake.set();
    return true;
}

bool ServerConnection::receive(InboundPacket& packet) {
    if (getState() != Connected || !drainIncoming()) return false;
    QueueNode* const node = m_incoming.front();
    m_incoming.popFront();
    packet.moveBuffer(node->packetType, node->buffer);
    recycleNode(node);
    return true;
}

void ServerConnection::close() {
    if (getState() == Idle) return;
    interruptSocket();
    if (getState() == LoggingIn) {
        // The step ends at once now; its request is not wanted any more.
        while (getState() == LoggingIn) {
            (void)drainIncoming();
            if (getState() == LoggingIn) waitForThreads();
        }
        m_request.reset();
        // A login that succeeded meanwhile started a reader on the socket
        // just shut down: it ends at once, and a later login must not meet
        // its end.
        discardUntilReaderEnds();
        m_state.store(Waiting, std::memory_order_release);
    }
    // While connected, the reader still reads the descriptor: it is released
    // once the reader's end has been met.
    if (getState() != Connected) requestSocketClose();
}

bool ServerConnection::drainIncoming() {
    while (QueueNode* const node = m_incoming.front()) {
        switch (node->kind) {
            case QueueNode::Kind::ServerPacket:
                return true;
            case QueueNode::Kind::LoginStep:
                m_incoming.popFront();
                if (getState() == LoggingIn) applyLoginOutcome();
                break;
            case QueueNode::Kind::ClientPacket:
                m_incoming.popFront();
                freeNode(node);
                break;
            case QueueNode::Kind::ReaderEnded:
                m_incoming.popFront();
                m_state.store(Idle, std::memory_order_release);
                if (m_reader.Joinable()) (void)m_reader.Join();
                requestSocketClose();
                break;
        }
    }
    return false;
}

void ServerConnection::applyLoginOutcome() {
    LoginRequest& request = *m_request;
    switch (request.step) {
        case LoginOutcome::HandshakeDone:
        case LoginOutcome::SessionData:
        case LoginOutcome::Reply66:
            m_state.store(Waiting, std::memory_order_release);
            break;
        case LoginOutcome::LoggedIn:
        case LoginOutcome::Reconnected:
            m_state.store(Connected, std::memory_order_release);
            break;
        case LoginOutcome::Wait:
        case LoginOutcome::Refused:
            m_state.store(Idle, std::memory_order_release);
            break;
        default:
            request.step = LoginOutcome::Failed;
            m_state.store(Idle, std::memory_order_release);
            break;
    }
}

void ServerConnection::interruptSocket() {
    m_abort.store(true, std::memory_order_release);
    os::RaiseConnectCanceller(m_connectCanceller);
    const std::lock_guard lock(m_socketMutex);
    if (m_socketOpen) m_socket.shutdown();
}

void ServerConnection::discardUntilReaderEnds() {
    while (getState() == Connected) {
        while (drainIncoming()) {
            QueueNode* const packet = m_incoming.front();
            m_incoming.popFront();
            freeNode(packet);
        }
        if (getState() == Connected) waitForThreads();
    }
}

void ServerConnection::waitForThreads() {
    PumpMainThread();
    (void)m_logicWake.waitFor(CloseWaitSliceNanoseconds);
}

void ServerConnection::requestSocketClose() {
    m_closeSocketRequested.store(true, std::memory_order_release);
    m_writerWake.set();
}

void ServerConnection::recycleNode(QueueNode* node) {
    // An empty stack: the reader has taken what was given.
    if (m_spareNodes.empty()) m_sparesGiven = 0;
    if (m_sparesGiven >= MaxSpareNodes) {
        freeNode(node);
        return;
    }
    ++m_sparesGiven;
    node->buffer.clear();
    m_spareNodes.push(*node);
}

void ServerConnection::freeChain(QueueNode* chain) {
    while (chain != nullptr) {
        const std::unique_ptr<QueueNode> node(chain);
        chain = chain->next;
    }
}

void ServerConnection::freeNode(QueueNode* node) {
    if (node == nullptr || node == &m_loginNode || node == &m_endNode) return;
    const std::unique_ptr<QueueNode> owned(node);
    if (owned->kind == QueueNode::Kind::ClientPacket && owned->pools != nullptr) {
        releasePacketBuffer(owned->buffer, *owned->pools);
    }
}

}  // namespace mrth::tarnwick
