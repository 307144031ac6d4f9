// The cache-download client's frame with a long queue of background
// requests, beside a plain walk of a list of the same length; and a
// synchronous store read of a 10 KB group beside pread of the same bytes
// plus their CRC.
//
// Connected: 200 requests are in flight and the frame stops at once.
// Connecting: nothing can be sent, so every frame walks the whole queue
// (each entry is offered to the store, which does not have it); with one
// retry waiting, each entry is also looked up among the waiting ones.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <list>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "cachebuilder/ContainerBuilder.h"
#include "cachebuilder/IndexBuilder.h"
#include "cachebuilder/SampleStore.h"
#include "cachebuilder/ScriptedDornNetwork.h"
#include "cachebuilder/SeededRandom.h"
#include "core/Crc32.h"
#include "platform/os/OsFiles.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/cache/CacheResult.h"
#include "tarnwick/morvith3/cache/DornClient.h"
#include "tarnwick/morvith3/cache/DornLocalCache.h"
#include "tarnwick/morvith3/cache/DornRequest.h"
#include "tarnwick/morvith3/cache/DornRequestStack.h"
#include "testsupport/TempDir.h"

namespace {

using namespace mrth::tarnwick;
using mrth::test::ScriptedDornNetwork;

std::uint32_t CrcOf(const std::vector<std::uint8_t>& bytes) {
    return mrth::Crc32(bytes.data(), bytes.size());
}

// A client with archive 0's index loaded and queued background requests.
struct QueuedClient {
    mrth::test::TempDir dir;
    std::unique_ptr<DornClient> client;
    ScriptedDornNetwork* network = nullptr;
    std::shared_ptr<Archive> archive;

    QueuedClient(std::int64_t queued, bool connected, bool retryWaiting = false) {
        client = std::make_unique<DornClient>(ScriptedDornNetwork::factory(network, false, true));
        const std::vector<std::string> hosts{"127.0.0.1:1"};
        if (client->start(mrth::FilePath((dir / "data").c_str()), hosts) != 0) std::abort();
        mrth::test::IndexPlan plan;
        plan.groups.push_back({0, 0, 1, 1, {{0, 0}}});
        const auto index = mrth::test::BuildContainer(mrth::test::Compression::None,
                                                      mrth::test::EncodeIndex(plan));
        network->addGroup(255, 255, mrth::test::BuildMasterIndex({{CrcOf(index), 1}}));
        network->addGroup(255, 0, index);
        std::int32_t error = 0;
        archive = client->openArchive(0, {}, error);
        network->pushConnectionEvent(DornRequest::Ok);
        // The index is written by the store thread first: wait for it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (archive->groupCount() == 0 && std::chrono::steady_clock::now() < deadline) {
            client->update();
            std::this_thread::yield();
        }
        if (archive->groupCount() == 0) std::abort();
        network->setServeOnSubmit(false);

        if (retryWaiting) {
            // A group whose answer failed its CRC: it waits out its pause, and
            // every entry of the walk is looked up against the waiting ones.
            const auto waiting = static_cast<std::int32_t>(queued + 1);
            (void)client->requestGroup(0, waiting, {ArchiveProvider::Urgent, 1, 1});
            client->update();
            if (!network->fail(0, waiting, DornRequest::CrcMismatch)) std::abort();
            client->update();
        }
        if (!connected) {
            // A lost connection with a request in flight: connecting from then on.
            (void)client->requestGroup(0, 0, {ArchiveProvider::Urgent, 1, 1});
            client->update();
            network->pushConnectionEvent(DornRequest::IoFailure);
            client->update();
            (void)network->fail(0, 0, DornRequest::IoFailure);
            client->update();
            if (client->connectionState() != DornClient::Connecting || client->inFlightCount() != 0)
                std::abort();
        }
        for (std::int32_t group = 1; group <= queued; ++group)
            (void)client->requestGroup(0, group, {ArchiveProvider::Background, 1, 1});
        client->update();
        if (connected && client->inFlightCount() != DornClient::MaxInFlight) std::abort();
    }
    ~QueuedClient() { client->shutdown(); }
};

void BM_UpdateConnected(benchmark::State& state) {
    QueuedClient setup(state.range(0), true);
    for (auto _ : state) setup.client->update();
    state.counters["in_flight"] = setup.client->inFlightCount();
}

void BM_UpdateConnecting(benchmark::State& state) {
    QueuedClient setup(state.range(0), false);
    for (auto _ : state) setup.client->update();
    state.counters["queued"] = static_cast<double>(setup.client->requestList().size());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_UpdateConnectingOneRetryWaiting(benchmark::State& state) {
    QueuedClient setup(state.range(0), false, true);
    for (auto _ : state) setup.client->update();
    state.counters["queued"] = static_cast<double>(setup.client->requestList().size());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PlainListWalk(benchmark::State& state) {
    std::list<std::uint64_t> list(static_cast<std::size_t>(state.range(0)), 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::accumulate(list.begin(), list.end(), std::uint64_t{0}));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_UpdateConnected)->Arg(100000)->Arg(300000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateConnecting)->Arg(100000)->Arg(300000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateConnectingOneRetryWaiting)
    ->Arg(100000)
    ->Arg(300000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainListWalk)->Arg(100000)->Arg(300000)->Unit(benchmark::kMicrosecond);

// A store holding a 10 KB group among others.
struct WarmStore {
    static constexpr std::int32_t Group = 7;
    mrth::test::TempDir dir;
    std::vector<std::uint8_t> bytes;
    std::uint64_t firstSectorOffset = 0;
    DornRequestStack completions;
    std::unique_ptr<DornLocalCache> store;

    WarmStore() {
        mrth::test::SeededRandom random(10);
        mrth::test::StoreImage image;
        for (std::int32_t g = 0; g < 20; ++g) {
            const auto filler = random.payload(3000);
            if (g == Group) {
                bytes = random.payload(10 * 1024);
                firstSectorOffset = image.dataFile().size();
                image.add(0, g, bytes);
            } else {
                image.add(0, g, filler);
            }
        }
        std::string error;
        if (!image.write(dir / "data", error)) std::abort();
        store = std::make_unique<DornLocalCache>(completions);
        if (store->open(mrth::FilePath((dir / "data").c_str())) != 0 ||
            store->openArchiveIndex(0) != 0)
            std::abort();
    }
    ~WarmStore() { store->stop(); }
};

void BM_ReadNow10KB(benchmark::State& state) {
    WarmStore warm;
    const std::uint32_t crc = CrcOf(warm.bytes);
    for (auto _ : state) {
        DornRequest record;
        record.archive = 0;
        record.group = WarmStore::Group;
        record.crc = crc;
        record.version = 1;
        if (warm.store->readNow(record) != CacheResult::Ready) state.SkipWithError("read");
        benchmark::DoNotOptimize(record.data.get());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(warm.bytes.size()));
}

void BM_PreadAndCrc10KB(benchmark::State& state) {
    WarmStore warm;
    int fd = -1;
    if (mrth::os::OpenFile((warm.dir / "data/content_cache.dat2").c_str(), mrth::os::OpenRead,
                           fd) != 0)
        std::abort();
    // The group's 20 sectors lie one after another: one read covers them.
    std::vector<std::uint8_t> span(20 * 520);
    for (auto _ : state) {
        if (mrth::os::ReadFileAt(fd, span.data(), span.size(), warm.firstSectorOffset) !=
            static_cast<std::int64_t>(span.size()))
            state.SkipWithError("pread");
        benchmark::DoNotOptimize(mrth::Crc32(span.data(), warm.bytes.size()));
    }
    mrth::os::CloseFile(fd);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(warm.bytes.size()));
}

BENCHMARK(BM_ReadNow10KB);
BENCHMARK(BM_PreadAndCrc10KB);

}  // namespace
BENCHMARK_MAIN();
