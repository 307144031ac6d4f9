// The game connection's per-packet paths, each beside a reference in the
// same run:
//  - server packets of 1 to 20 bytes framed by the reader thread and taken
//    by the logic thread, from the scripted peer over loopback (with the
//    packet's time bound, and without it: what the bound costs), beside a
//    raw recv loop of the same bytes;
//  - the incoming queue's hand-over of 100 nodes (pushed as the reader
//    does, a batch for each receive, then the logic thread's drain in
//    arrival order), beside a mutex-guarded std::deque.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../ProcessCpu.h"
#include "core/IsaacRandom.h"
#include "scriptedpeer/LoginReplyEncoder.h"
#include "scriptedpeer/ScriptedPeer.h"
#include "scriptedpeer/ServerPacketEncoder.h"
#include "tarnwick/morvith3/net/InboundPacket.h"
#include "tarnwick/morvith3/net/IncomingQueue.h"
#include "tarnwick/morvith3/net/OutboundPacket.h"
#include "tarnwick/morvith3/net/ServerConnection.h"

namespace {

using mrth::IsaacRandom;
using mrth::test::LoginReplyEncoder;
using mrth::test::LoginReplyFields;
using mrth::test::PeerScript;
using mrth::test::PeerSession;
using mrth::test::ScriptedPeer;
using mrth::test::ServerPacketEncoder;
using namespace mrth::tarnwick;
using Bytes = std::vector<std::uint8_t>;

constexpr int BatchPackets = 10000;
constexpr int BatchRequestType = 9;  // a client packet of fixed size 4
constexpr int SmallBodyType = 20;    // a one-byte length
constexpr std::array<std::uint32_t, 4> Seeds{1, 2, 3, 4};
constexpr std::uint32_t SeedOffset = 99;
constexpr std::uint64_t ServerKey = 7;

// One batch: bodies of 1 to 20 bytes, framed and enciphered with cipher.
Bytes Batch(IsaacRandom& cipher) {
    Bytes bytes;
    bytes.reserve(BatchPackets * 13);
    Bytes body;
    for (int i = 0; i < BatchPackets; ++i) {
        body.assign(static_cast<std::size_t>(1 + i % 20), static_cast<std::uint8_t>(i));
        (void)ServerPacketEncoder::appendPacket(bytes, SmallBodyType, body, cipher);
    }
    return bytes;
}

// After the login: one batch for each request packet the client sends.
PeerScript BatchServer() {
    const Bytes block{'b'};
    return {mrth::test::peer::handshake(ServerKey),
            mrth::test::peer::seedCiphers(Seeds, SeedOffset), mrth::test::peer::expectBytes(block),
            [](PeerSession& session) {
                if (!session.send(
                        LoginReplyEncoder::loggedIn(LoginReplyFields{}, session.serverCipher()))) {
                    return false;
                }
                // The next batch is made while the client takes the last.
                Bytes batch = Batch(session.serverCipher());
                int type = -1;
                Bytes request;
                while (session.readClientPacket(type, request)) {
                    if (!session.send(batch)) return false;
                    batch = Batch(session.serverCipher());
                }
                return false;
            }};
}

std::unique_ptr<LoginRequest> AwaitResult(ServerConnection& connection) {
    for (;;) {
        if (auto request = connection.takeLoginResult()) return request;
        if (connection.getState() != ServerConnection::LoggingIn) return nullptr;
        (void)connection.waitIncoming(10'000'000);
    }
}

bool LogIn(ServerConnection& connection, const std::string& address) {
    auto request = std::make_unique<LoginRequest>();
    request->serverAddress = address;
    if (!connection.beginLogin(request)) return false;
    request = AwaitResult(connection);
    if (request == nullptr || request->step != LoginOutcome::HandshakeDone) return false;
    request->step = LoginStep::SendBlock;
    request->seeds = Seeds;
    request->loginBlock = Buffer(1);
    request->loginBlock.writeByte('b');
    if (!connection.beginLogin(request)) return false;
    request = AwaitResult(connection);
    return request != nullptr && request->step == LoginOutcome::LoggedIn;
}

void BM_ReaderPacketsFromThePeer(benchmark::State& state) {
    std::string error;
    const auto peer = ScriptedPeer::Start({BatchServer()}, error);
    ServerConnectionSettings settings;
    settings.seedOffset = SeedOffset;
    // Arg 0: without the packet's time bound, to show what the bound costs.
    if (state.range(0) == 0) settings.packetMilliseconds = 0;
    ServerConnection connection(settings);
    if (peer == nullptr || !LogIn(connection, peer->hostAndPort())) {
        state.SkipWithError("no login");
        return;
    }
    PacketBufferPools pools;
    std::uint64_t bodyBytes = 0;
    mrth::bench::ProcessCpu cpu(state);
    for (auto _ : state) {
        OutboundPacket request(BatchRequestType, pools);
        request.buffer().writeInt(0);
        if (!connection.send(request)) {
            state.SkipWithError("request refused");
            break;
        }
        for (int received = 0; received < BatchPackets;) {
            InboundPacket packet;
            if (connection.receive(packet)) {
                bodyBytes += packet.body().capacity();
                ++received;
            } else if (connection.getState() != ServerConnection::Connected) {
                state.SkipWithError("the session ended");
                return;
            } else {
                // The logic thread polls; it never sleeps on the reader.
                std::this_thread::yield();
            }
        }
    }
    cpu.Report();
    benchmark::DoNotOptimize(bodyBytes);
    state.SetItemsProcessed(state.iterations() * BatchPackets);
}
BENCHMARK(BM_ReaderPacketsFromThePeer)->ArgName("packetBound")->Arg(1)->Arg(0)->UseRealTime();

// The reference: the same batch bytes, received with plain recv calls into
// one buffer, nothing framed or handed over.
void BM_RawRecvOfTheSameBytes(benchmark::State& state) {
    IsaacRandom cipher;
    cipher.Init(Seeds);
    const Bytes batch = Batch(cipher);
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        state.SkipWithError("no listener");
        return;
    }
    const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(client, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        state.SkipWithError("no connection");
        return;
    }
    const int server = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    std::thread sender([&] {
        std::uint8_t ask = 0;
        while (recv(server, &ask, 1, 0) == 1) {
            for (std::size_t sent = 0; sent < batch.size();) {
                const ssize_t count =
                    send(server, batch.data() + sent, batch.size() - sent, MSG_NOSIGNAL);
                if (count <= 0) return;
                sent += static_cast<std::size_t>(count);
            }
        }
    });
    std::vector<std::uint8_t> receive(4096);
    mrth::bench::ProcessCpu cpu(state);
    for (auto _ : state) {
        const std::uint8_t ask = 1;
        if (send(client, &ask, 1, MSG_NOSIGNAL) != 1) {
            state.SkipWithError("send failed");
            break;
        }
        for (std::size_t got = 0; got < batch.size();) {
            const ssize_t count = recv(client, receive.data(), receive.size(), 0);
            if (count <= 0) break;
            got += static_cast<std::size_t>(count);
        }
        benchmark::DoNotOptimize(receive.data());
    }
    cpu.Report();
    shutdown(client, SHUT_RDWR);
    sender.join();
    close(client);
    close(server);
    close(listener);
    state.SetItemsProcessed(state.iterations() * BatchPackets);
}
BENCHMARK(BM_RawRecvOfTheSameBytes)->UseRealTime();

constexpr int DrainNodes = 100;
// Packets one receive brings; a 4096-byte receive holds many more of these
// small bodies, so the reader's batches are mostly larger.
constexpr std::size_t PacketsPerReceive = 10;

std::vector<std::unique_ptr<QueueNode>> Nodes() {
    std::vector<std::unique_ptr<QueueNode>> nodes;
    for (int i = 0; i < DrainNodes; ++i) {
        nodes.push_back(std::make_unique<QueueNode>(QueueNode::Kind::ServerPacket, i, Buffer()));
    }
    return nodes;
}

void BM_IncomingQueueDrain100(benchmark::State& state) {
    const auto nodes = Nodes();
    IncomingQueue queue;
    for (auto _ : state) {
        for (std::size_t first = 0; first < nodes.size(); first += PacketsPerReceive) {
            IncomingQueue::Batch framed;
            for (std::size_t i = first; i < first + PacketsPerReceive; ++i) framed.add(*nodes[i]);
            (void)queue.push(framed);
        }
        int sum = 0;
        while (QueueNode* const node = queue.front()) {
            sum += node->packetType;
            queue.popFront();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * DrainNodes);
}
BENCHMARK(BM_IncomingQueueDrain100);

// The reference: each receive's batch pushed under the mutex once, as the
// queue pushes it, and the consumer taking the whole deque under it once.
void BM_MutexDequeHandOff100(benchmark::State& state) {
    const auto nodes = Nodes();
    std::mutex mutex;
    std::deque<QueueNode*> shared;
    std::deque<QueueNode*> taken;
    for (auto _ : state) {
        for (std::size_t first = 0; first < nodes.size(); first += PacketsPerReceive) {
            const std::lock_guard lock(mutex);
            for (std::size_t i = first; i < first + PacketsPerReceive; ++i)
                shared.push_back(nodes[i].get());
        }
        {
            const std::lock_guard lock(mutex);
            taken.swap(shared);
        }
        int sum = 0;
        while (!taken.empty()) {
            sum += taken.front()->packetType;
            taken.pop_front();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * DrainNodes);
}
BENCHMARK(BM_MutexDequeHandOff100);

}  // namespace

BENCHMARK_MAIN();
