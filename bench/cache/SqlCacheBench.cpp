// The SQLite disk store: batched writes of 10 KB groups (stored as the
// container, and deflated) and keyed reads through DornSqlCache, in MB/s;
// beside them raw sqlite3 INSERT OR REPLACE in one transaction and a raw
// keyed SELECT on a database with the same settings.
//
// The store's rounds run on the benchmark's thread, set up as the store
// thread sets itself up (its block pools, SQLite on the program heap).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cachebuilder/ContainerBuilder.h"
#include "cachebuilder/RecordingProvider.h"
#include "cachebuilder/WorkerIndexBuilder.h"
#include "core/Crc32.h"
#include "heap/ThreadHeap.h"
#include "tarnwick/morvith3/cache/ArchiveIndex.h"
#include "tarnwick/morvith3/cache/DornSqlCache.h"
#include "tarnwick/morvith3/cache/SqlCacheListener.h"
#include "tarnwick/morvith3/cache/SqliteSetup.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "testsupport/TempDir.h"

namespace {

using namespace mrth::tarnwick;
using Bytes = std::vector<std::uint8_t>;

constexpr std::int32_t Groups = 100;
constexpr std::size_t GroupBytes = 10 * 1024;

// Game data compress somewhat: runs of a few symbols with noise.
Bytes Payload(std::int32_t group) {
    Bytes bytes(GroupBytes);
    std::uint32_t x = static_cast<std::uint32_t>(group) * 2654435761u + 1;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        x = x * 1103515245u + 12345u;
        bytes[i] = static_cast<std::uint8_t>((x >> 16) % 24 + (i / 64) % 8);
    }
    return bytes;
}

struct Made {
    std::vector<Bytes> payloads;
    std::vector<Bytes> containers;
    std::vector<std::uint32_t> crcs;
    std::shared_ptr<ArchiveIndex> index;
    // The groups as the store is handed them: buffers made on another
    // thread (the network's), which the store only reads.
    std::vector<std::shared_ptr<Buffer>> payloadBuffers;
    std::vector<std::shared_ptr<Buffer>> containerBuffers;
};

const Made& Groupset() {
    static const Made made = [] {
        Made m;
        mrth::test::WorkerIndexPlan plan;
        for (std::int32_t g = 0; g < Groups; ++g) {
            m.payloads.push_back(Payload(g));
            m.containers.push_back(
                mrth::test::BuildContainer(mrth::test::Compression::None, m.payloads.back()));
            m.crcs.push_back(mrth::Crc32(m.containers.back().data(), m.containers.back().size()));
            mrth::test::WorkerIndexGroup entry;
            entry.id = static_cast<std::uint32_t>(g);
            entry.crc = m.crcs.back();
            entry.version = 1;
            entry.fileIds = {0};
            plan.groups.push_back(entry);
        }
        const auto buffer = mrth::test::MakeBuffer(mrth::test::EncodeWorkerIndex(plan));
        m.index = std::make_shared<ArchiveIndex>();
        if (!m.index->decode(*buffer, false)) std::abort();
        // Made on this thread, whose pools are the store thread's, SQLite's
        // record buffer and a group's buffer came from the same 16 KiB pool
        // and shared their offset in the page, so SQLite's copy of the blob
        // into the record ran 7 bytes ahead of its source, modulo 4 KiB:
        // there rep movsb runs 25-30 times slower on this machine's CPU.
        std::thread network([&m] {
            for (std::int32_t g = 0; g < Groups; ++g) {
                m.payloadBuffers.push_back(mrth::test::MakeBuffer(m.payloads[g]));
                m.containerBuffers.push_back(mrth::test::MakeBuffer(m.containers[g]));
            }
        });
        network.join();
        return m;
    }();
    return made;
}

void SetUpStoreThread() {
    static const bool ready = [] {
        mrth::SetUpThreadHeap(mrth::ThreadHeapProfile::DiskCacheWriter);
        return mrth::tarnwick::initSqlite();
    }();
    if (!ready) std::abort();
}

class CountingListener final : public SqlCacheListener {
public:
    void onStoreFound(const SqlReadResult& result) override {
        bytes += result.job.data ? result.job.data->readableEnd() : 0;
    }
    void onStoreMissing(const SqlReadResult&) override { ++missing; }
    std::size_t bytes = 0;
    std::size_t missing = 0;
};

struct Store {
    mrth::test::TempDir dir;
    std::unique_ptr<DornSqlCache> store;

    explicit Store(std::uint8_t form) {
        SetUpStoreThread();
        SqlCacheSettings settings;
        // The database sits as deep as the references' (SQLite looks its
        // journal's name up on every read).
        settings.folder = mrth::FilePath(dir.Path().c_str());
        settings.verifyEnabled = false;
        store = std::make_unique<DornSqlCache>(settings);
        if (!store->addArchive({1, form, false, Groups})) std::abort();
    }
    void drain() {
        while (store->pendingJobs() != 0) store->runRound();
    }
    void writeAll(std::uint8_t form) {
        const Made& made = Groupset();
        for (std::int32_t g = 0; g < Groups; ++g) {
            const auto& stored = form == 2 ? made.containerBuffers[g] : made.payloadBuffers[g];
            store->queueWrite(1, g, stored, static_cast<std::int32_t>(made.crcs[g]), 1, form);
        }
        drain();
    }
};

void BM_StoreBatchedWrites(benchmark::State& state) {
    const auto form = static_cast<std::uint8_t>(state.range(0));
    Store s(form);
    for (auto _ : state) s.writeAll(form);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * Groups * GroupBytes);
    state.SetLabel(form == 2 ? "form 2 (container)" : "form 1 (deflate)");
}
BENCHMARK(BM_StoreBatchedWrites)->Arg(2)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_StoreKeyedReads(benchmark::State& state) {
    const auto form = static_cast<std::uint8_t>(state.range(0));
    Store s(form);
    s.writeAll(form);
    const Made& made = Groupset();
    CountingListener listener;
    for (auto _ : state) {
        for (std::int32_t g = 0; g < Groups; ++g) {
            s.store->queueRead(1, g, *made.index, form, 1, false, false);
        }
        s.drain();
        s.store->takeResults(listener);
    }
    if (listener.missing != 0) state.SkipWithError("a stored group read as missing");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * Groups * GroupBytes);
    state.SetLabel(form == 2 ? "form 2 (container)" : "form 1 (deflate)");
}
BENCHMARK(BM_StoreKeyedReads)->Arg(2)->Arg(1)->Unit(benchmark::kMicrosecond);

// The references: one connection with the store's schema and settings.
struct RawDb {
    mrth::test::TempDir dir;
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* select = nullptr;

    RawDb() {
        SetUpStoreThread();
        const std::string path = dir / "raw.qcache";
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) std::abort();
        sqlite3_exec(db,
                     "CREATE TABLE IF NOT EXISTS cache(KEY INTEGER PRIMARY KEY,DATA BLOB,VERSION "
                     "INTEGER,CRC INTEGER);PRAGMA temp_store=MEMORY;PRAGMA journal_mode=OFF;"
                     "PRAGMA synchronous=OFF;PRAGMA auto_vacuum=NONE;",
                     nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db,
                           "INSERT OR REPLACE INTO cache(KEY,DATA,VERSION,CRC) VALUES(?,?,?,?);",
                           -1, &insert, nullptr);
        sqlite3_prepare_v2(db, "SELECT DATA,VERSION,CRC FROM cache WHERE KEY = ?", -1, &select,
                           nullptr);
        if (insert == nullptr || select == nullptr) std::abort();
    }
    ~RawDb() {
        sqlite3_finalize(insert);
        sqlite3_finalize(select);
        sqlite3_close(db);
    }
    void writeAll() {
        const Made& made = Groupset();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (std::int32_t g = 0; g < Groups; ++g) {
            sqlite3_bind_int(insert, 1, g);
            sqlite3_bind_blob(insert, 2, made.containers[g].data(),
                              static_cast<int>(made.containers[g].size()), SQLITE_STATIC);
            sqlite3_bind_int(insert, 3, 1);
            sqlite3_bind_int(insert, 4, static_cast<int>(made.crcs[g] + 2));
            if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
            sqlite3_reset(insert);
        }
        sqlite3_exec(db, "END", nullptr, nullptr, nullptr);
    }
    // The row of `key` selected and its blob copied into `copy`; the copy's CRC.
    std::uint32_t selectCopyCrc(std::int32_t key, std::vector<std::uint8_t>& copy) {
        sqlite3_bind_int(select, 1, key);
        if (sqlite3_step(select) != SQLITE_ROW) std::abort();
        const auto* blob = static_cast<const std::uint8_t*>(sqlite3_column_blob(select, 0));
        const auto bytes = static_cast<std::size_t>(sqlite3_column_bytes(select, 0));
        copy.assign(blob, blob + bytes);
        const std::uint32_t crc = mrth::Crc32(copy.data(), copy.size());
        sqlite3_reset(select);
        return crc;
    }
};

void BM_RawInsertOneTransaction(benchmark::State& state) {
    RawDb raw;
    for (auto _ : state) raw.writeAll();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * Groups * GroupBytes);
}
BENCHMARK(BM_RawInsertOneTransaction)->Unit(benchmark::kMicrosecond);

void BM_RawKeyedSelect(benchmark::State& state) {
    RawDb raw;
    raw.writeAll();
    for (auto _ : state) {
        for (std::int32_t g = 0; g < Groups; ++g) {
            sqlite3_bind_int(raw.select, 1, g);
            if (sqlite3_step(raw.select) != SQLITE_ROW) std::abort();
            const void* blob = sqlite3_column_blob(raw.select, 0);
            benchmark::DoNotOptimize(blob);
            benchmark::DoNotOptimize(sqlite3_column_bytes(raw.select, 0));
            sqlite3_reset(raw.select);
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * Groups * GroupBytes);
}
BENCHMARK(BM_RawKeyedSelect)->Unit(benchmark::kMicrosecond);

// The fair reference for the store's read: the same select, plus the work
// the store must do with the row (copy the blob out, CRC-check it).
void BM_RawKeyedSelectCopyCrc(benchmark::State& state) {
    RawDb raw;
    raw.writeAll();
    std::vector<std::uint8_t> copy;
    std::uint32_t crcs = 0;
    for (auto _ : state) {
        for (std::int32_t g = 0; g < Groups; ++g) {
            crcs ^= raw.selectCopyCrc(g, copy);
        }
    }
    benchmark::DoNotOptimize(crcs);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * Groups * GroupBytes);
}
BENCHMARK(BM_RawKeyedSelectCopyCrc)->Unit(benchmark::kMicrosecond);

// The same, each group copied into a buffer of its own (reused from round
// to round), as the store's results stay with it until the worker takes
// the round's 100: the copies do not overwrite one another in the caches.
void BM_RawKeyedSelectIntoKeptBuffers(benchmark::State& state) {
    RawDb raw;
    raw.writeAll();
    std::vector<std::vector<std::uint8_t>> kept(Groups);
    std::uint32_t crcs = 0;
    for (auto _ : state) {
        for (std::int32_t g = 0; g < Groups; ++g) {
            crcs ^= raw.selectCopyCrc(g, kept[static_cast<std::size_t>(g)]);
        }
    }
    benchmark::DoNotOptimize(crcs);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * Groups * GroupBytes);
}
BENCHMARK(BM_RawKeyedSelectIntoKeptBuffers)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
