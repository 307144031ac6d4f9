// A cold download of a builder cache (5000 groups of 1 to 100 KB) through
// the cache-download client, its TCP connection and its file store, from the
// local test server on loopback; beside it, a raw receive loop that asks the
// same server for the same groups and only counts the bytes that come back,
// and the same loop writing every byte it receives to one file on disk. All
// report groups per second and bytes per second of responses. The client
// runs with its store (argument 1: against the loop that writes) and with
// the store disabled (0: against the loop that only counts), which shows
// what the connection alone costs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cachebuilder/ContainerBuilder.h"
#include "cachebuilder/IndexBuilder.h"
#include "cachebuilder/SeededRandom.h"
#include "core/Crc32.h"
#include "dornserver/DornResponse.h"
#include "dornserver/DornTestServer.h"
#include "platform/os/OsFiles.h"
#include "platform/os/OsSocket.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/cache/DornClient.h"
#include "tarnwick/morvith3/cache/DornNetClient.h"
#include "tarnwick/morvith3/net/TcpSocket.h"
#include "testsupport/TempDir.h"

namespace {

using namespace mrth::tarnwick;

constexpr std::int32_t GroupCount = 5000;
constexpr std::size_t MinGroupBytes = 1024;
constexpr std::size_t MaxGroupBytes = 100 * 1024;
constexpr std::chrono::microseconds UpdateNap{500};

// The builder cache on a running server, and what it costs on the wire.
struct ServedCache {
    std::unique_ptr<mrth::test::DornTestServer> server;
    std::uint64_t groupResponseBytes = 0;  // every group's response, framing included

    ServedCache() {
        std::string error;
        server = mrth::test::DornTestServer::Start({}, error);
        if (!server) std::abort();
        mrth::test::SeededRandom random(2024);
        mrth::test::IndexPlan plan;
        for (std::int32_t g = 0; g < GroupCount; ++g) {
            const std::size_t size =
                MinGroupBytes + random.next() % (MaxGroupBytes - MinGroupBytes + 1);
            auto container = mrth::test::BuildContainer(mrth::test::Compression::None,
                                                        random.payload(size));
            plan.groups.push_back({static_cast<std::uint32_t>(g), 0,
                                   mrth::Crc32(container.data(), container.size()), 1, {{0, 0}}});
            groupResponseBytes += mrth::test::EncodeDornResponse(0, g, container).size();
            server->AddGroup(0, g, std::move(container));
        }
        const auto index = mrth::test::BuildContainer(mrth::test::Compression::None,
                                                      mrth::test::EncodeIndex(plan));
        server->AddGroup(255, 255,
                         mrth::test::BuildMasterIndex({{mrth::Crc32(index.data(), index.size()), 1}}));
        server->AddGroup(255, 0, index);
    }
};

ServedCache& Served() {
    static ServedCache served;
    return served;
}

void Report(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * GroupCount);
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(Served().groupResponseBytes));
}

void BM_ColdDownloadThroughClientAndStore(benchmark::State& state) {
    ServedCache& served = Served();
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<mrth::test::TempDir>();
        auto client = std::make_unique<DornClient>(DornNetClient::factory());
        const std::vector<std::string> hosts{served.server->HostAndPort()};
        const std::string folder = state.range(0) != 0 ? *dir / "data" : std::string();
        if (client->start(mrth::FilePath(folder.c_str()), hosts) != 0) std::abort();
        state.ResumeTiming();

        ArchiveOptions options;
        options.preloadAll = true;
        std::int32_t error = 0;
        auto archive = client->openArchive(0, options, error);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        client->update();
        while (archive->groupCount() == 0 || !client->requestList().empty() ||
               client->inFlightCount() != 0) {
            if (std::chrono::steady_clock::now() > deadline) std::abort();
            // Asleep between updates, not spinning: the game's own updates
            // come once a frame, and a shorter nap keeps the two threads
            // behind the client fed without taking a core.
            std::this_thread::sleep_for(UpdateNap);
            client->update();
        }

        state.PauseTiming();
        client->shutdown();
        client.reset();
        dir.reset();
        state.ResumeTiming();
    }
    Report(state);
}

// The same requests, pipelined, on a socket past its handshake.
void ConnectAndRequestAll(TcpSocket& socket, const std::vector<std::uint8_t>& requests) {
    SocketError error;
    const std::uint8_t hello[5] = {15, 0, 0, 0, 212};
    std::uint8_t reply = 1;
    if (!socket.connect(Served().server->HostAndPort(), error) ||
        !socket.send(hello, sizeof hello, error) || !socket.read(&reply, 1, error) ||
        reply != 0 || !socket.send(requests.data(), requests.size(), error))
        std::abort();
}

std::vector<std::uint8_t> EveryGroupRequest() {
    std::vector<std::uint8_t> requests;
    for (std::int32_t g = 0; g < GroupCount; ++g) {
        requests.insert(requests.end(), {0, 0, static_cast<std::uint8_t>(g >> 8),
                                         static_cast<std::uint8_t>(g)});
    }
    return requests;
}

// The reference of /0: a receive loop into one buffer that only counts the
// bytes of every response.
void BM_RawReceiveOfTheSameBytes(benchmark::State& state) {
    ServedCache& served = Served();
    const std::vector<std::uint8_t> requests = EveryGroupRequest();
    std::vector<std::uint8_t> buffer(512 * 1024);
    for (auto _ : state) {
        TcpSocket socket(16);
        ConnectAndRequestAll(socket, requests);
        std::uint64_t received = 0;
        while (received < served.groupResponseBytes) {
            std::int32_t receiveError = 0;
            // Past the one-byte reply the socket's own buffer is empty: the
            // loop reads the handle directly.
            const std::int64_t got = mrth::os::ReceiveFromSocket(
                socket.handle(), buffer.data(), buffer.size(), receiveError);
            if (got <= 0) std::abort();
            received += static_cast<std::uint64_t>(got);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    Report(state);
}

// The reference of /1: the same loop, each receive written on at the end of
// one new file in a new folder, as the store's data file is; nothing synced,
// as the store syncs nothing. The folder and the file are made and removed
// outside the timing, as the client's are.
void BM_RawReceiveAndWriteOfTheSameBytes(benchmark::State& state) {
    ServedCache& served = Served();
    const std::vector<std::uint8_t> requests = EveryGroupRequest();
    std::vector<std::uint8_t> buffer(512 * 1024);
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<mrth::test::TempDir>();
        const std::string path = *dir / "received.dat";
        int fd = -1;
        if (mrth::os::OpenFile(path.c_str(),
                               mrth::os::OpenReadWrite | mrth::os::OpenCreate |
                                   mrth::os::OpenTruncate,
                               fd) != 0)
            std::abort();
        state.ResumeTiming();

        TcpSocket socket(16);
        ConnectAndRequestAll(socket, requests);
        std::uint64_t received = 0;
        while (received < served.groupResponseBytes) {
            std::int32_t receiveError = 0;
            const std::int64_t got = mrth::os::ReceiveFromSocket(
                socket.handle(), buffer.data(), buffer.size(), receiveError);
            if (got <= 0 || mrth::os::WriteFileAt(fd, buffer.data(),
                                                  static_cast<std::uint64_t>(got), received) != got)
                std::abort();
            received += static_cast<std::uint64_t>(got);
        }

        state.PauseTiming();
        static_cast<void>(mrth::os::CloseFile(fd));
        dir.reset();
        state.ResumeTiming();
    }
    Report(state);
}

BENCHMARK(BM_ColdDownloadThroughClientAndStore)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_RawReceiveOfTheSameBytes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RawReceiveAndWriteOfTheSameBytes)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
BENCHMARK_MAIN();
