// The cache worker's TCP group stream: 200 groups of 100 KB (plain
// containers, so each response spans two slices) asked for at once from the
// local stream server and reassembled by DornStream; beside it, a raw loop
// that sends the same request frames over the same kind of connection and
// only counts the bytes that come back. Both report bytes per second of
// responses. Then the worker task's check of one urgent 1 MB group (CRC,
// decode, reply) beside a bare CRC-32 over the same bytes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cachebuilder/ContainerBuilder.h"
#include "cachebuilder/SeededRandom.h"
#include "core/Crc32.h"
#include "core/TaskScheduler.h"
#include "dornserver/DornTestServer.h"
#include "tarnwick/morvith3/cache/DornStream.h"
#include "tarnwick/morvith3/cache/DornWorkerTask.h"
#include "tarnwick/morvith3/cache/PooledBuffer.h"
#include "tarnwick/morvith3/net/TcpStream.h"

namespace {

using namespace mrth::tarnwick;

constexpr std::int32_t GroupCount = 200;
constexpr std::size_t GroupBytes = 100 * 1024;

struct ServedGroups {
    std::unique_ptr<mrth::test::DornTestServer> server;
    std::uint64_t responseBytes = 0;  // containers and versions, slice headers excluded

    ServedGroups() {
        mrth::test::DornTestServer::Options options;
        options.mode = mrth::test::DornTestServer::Mode::Stream;
        std::string error;
        server = mrth::test::DornTestServer::Start(options, error);
        if (!server) std::abort();
        mrth::test::SeededRandom random(7);
        for (std::int32_t g = 0; g < GroupCount; ++g) {
            auto container = mrth::test::BuildContainer(mrth::test::Compression::None,
                                                        random.payload(GroupBytes));
            responseBytes += container.size() + 2;
            server->AddGroup(1, g, std::move(container));
        }
    }
};

ServedGroups& Served() {
    static ServedGroups served;
    return served;
}

// A connection past the status byte and the hello.
std::shared_ptr<TcpStream> Connect() {
    auto socket = std::make_shared<TcpStream>();
    if (!socket->connect(Served().server->HostAndPort(), 4u << 20, 10240, 1 << 20, 8192)) std::abort();
    std::uint8_t status = 1;
    while (socket->read(&status, 1) == 0) std::this_thread::yield();
    const std::uint8_t hello[9] = {6, 0, 0, 5, 0, 0, 3, 0x9F, 3};
    static_cast<void>(socket->write(hello, sizeof hello));
    socket->flush();
    return socket;
}

void BM_DornStreamDownload(benchmark::State& state) {
    Served();
    for (auto _ : state) {
        DornStream stream;
        stream.attach(Connect());
        std::int32_t done = 0;
        for (std::int32_t g = 0; g < GroupCount; ++g) {
            static_cast<void>(stream.enqueue(
                1, g, 2, true,
                [&done](std::int32_t, std::int32_t, const std::shared_ptr<Buffer>&,
                        const std::vector<std::uint8_t>&, bool) { ++done; },
                {}, 0));
        }
        while (done < GroupCount) {
            if (!stream.pump()) std::abort();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Served().responseBytes));
}
BENCHMARK(BM_DornStreamDownload)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: the same frames, the same kind of socket, bytes only counted.
void BM_RawStreamReceive(benchmark::State& state) {
    Served();
    const std::uint64_t wire = Served().responseBytes + GroupCount * 2 * 5;
    std::vector<std::uint8_t> sink(64 * 1024);
    for (auto _ : state) {
        std::shared_ptr<TcpStream> socket = Connect();
        for (std::int32_t g = 0; g < GroupCount; ++g) {
            const std::uint8_t frame[6] = {1, 1, 0, 0, static_cast<std::uint8_t>(g >> 8),
                                           static_cast<std::uint8_t>(g)};
            static_cast<void>(socket->write(frame, sizeof frame));
        }
        socket->flush();
        std::uint64_t got = 0;
        while (got < wire) got += socket->read(sink.data(), sink.size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Served().responseBytes));
}
BENCHMARK(BM_RawStreamReceive)->Unit(benchmark::kMillisecond)->UseRealTime();

std::vector<std::uint8_t> MegabyteResponse() {
    mrth::test::SeededRandom random(9);
    std::vector<std::uint8_t> response =
        mrth::test::BuildContainer(mrth::test::Compression::None, random.payload(1 << 20));
    response.insert(response.end(), {0, 1});
    return response;
}

void BM_WorkerGroupCheck(benchmark::State& state) {
    const std::vector<std::uint8_t> response = MegabyteResponse();
    std::shared_ptr<Buffer> buffer = allocatePooledBuffer(response.size());
    std::copy(response.begin(), response.end(), buffer->data());
    const std::int32_t crc = static_cast<std::int32_t>(mrth::Crc32(response.data(), response.size() - 2));
    const std::vector<std::uint8_t> payload =
        DornWorkerTask::makeGroupPayload(1, 0, false, crc, false, {});
    auto task = std::make_shared<DornWorkerTask>();
    for (auto _ : state) {
        task->onGroupReceived(1, 1, buffer, payload, true);
        mrth::TaskScheduler::Instance().DrainPostedJobs(task.get());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * response.size()));
}
BENCHMARK(BM_WorkerGroupCheck)->Unit(benchmark::kMicrosecond);

// Reference: the CRC alone over the same bytes.
void BM_Crc32Alone(benchmark::State& state) {
    const std::vector<std::uint8_t> response = MegabyteResponse();
    for (auto _ : state) {
        benchmark::DoNotOptimize(mrth::Crc32(response.data(), response.size() - 2));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * response.size()));
}
BENCHMARK(BM_Crc32Alone)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
