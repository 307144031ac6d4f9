// The writer thread: login steps (connect and handshake, the login block,
// the responses) and the client packets queued while connected.
#include <array>

#include "core/LogManager.h"
#include "tarnwick/morvith3/net/ServerConnection.h"

namespace mrth::tarnwick {
namespace {

bool HasCode(const SocketError& error) {
    return error.ownCode != 0 || error.socketError != 0;
}

}  // namespace

void ServerConnection::runWriter() {
    while (m_running.load(std::memory_order_acquire)) {
        if (m_closeSocketRequested.exchange(false, std::memory_order_acq_rel)) closeSocket();
        QueueNode* node = LockFreeStack<QueueNode>::reverse(m_outgoing.takeAll());
        while (node != nullptr) {
            QueueNode* const next = node->next;
            node->next = nullptr;
            if (node->kind == QueueNode::Kind::LoginStep) {
                runLoginStep();
            } else {
                sendClientPacket(*node);
            }
            node = next;
        }
        m_writerWake.wait();
    }
}

void ServerConnection::sendClientPacket(QueueNode& node) {
    const std::uint64_t length = node.buffer.position();
    SocketError error;
    // A failed send ends the connection through the reader. One that timed
    // out leaves the reader reading from a server that takes nothing (and
    // a packet half sent): the socket is shut down, so the reader ends too.
    if (!m_socket.send(node.buffer.data(), length, error) && error.isTimeout()) {
        LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                                   "The game server took no byte for %u ms: the connection is "
                                   "lost",
                                   m_settings.sessionSilenceMilliseconds);
        const std::lock_guard lock(m_socketMutex);
        if (m_socketOpen) m_socket.shutdown();
    }
    m_bytesSent.fetch_add(length, std::memory_order_relaxed);
    // Back to the logic thread, the only user of the pools.
    pushIncoming(node);
}

void ServerConnection::runLoginStep() {
    LoginRequest& request = *m_request;
    request.error.clear();
    int step = request.step;
    for (bool running = true; running;) {
        if (m_abort.load(std::memory_order_acquire)) {
            request.error.ownCode = LoginError::Failed;
            step = LoginOutcome::Failed;
            break;
        }
        switch (step) {
            case LoginStep::Connect:
                step = connectAndHandshake(request);
                running = false;
                break;
            case LoginStep::SendBlock:
                step = sendLoginBlock(request);
                running = step == LoginStep::ReadResponse;
                break;
            case LoginStep::ReadResponse:
                // Reading goes on after a proof-of-work answer, and a retry
                // starts again from the handshake.
                step = m_responseReader.readLoginResponse(request);
                if (step == LoginOutcome::Failed && !HasCode(request.error)) {
                    request.error.ownCode = LoginError::NotExchanged;
                }
                running = step == LoginStep::ReadResponse || step == LoginStep::Connect;
                break;
            default:
                request.error.ownCode = LoginError::Failed;
                step = LoginOutcome::Failed;
                running = false;
                break;
        }
    }
    // A step that ran out of time fails as a lost connection does.
    if (request.error.ownCode == 0 && request.error.isTimeout()) {
        request.error.ownCode = LoginError::Failed;
    }
    if (HasCode(request.error)) closeSocket();
    bool readerStarted = false;
    if (step == LoginOutcome::LoggedIn || step == LoginOutcome::Reconnected) {
        // The server speaks every tick: a receive that waits past the
        // session's silence limit ends the reader as a lost connection. A
        // server that takes nothing of a send for as long has lost it too.
        (void)m_socket.setTimeouts(m_settings.sessionSilenceMilliseconds,
                                   m_settings.sessionSilenceMilliseconds);
        readerStarted = startReader();
        if (!readerStarted) {
            request.error.ownCode = LoginError::Failed;
            step = LoginOutcome::Failed;
            closeSocket();
        }
    }
    if (step == LoginOutcome::Failed) {
        LogManager::Instance().Log(
            0, 5, __FILE__, __LINE__, "Login step failed: reply %d, code %d, error %d",
            request.replyCode, request.error.ownCode, request.error.socketError);
    }
    request.step = step;
    m_incoming.push(m_loginNode);
    if (readerStarted) m_readerGate.set();
    // Always: close may be waiting for this node behind others.
    m_logicWake.set();
}

int ServerConnection::connectAndHandshake(LoginRequest& request) {
    SocketError& error = request.error;
    closeSocket();
    m_socket.prepareReceiveBuffer();
    const std::uint32_t bound = m_settings.loginTimeoutMilliseconds;
    if (!m_socket.connect(request.serverAddress, error, m_connectCanceller, bound)) {
        if (!HasCode(error)) error.ownCode = LoginError::Failed;
        return LoginOutcome::Failed;
    }
    {
        const std::lock_guard lock(m_socketMutex);
        // A close that came while connecting found nothing to shut down.
        if (m_abort.load(std::memory_order_acquire)) {
            m_socket.close();
            error.ownCode = LoginError::Failed;
            return LoginOutcome::Failed;
        }
        m_socketOpen = true;
    }
    (void)m_socket.setTimeouts(bound, bound);

    const std::uint8_t hello = HandshakeOpcode;
    if (!m_socket.send(&hello, 1, error)) {
        if (!HasCode(error)) error.ownCode = LoginError::Failed;
        return LoginOutcome::Failed;
    }
    std::uint8_t status = 0xFF;
    if (!m_socket.read(&status, 1, error)) {
        if (!HasCode(error)) {
            error.ownCode = LoginError::Failed;
            request.replyCode = LoginResponseReader::ReplyRetry;
        }
        return LoginOutcome::Failed;
    }
    std::array<std::uint8_t, ServerKeyBytes> key{};
    if (status != 0 || !m_socket.read(key.data(), key.size(), error)) {
        // A refusing or cut-off handshake, whatever the socket said.
        if (!error.isTimeout()) error.socketError = 0;
        error.ownCode = LoginError::Failed;
        return LoginOutcome::Failed;
    }
    std::uint64_t serverKey = 0;
    for (const std::uint8_t byte : key) serverKey = serverKey << 8 | byte;
    request.serverKey = serverKey;
    return LoginOutcome::HandshakeDone;
}

int ServerConnection::sendLoginBlock(LoginRequest& request) {
    // Both directions start over from this login's seeds; the server adds
    // the same offset for the stream it enciphers with.
    std::array<std::uint32_t, 4> incomingSeeds{};
    for (std::size_t i = 0; i < incomingSeeds.size(); ++i) {
        incomingSeeds[i] = request.seeds[i] + m_settings.seedOffset;
    }
    m_outgoingCipher = IsaacRandom();
    m_outgoingCipher.Init(request.seeds);
    m_incomingCipher = IsaacRandom();
    m_incomingCipher.Init(incomingSeeds);
    Buffer& block = request.loginBlock;
    if (!m_socket.send(block.data(), block.position(), request.error)) {
        if (!HasCode(request.error)) request.error.ownCode = LoginError::NotExchanged;
        return LoginOutcome::Failed;
    }
    return LoginStep::ReadResponse;
}

bool ServerConnection::startReader() {
    m_readerEnded.store(false, std::memory_order_release);
    return m_reader.Start("ServerConnection Reader", [this] { runReader(); });
}

void ServerConnection::closeSocket() {
    const std::lock_guard lock(m_socketMutex);
    m_socketOpen = false;
    m_socket.close();
}

}  // namespace mrth::tarnwick
