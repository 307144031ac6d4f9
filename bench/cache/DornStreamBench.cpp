// The cache worker's TCP group stream: every group of a set (plain
// containers; argument 0: 200 groups of 1 KB to 200 KB, argument 1: 20
// groups of 1 MiB) asked for at once from the local stream server and
// reassembled by DornStream; beside it, a receive loop on a plain socket
// that sends the same request frames and only counts the bytes that come
// back (a true ceiling). Both report bytes per second of responses.
// Then the worker task's check of one urgent 1 MB group (CRC, decode,
// reply) beside a bare CRC-32 over the same bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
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
#include "dornserver/DornResponse.h"
#include "dornserver/DornTestServer.h"
#include "platform/os/OsSocket.h"
#include "tarnwick/morvith3/cache/DornStream.h"
#include "tarnwick/morvith3/cache/DornWorkerTask.h"
#include "tarnwick/morvith3/cache/PooledBuffer.h"
#include "tarnwick/morvith3/net/AddressList.h"
#include "tarnwick/morvith3/net/TcpSocket.h"
#include "tarnwick/morvith3/net/TcpStream.h"

namespace {

using namespace mrth::tarnwick;

constexpr std::int32_t ReceiveBufferBytes = 1 << 20;
constexpr std::int32_t SendBufferBytes = 8192;

struct GroupSet {
    std::int32_t archive = 0;
    std::int32_t groupCount = 0;
    std::uint64_t responseBytes = 0;  // containers and versions
    std::uint64_t wireBytes = 0;      // slice headers too
};

struct ServedGroups {
    std::unique_ptr<mrth::test::DornTestServer> server;
    GroupSet sets[2];

    ServedGroups() {
        mrth::test::DornTestServer::Options options;
        options.mode = mrth::test::DornTestServer::Mode::Stream;
        std::string error;
        server = mrth::test::DornTestServer::Start(options, error);
        if (!server) std::abort();
        mrth::test::SeededRandom random(7);
        Add(
            sets[0], 1, 200, [&random] { return 1024 + random.below(199 * 1024 + 1); }, random);
        Add(
            sets[1], 2, 20, [] { return 1u << 20; }, random);
    }

    template <class Size>
    void Add(GroupSet& set, std::int32_t archive, std::int32_t count, Size size,
             mrth::test::SeededRandom& random) {
        set.archive = archive;
        set.groupCount = count;
        for (std::int32_t g = 0; g < count; ++g) {
            auto container =
                mrth::test::BuildContainer(mrth::test::Compression::None, random.payload(size()));
            std::vector<std::uint8_t> response = container;
            response.insert(response.end(), {0, 0});  // the version the server appends
            set.responseBytes += response.size();
            set.wireBytes +=
                mrth::test::EncodeStreamSlices(archive, static_cast<std::uint32_t>(g), response)
                    .size();
            server->AddGroup(archive, g, std::move(container));
        }
    }
};

ServedGroups& Served() {
    static ServedGroups served;
    return served;
}

const GroupSet& SetOf(const benchmark::State& state) {
    return Served().sets[state.range(0) != 0 ? 1 : 0];
}

constexpr std::uint8_t Hello[9] = {6, 0, 0, 5, 0, 0, 3, 0x9F, 3};

// A connection past the status byte and the hello.
std::shared_ptr<TcpStream> Connect() {
    auto socket = std::make_shared<TcpStream>();
    if (!socket->connect(Served().server->HostAndPort(), 4u << 20, 10240, ReceiveBufferBytes,
                         SendBufferBytes))
        std::abort();
    std::uint8_t status = 1;
    while (socket->read(&status, 1) == 0) std::this_thread::yield();
    static_cast<void>(socket->write(Hello, sizeof Hello));
    socket->flush();
    return socket;
}

void BM_DornStreamDownload(benchmark::State& state) {
    const GroupSet& set = SetOf(state);
    for (auto _ : state) {
        DornStream stream;
        stream.attach(Connect());
        std::int32_t done = 0;
        for (std::int32_t g = 0; g < set.groupCount; ++g) {
            static_cast<void>(stream.enqueue(
                set.archive, g, 2, true,
                [&done](std::int32_t, std::int32_t, const std::shared_ptr<Buffer>&,
                        const std::vector<std::uint8_t>&, bool) { ++done; },
                {}, 0));
        }
        while (done < set.groupCount) {
            if (!stream.pump()) std::abort();
            // A pump returns when the socket is drained: give the server the core.
            std::this_thread::yield();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * set.responseBytes));
}
BENCHMARK(BM_DornStreamDownload)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: the same frames on the same kind of socket, its kernel
// buffers sized before the connect as the client's are, and a receive loop
// that drains what is ready into one 4 MiB buffer, only counting the bytes,
// and gives the sender the core when nothing is. (A blocking receive, with
// or without MSG_WAITALL, measured slower: every wake-up of the sleeping
// receiver costs more than the yield.)
void BM_RawStreamReceive(benchmark::State& state) {
    const GroupSet& set = SetOf(state);
    std::vector<std::uint8_t> requests(Hello, Hello + sizeof Hello);
    for (std::int32_t g = 0; g < set.groupCount; ++g) {
        requests.insert(requests.end(),
                        {1, static_cast<std::uint8_t>(set.archive), 0, 0,
                         static_cast<std::uint8_t>(g >> 8), static_cast<std::uint8_t>(g)});
    }
    std::vector<std::uint8_t> sink(4u << 20);
    for (auto _ : state) {
        // The host text resolved on each connect, as the client's is.
        AddressList address;
        address.resolve(Served().server->HostAndPort());
        TcpSocket socket(16);
        SocketError error;
        std::uint8_t status = 1;
        std::int32_t statusError = 0;
        if (!socket.connectAddresses(address, error, ReceiveBufferBytes, SendBufferBytes) ||
            mrth::os::ReceiveFromSocket(socket.handle(), &status, 1, statusError) != 1 ||
            !socket.send(requests.data(), requests.size(), error))
            std::abort();
        std::uint64_t received = 0;
        while (received < set.wireBytes) {
            std::int32_t receiveError = 0;
            bool closed = false;
            const std::size_t want = std::min<std::uint64_t>(sink.size(), set.wireBytes - received);
            const std::int64_t got = mrth::os::ReceiveReadyFromSocket(socket.handle(), sink.data(),
                                                                      want, closed, receiveError);
            if (got < 0 || closed) std::abort();
            if (got == 0) std::this_thread::yield();
            received += static_cast<std::uint64_t>(got);
        }
        benchmark::DoNotOptimize(sink.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * set.responseBytes));
}
BENCHMARK(BM_RawStreamReceive)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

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
    const std::int32_t crc =
        static_cast<std::int32_t>(mrth::Crc32(response.data(), response.size() - 2));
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
