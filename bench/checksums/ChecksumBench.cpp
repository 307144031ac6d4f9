// Crc32 beside zlib's and libdeflate's crc32, and Whirlpool beside OpenSSL's, on the same
// 1 MiB buffer. Bytes per second are the figures to compare.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/Crc32.h"
#include "core/Whirlpool.h"

namespace {

// Each benchmark runs its checksum or digest over the whole of one shared pseudo-random buffer per
// iteration and passes the result to DoNotOptimize, so the work cannot be dropped as unused. The
// buffer is fetched before the timing loop, which keeps its one-time filling out of the figures,
// and it is only read after that. Throughput is iterations times buffer size, so the rates compare
// directly.
constexpr std::size_t BufferBytes = 1 << 20;

const std::vector<std::uint8_t>& Buffer() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> b(BufferBytes);
        std::mt19937 random(3);
        // The fixed seed repeats the same bytes on every run; only the low 8 bits of each 32-bit
        // draw are kept.
        for (auto& v : b) v = static_cast<std::uint8_t>(random());
        return b;
    }();
    return bytes;
}

void BM_Crc32(benchmark::State& state) {
    const auto& bytes = Buffer();
    for (auto _ : state) benchmark::DoNotOptimize(mrth::Crc32(bytes.data(), bytes.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Crc32);

void BM_ZlibCrc32(benchmark::State& state) {
    const auto& bytes = Buffer();
    for (auto _ : state) {
        // The 0 is the starting value of a new CRC, not a continuation of an earlier one.
        benchmark::DoNotOptimize(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ZlibCrc32);

void BM_LibdeflateCrc32(benchmark::State& state) {
    const auto& bytes = Buffer();
    for (auto _ : state) benchmark::DoNotOptimize(libdeflate_crc32(0, bytes.data(), bytes.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_LibdeflateCrc32);

void BM_Whirlpool(benchmark::State& state) {
    const auto& bytes = Buffer();
    for (auto _ : state) {
        mrth::WhirlpoolState whirlpool;
        // The length goes in as bits: 8 * 1048576 = 8388608. The state is new in each iteration,
        // so every digest covers the buffer exactly once.
        mrth::Whirlpool::Update(bytes.data(), std::uint64_t{8} * bytes.size(), whirlpool);
        std::uint8_t digest[mrth::Whirlpool::DigestBytes];
        mrth::Whirlpool::Finalize(whirlpool, digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Whirlpool);

void BM_OpenSslWhirlpool(benchmark::State& state) {
    const auto& bytes = Buffer();
    OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    // Loading any provider explicitly stops OpenSSL from loading the default one by itself, so it
    // is loaded here too.
    OSSL_PROVIDER* standard = OSSL_PROVIDER_load(nullptr, "default");
    // Fetched once, outside the loop, so the algorithm lookup is not timed.
    EVP_MD* md = EVP_MD_fetch(nullptr, "WHIRLPOOL", "provider=legacy");
    if (legacy == nullptr || standard == nullptr || md == nullptr) {
        state.SkipWithError("OpenSSL legacy provider has no Whirlpool");
    } else {
        for (auto _ : state) {
            std::uint8_t digest[EVP_MAX_MD_SIZE];
            unsigned int length = 0;
            EVP_Digest(bytes.data(), bytes.size(), digest, &length, md, nullptr);
            benchmark::DoNotOptimize(digest);
        }
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    }
    // Reached after a skip as well: EVP_MD_free accepts null, while the unloads are guarded. The
    // digest is released before its provider.
    EVP_MD_free(md);
    if (legacy != nullptr) OSSL_PROVIDER_unload(legacy);
    if (standard != nullptr) OSSL_PROVIDER_unload(standard);
}
BENCHMARK(BM_OpenSslWhirlpool);

}  // namespace

BENCHMARK_MAIN();
