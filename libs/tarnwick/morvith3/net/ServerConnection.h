#pragma once
// The client's one connection to the game server. The logic thread drives
// it; two threads of its own do the waiting: "ServerConnection Writer"
// connects, performs the handshake and the login exchange and then sends
// queued client packets; "ServerConnection Reader" starts after each
// successful login and frames the server's packets. The threads and the
// logic thread share two lock-free queues, the writer's wake-up event, the
// state word and the login request, which belongs to the writer from
// beginLogin until the logic thread meets the login node again.
//
// Closing never waits on the server: the socket is shut down (which wakes a
// blocked read or send), a connect in progress is cancelled and a
// proof-of-work search stops. The descriptor itself is released by the
// writer once no thread can use it any more. Every socket operation of a
// login step is bounded by the settings' login timeout, so a silent server
// ends the login too; the game client bounds the whole attempt by the same
// time and closes the connection past it. Logged in, a packet must be whole
// within the settings' packet time once it has begun.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "core/IsaacRandom.h"
#include "core/LockFreeStack.h"
#include "core/Thread.h"
#include "platform/os/OsSocket.h"
#include "tarnwick/morvith3/net/IncomingQueue.h"
#include "tarnwick/morvith3/net/LoginRequest.h"
#include "tarnwick/morvith3/net/LoginResponseReader.h"
#include "tarnwick/morvith3/net/ProofOfWorkHandler.h"
#include "tarnwick/morvith3/net/QueueNode.h"
#include "tarnwick/morvith3/net/ServerConnectionSettings.h"
#include "tarnwick/morvith3/net/SignalEvent.h"
#include "tarnwick/morvith3/net/TcpSocket.h"

namespace mrth::tarnwick {

class InboundPacket;
class OutboundPacket;

class ServerConnection {
public:
    // States.
    static constexpr int Idle = 0;       // no login in progress and no reader
    static constexpr int LoggingIn = 1;  // a login step runs on the writer
    static constexpr int Waiting = 2;    // a step ended; the socket is kept for the next
    static constexpr int Connected = 3;  // logged in: the reader frames packets
    // The client's first byte: asks for the game service.
    static constexpr std::uint8_t HandshakeOpcode = 14;
    static constexpr std::uint64_t ServerKeyBytes = 8;

    explicit ServerConnection(const ServerConnectionSettings& settings = {});
    // Closes, stops both threads and frees every queued node; sent buffers
    // go back to their pools. Not on the connection's own threads.
    ~ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    // --- Logic thread ---

    // Hands the request to the writer, which runs its step (a request at
    // LoginStep::AfterSession continues at ReadResponse), and starts the
    // writer on first use. Only in Idle and Waiting; false otherwise, and
    // the caller keeps the request. On success request is left null.
    [[nodiscard]] bool beginLogin(std::unique_ptr<LoginRequest>& request);
    // While LoggingIn: the request with its outcome in step once the writer
    // has handed it back (the state then follows from the outcome); else
    // null.
    [[nodiscard]] std::unique_ptr<LoginRequest> takeLoginResult();
    // Any thread (a snapshot).
    [[nodiscard]] int getState() const { return m_state.load(std::memory_order_acquire); }
    // Connected only: seals the packet with the outgoing cipher and queues
    // its buffer for the writer; true when the connection took it. False,
    // with the packet untouched, in any other state, or when sealing refused
    // it (its buffer is then back in the pool).
    [[nodiscard]] bool send(OutboundPacket& packet);
    // Connected only: the next server packet, in arrival order, moved into
    // packet; false when none is ready. Meeting the reader's end returns the
    // connection to Idle.
    [[nodiscard]] bool receive(InboundPacket& packet);
    // Any thread: the reader of the current session has stopped (the
    // server closed, a read failed, a type was unknown), also while packets
    // it framed before stopping still wait in the queue and the state is
    // still Connected. False again once a login starts a new reader.
    [[nodiscard]] bool readerEnded() const {
        return m_readerEnded.load(std::memory_order_acquire);
    }
    // Ends what runs: a login step returns at once (its request is dropped
    // and the state becomes Waiting); a connected socket is shut down, and
    // the reader's end, met by a later receive, makes the state Idle.
    void close();
    // Waits until the writer or the reader has queued something for the
    // logic thread since the last wait, or the time has passed; true when
    // woken. For callers that would rather block than poll.
    bool waitIncoming(std::uint64_t timeoutNanoseconds) {
        return m_logicWake.waitFor(timeoutNanoseconds);
    }

    // Running totals for the debug overlay; any thread.
    [[nodiscard]] std::uint64_t bytesSent() const {
        return m_bytesSent.load(std::memory_order_relaxed);
    }
    [[nodiscard]] std::uint64_t bytesReceived() const {
        return m_bytesReceived.load(std::memory_order_relaxed);
    }
    // The bytes of the client packets handed to the writer so far: equal to
    // bytesSent once it has sent them all (a test stepping the client waits
    // for that).
    [[nodiscard]] std::uint64_t bytesQueued() const {
        return m_bytesQueued.load(std::memory_order_relaxed);
    }
    const ServerConnectionSettings& settings() const { return m_settings; }

private:
    // Logic thread.
    // Consumes queued nodes up to the next server packet: true with that
    // packet at the queue's front, false when nothing more is queued.
    bool drainIncoming();
    void applyLoginOutcome();
    // Wakes whatever waits on the server: the abort flag (login steps and
    // the proof of work), the connect canceller and a shutdown of an open
    // socket.
    void interruptSocket();
    // Drops server packets until the reader's end has been met.
    void discardUntilReaderEnds();
    // Waits on the writer or the reader for at most one slice, serving the
    // main thread's pump when called there.
    void waitForThreads();
    // The writer releases the descriptor on its next pass.
    void requestSocketClose();
    // Frees a node that is not one of the connection's own.
    void freeNode(QueueNode* node);
    // Writer: queues a node for the logic thread, waking a waiter when the
    // queue was empty.
    void pushIncoming(QueueNode& node) {
        if (m_incoming.push(node)) m_logicWake.set();
    }

    // Writer thread (ServerConnection_Writer.cpp).
    void runWriter();
    void runLoginStep();
    int connectAndHandshake(LoginRequest& request);
    int sendLoginBlock(LoginRequest& request);
    void sendClientPacket(QueueNode& node);
    bool startReader();
    // Releases the descriptor; the logic thread no longer shuts it down.
    void closeSocket();

    // Reader thread (ServerConnection_Reader.cpp).
    void runReader();
    // A server-packet node: one the logic thread has given back, else new.
    QueueNode* takeSpareNode();
    // Logic thread: gives a consumed server-packet node back to the reader,
    // or frees it when MaxSpareNodes wait already.
    void recycleNode(QueueNode* node);
    // Frees every node of a chain.
    static void freeChain(QueueNode* chain);

    const ServerConnectionSettings m_settings;

    Thread m_writer;
    Thread m_reader;  // started by the writer, joined by the logic thread
    IncomingQueue m_incoming;
    LockFreeStack<QueueNode> m_outgoing;
    // Consumed server-packet nodes on their way back to the reader, so a
    // packet costs no node allocation once the session runs. The logic
    // thread counts what it gave since the reader last took the stack, so
    // at most twice MaxSpareNodes outlive a burst.
    static constexpr std::uint32_t MaxSpareNodes = 1024;
    LockFreeStack<QueueNode> m_spareNodes;
    std::uint32_t m_sparesGiven = 0;      // logic thread only
    QueueNode* m_readerSpares = nullptr;  // reader only: taken, not yet used
    SignalEvent m_writerWake;
    // Set when something is queued for the logic thread: close waits on it.
    SignalEvent m_logicWake;
    // A new reader waits here until the login node that started it is queued,
    // so the logic thread always meets the login before the packets.
    SignalEvent m_readerGate;
    std::atomic<int> m_state{Idle};
    std::atomic<bool> m_readerEnded{false};

    TcpSocket m_socket;
    // Guards m_socketOpen and every use of the descriptor by another thread
    // than the writer (the shutdowns of close).
    std::mutex m_socketMutex;
    bool m_socketOpen = false;
    const os::SocketHandle m_connectCanceller;
    std::atomic<bool> m_abort{false};
    std::atomic<bool> m_closeSocketRequested{false};

    QueueNode m_loginNode{QueueNode::Kind::LoginStep};
    QueueNode m_endNode{QueueNode::Kind::ReaderEnded};
    std::unique_ptr<LoginRequest> m_request;

    IsaacRandom m_incomingCipher;
    IsaacRandom m_outgoingCipher;
    ProofOfWorkHandler m_proofOfWork{&m_abort};
    LoginResponseReader m_responseReader{m_socket, m_incomingCipher, m_proofOfWork};

    std::atomic<bool> m_running{true};
    std::atomic<std::uint64_t> m_bytesSent{0};
    std::atomic<std::uint64_t> m_bytesReceived{0};
    std::atomic<std::uint64_t> m_bytesQueued{0};
};

}  // namespace mrth::tarnwick
