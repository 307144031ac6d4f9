// Hostile server bytes through the two cache-download readers, over a
// loopback connection to a peer (pumped here, beside the client) that sends
// the input's bytes and closes.
// The first byte selects the reader; then a count k (0 to 4) and k requests
// (archive byte, 16-bit group) that the client has asked for, so responses
// can match them; the rest is what the server sends:
//   0: the worker's group stream (slice headers, container headers, bodies)
//   1: the cache-download client's connection (handshake answer, response
//      headers and blocks)
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "tarnwick/morvith3/cache/DornLocalCache.h"
#include "tarnwick/morvith3/cache/DornNetClient.h"
#include "tarnwick/morvith3/cache/DornRequest.h"
#include "tarnwick/morvith3/cache/DornRequestStack.h"
#include "tarnwick/morvith3/cache/DornStream.h"
#include "tarnwick/morvith3/net/TcpStream.h"
#include "testsupport/BytesPeer.h"
#include "testsupport/ProcessThreads.h"

namespace {

using namespace mrth;
using namespace mrth::tarnwick;
using Clock = std::chrono::steady_clock;

// A response may announce no more than this: the fuzzer's memory stays bounded.
constexpr std::uint32_t MaxResponseBytes = 1u << 20;
constexpr auto Deadline = std::chrono::seconds(5);

struct Request {
    std::int32_t archive = 0;
    std::int32_t group = 0;
};

test::BytesPeer& Peer() {
    static const std::unique_ptr<test::BytesPeer> peer = [] {
        std::string error;
        auto started = test::BytesPeer::Start(error);
        if (started == nullptr) __builtin_trap();  // no loopback: nothing to fuzz
        return started;
    }();
    return *peer;
}

std::vector<Request> TakeRequests(std::span<const std::uint8_t>& bytes) {
    std::vector<Request> requests;
    if (bytes.empty()) return requests;
    const std::size_t count = bytes[0] % 5;
    bytes = bytes.subspan(1);
    for (std::size_t i = 0; i < count && bytes.size() >= 3; ++i) {
        requests.push_back({bytes[0], bytes[1] << 8 | bytes[2]});
        bytes = bytes.subspan(3);
    }
    return requests;
}

void FuzzStream(const std::vector<Request>& requests) {
    DornNetSettings limits;
    limits.maxResponseBytes = MaxResponseBytes;
    DornStream stream(ProcessClock(), limits);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        (void)stream.enqueue(
            requests[i].archive, requests[i].group, static_cast<std::int32_t>(i % 3), i % 2 == 0,
            [](std::int32_t, std::int32_t, const std::shared_ptr<Buffer>&,
               const std::vector<std::uint8_t>&, bool) {},
            {static_cast<std::uint8_t>(i)}, static_cast<std::uint8_t>(i));
    }
    auto socket = std::make_shared<TcpStream>();
    if (!socket->connect(Peer().HostAndPort(), 1 << 16, 1024, -1, -1)) return;
    stream.attach(socket);
    const auto end = Clock::now() + Deadline;
    while (stream.hasSocket() && Clock::now() < end) {
        Peer().Pump();
        if (!stream.pump()) break;
        std::this_thread::yield();
    }
    (void)stream.dropAll();
    socket.reset();
    // A connected stream asks the ping manager about its peer; the echo's
    // worker ends on its own, joined by no one. It must not outlive the
    // input: the leak check after the input would meet its thread-local
    // list half torn down (and report it, now and then).
    if (!test::WaitForThreadsToEnd("Ping ", std::chrono::seconds(30))) __builtin_trap();
}

void FuzzClient(const std::vector<Request>& requests) {
    DornRequestStack completions;
    DornLocalCache store(completions);
    if (store.open(FilePath("")) != 0) return;  // no folder: writes pass straight on
    DornNetSettings settings;
    settings.maxResponseBytes = MaxResponseBytes;
    settings.unmatchedResponseWaitMilliseconds = 5;
    settings.retryPauseMilliseconds = 1;
    settings.receiveBufferBytes = 1 << 16;
    auto client = DornNetClient::create(completions, store, settings);
    if (client == nullptr) return;
    std::vector<DornRequest> records(requests.size());
    for (std::size_t i = 0; i < requests.size(); ++i) {
        records[i].archive = requests[i].archive;
        records[i].group = requests[i].group;
    }
    const std::string host = Peer().HostAndPort();
    (void)client->setHosts(std::span(&host, 1));
    // Submitted once connected; done at the first failure event (the peer
    // closes after its bytes), or when the client comes back for another
    // connection (a refused or cut handshake sends no event).
    const auto end = Clock::now() + Deadline;
    bool ended = false;
    while (!ended && Clock::now() < end) {
        Peer().Pump();
        std::this_thread::yield();  // the client's thread does the reading
        if (Peer().ConnectionCount() > 1) break;
        DornRequest* batch = completions.takeAll();
        while (batch != nullptr) {
            DornRequest& record = *batch;
            batch = record.next;
            record.next = nullptr;
            if (record.type != DornRequest::Connection) continue;
            if (record.status != DornRequest::Ok) {
                ended = true;
                continue;
            }
            for (DornRequest& request : records) client->submit(request);
        }
    }
    client->stop();
    store.stop();
    static_cast<void>(completions.takeAll());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::span<const std::uint8_t> rest(data + 1, size - 1);
    const std::vector<Request> requests = TakeRequests(rest);
    Peer().SetReply(rest);
    if (data[0] % 2 == 0) {
        FuzzStream(requests);
    } else {
        FuzzClient(requests);
    }
    Peer().CloseAll();
    return 0;
}
