// Container decoding (header checks, the output buffer, the exact-length
// rules) beside the bare library calls on the same bytes (gzip against both
// zlib and libdeflate), and the split of a
// group of 2000 files beside memcpy of its data. Figures are bytes of output.
#include <benchmark/benchmark.h>

#include <bzlib.h>
#include <libdeflate.h>
#include <lzma.h>
#include <lzma/LzmaDec.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "cachebuilder/ContainerBuilder.h"
#include "cachebuilder/GroupBuilder.h"
#include "cachebuilder/SeededRandom.h"
#include "tarnwick/morvith3/cache/Container.h"
#include "tarnwick/morvith3/cache/GroupFiles.h"
#include "tarnwick/morvith3/cache/GroupLayout.h"
#include "tarnwick/morvith3/cache/SharedBuffer.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace {

using mrth::test::Compression;
using namespace mrth::tarnwick;

// Builds each container on first request and keeps it. References stay valid, since a std::map
// does not move its elements when others are added. The seed is the size alone, so the compression
// types start from the same seed at a given size.
const std::vector<std::uint8_t>& ContainerOf(Compression type, std::size_t size) {
    static std::map<std::pair<int, std::size_t>, std::vector<std::uint8_t>> cache;
    auto& container = cache[{static_cast<int>(type), size}];
    if (container.empty()) {
        mrth::test::SeededRandom random(size);
        container = mrth::test::BuildContainer(type, random.payload(size));
    }
    return container;
}

// Skips the container's first 9 bytes and leaves what the bare library calls are given. The result
// is a view into the cached container, not a copy, and the container must hold at least 9 bytes.
std::span<const std::uint8_t> Packed(const std::vector<std::uint8_t>& container) {
    return std::span<const std::uint8_t>(container).subspan(9);
}

void BM_ContainerDecode(benchmark::State& state, Compression type) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const auto& container = ContainerOf(type, size);
    for (auto _ : state) {
        // Declared inside the loop, so every iteration starts without a buffer and releases the
        // decoded one at its end; that cost belongs to the container figure. The bare calls below
        // write into one buffer made beforehand.
        std::shared_ptr<Buffer> out;
        if (Container::decompress(container, {}, out) != ContainerStatus::Ok)
            state.SkipWithError("decode");
        benchmark::DoNotOptimize(out->data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void BM_RawInflate(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const auto member = Packed(ContainerOf(Compression::Gzip, size));
    std::vector<std::uint8_t> out(size);
    for (auto _ : state) {
        z_stream stream{};
        // Negative window bits select raw deflate, so zlib neither expects a header nor checks a
        // trailer. Setup and inflateEnd are inside the loop and are timed with the decoding.
        inflateInit2(&stream, -MAX_WBITS);
        stream.next_in = const_cast<Bytef*>(member.data() + 10);
        // A plain gzip member has a 10-byte header and an 8-byte trailer, 18 bytes around the
        // deflate data: a member of 1,018 bytes leaves 1,000. This holds only while the header
        // carries no optional fields.
        stream.avail_in = static_cast<uInt>(member.size() - 18);
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        // Z_STREAM_END comes only when the whole stream has been decoded into the buffer, so
        // output that is too long for it fails the run.
        if (inflate(&stream, Z_FINISH) != Z_STREAM_END) state.SkipWithError("inflate");
        inflateEnd(&stream);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// libdeflate's whole-buffer inflate of the same deflate data, its
// decompressor made once outside the loop: the fastest bare call there is.
void BM_RawLibdeflate(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const auto member = Packed(ContainerOf(Compression::Gzip, size));
    std::vector<std::uint8_t> out(size);
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    for (auto _ : state) {
        // With a null pointer for the actual length, libdeflate reports success only if the output
        // fills the buffer exactly, so a short result is an error too.
        if (libdeflate_deflate_decompress(decompressor, member.data() + 10, member.size() - 18,
                                          out.data(), out.size(), nullptr) != LIBDEFLATE_SUCCESS) {
            state.SkipWithError("libdeflate");
        }
        benchmark::DoNotOptimize(out.data());
    }
    libdeflate_free_decompressor(decompressor);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void BM_RawBzip2(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const auto stream = Packed(ContainerOf(Compression::Bzip2, size));
    std::vector<std::uint8_t> out(size);
    for (auto _ : state) {
        // Holds the capacity on the way in and the number of bytes written on the way out, so it
        // has to be set again for every call.
        unsigned length = static_cast<unsigned>(out.size());
        if (BZ2_bzBuffToBuffDecompress(
                reinterpret_cast<char*>(out.data()), &length,
                const_cast<char*>(reinterpret_cast<const char*>(stream.data())),
                static_cast<unsigned>(stream.size()), 0, 0) != BZ_OK) {
            state.SkipWithError("bzip2");
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// liblzma's .lzma decoder, fed the properties, D as the size and the stream.
void BM_RawLiblzma(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const auto packed = Packed(ContainerOf(Compression::Lzma, size));
    // The .lzma header is 13 bytes: 5 of properties, then the unpacked size as 8 bytes, lowest
    // first. The container keeps the properties directly before the stream, so the size is put in
    // between. For 64 KiB the size bytes are 0, 0, 1 and five more zeros.
    std::vector<std::uint8_t> alone(packed.begin(), packed.begin() + 5);
    for (int i = 0; i < 8; ++i)
        alone.push_back(static_cast<std::uint8_t>(std::uint64_t{size} >> (8 * i)));
    alone.insert(alone.end(), packed.begin() + 5, packed.end());
    std::vector<std::uint8_t> out(size);
    for (auto _ : state) {
        lzma_stream stream = LZMA_STREAM_INIT;
        // UINT64_MAX lifts the decoder's memory limit, so the dictionary size in the properties
        // cannot make it refuse the stream.
        if (lzma_alone_decoder(&stream, UINT64_MAX) != LZMA_OK) state.SkipWithError("lzma init");
        stream.next_in = alone.data();
        stream.avail_in = alone.size();
        stream.next_out = out.data();
        stream.avail_out = out.size();
        const lzma_ret result = lzma_code(&stream, LZMA_FINISH);
        // The decoder may return LZMA_OK once the output is full without having reported the end,
        // so both results are accepted and the empty remainder of the output shows that all bytes
        // arrived.
        if ((result != LZMA_OK && result != LZMA_STREAM_END) || stream.avail_out != 0)
            state.SkipWithError("lzma");
        lzma_end(&stream);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// The SDK passes its allocator object as the first argument. These two functions need no state and
// ignore it.
void* SdkAlloc(void*, size_t size) {
    return std::malloc(size);
}
void SdkFree(void*, void* address) {
    std::free(address);
}

// The LZMA SDK's one-call decoder, which the container decoder uses.
void BM_RawLzmaSdk(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const auto packed = Packed(ContainerOf(Compression::Lzma, size));
    std::vector<std::uint8_t> out(size);
    ISzAlloc alloc{&SdkAlloc, &SdkFree};
    for (auto _ : state) {
        // Both lengths are read and then overwritten by LzmaDecode, so they are set afresh in each
        // iteration. The input length leaves out the 5 property bytes, which are passed
        // separately.
        SizeT outLength = out.size();
        SizeT inLength = packed.size() - 5;
        ELzmaStatus status;
        if (LzmaDecode(out.data(), &outLength, packed.data() + 5, &inLength, packed.data(), 5,
                       LZMA_FINISH_ANY, &status, &alloc) != SZ_OK) {
            state.SkipWithError("LzmaDecode");
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// Shared by the container benchmarks and the bare calls, so that their figures can be compared
// size by size: 4 KiB, 64 KiB and 1 MiB.
void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(4 * 1024)->Arg(64 * 1024)->Arg(1024 * 1024);
}

// Each container benchmark is registered just before the bare calls for its format, which places
// the figures to compare next to each other.
BENCHMARK_CAPTURE(BM_ContainerDecode, gzip, Compression::Gzip)->Apply(Sizes);
BENCHMARK(BM_RawInflate)->Apply(Sizes);
BENCHMARK(BM_RawLibdeflate)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_ContainerDecode, bzip2, Compression::Bzip2)->Apply(Sizes);
BENCHMARK(BM_RawBzip2)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_ContainerDecode, lzma, Compression::Lzma)->Apply(Sizes);
BENCHMARK(BM_RawLzmaSdk)->Apply(Sizes);
BENCHMARK(BM_RawLiblzma)->Apply(Sizes);

// A group of 2,000 files in two forms: plain bytes for GroupLayout and a shared Buffer for
// GroupFiles.
struct SplitFixture {
    std::vector<std::uint8_t> data;
    std::shared_ptr<Buffer> decoded;
    // Sum of the file lengths alone. The benchmarks below report throughput from it, so bytes that
    // only describe the layout do not count as output.
    std::size_t dataArea = 0;
    static constexpr std::uint32_t Files = 2000;

    explicit SplitFixture(std::uint32_t chunks) {
        // The seed does not depend on the number of chunks, so both fixtures are drawn from the
        // same sequence and differ in layout. File lengths are drawn below 1,000.
        mrth::test::SeededRandom random(2000);
        std::vector<std::vector<std::uint8_t>> files;
        for (std::uint32_t i = 0; i < Files; ++i) {
            files.push_back(random.payload(random.below(1000)));
            dataArea += files.back().size();
        }
        data = mrth::test::BuildGroupData(files, chunks, 1);
        decoded = SharedBuffer::create(data.size());
        std::memcpy(decoded->data(), data.data(), data.size());
    }
};

// One chunk, as nearly every group is laid out, and four chunks, whose
// files must be gathered.
const SplitFixture& Split2000(std::uint32_t chunks) {
    // The first call builds both fixtures, whichever is asked for. An argument other than 1
    // selects the one with four chunks.
    static const SplitFixture oneChunk(1);
    static const SplitFixture fourChunks(4);
    return chunks == 1 ? oneChunk : fourChunks;
}

// As the archive splits a decoded group, the files released again.
void BM_SplitGroup(benchmark::State& state) {
    const SplitFixture& group = Split2000(static_cast<std::uint32_t>(state.range(0)));
    std::vector<std::shared_ptr<Buffer>> files;
    for (auto _ : state) {
        if (!GroupFiles::split(group.decoded, SplitFixture::Files, files))
            state.SkipWithError("split");
        benchmark::DoNotOptimize(files.data());
        // Drops the references to this iteration's files within the timed loop while the vector
        // keeps its capacity, so releasing the files is measured but growing the vector is not.
        files.clear();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * group.dataArea));
}
BENCHMARK(BM_SplitGroup)->Arg(1)->Arg(4);

// The table walk and copies alone, into buffers made once.
void BM_SplitGroupPreallocated(benchmark::State& state) {
    const SplitFixture& group = Split2000(static_cast<std::uint32_t>(state.range(0)));
    std::vector<std::uint64_t> lengths;
    // This first measurement is untimed and serves only to size the buffers.
    if (!GroupLayout::measure(group.data, SplitFixture::Files, lengths))
        state.SkipWithError("split");
    std::vector<std::vector<std::uint8_t>> files;
    std::vector<std::uint8_t*> destinations;
    for (const std::uint64_t length : lengths) {
        files.emplace_back(length);
        // The pointers survive growth of the outer vector, because moving an inner vector keeps
        // its heap block. The inner vectors must not be resized afterwards.
        destinations.push_back(files.back().data());
    }
    for (auto _ : state) {
        // Measured again in every iteration, since walking the table is part of the work being
        // timed. The lengths go into the same vector, whose storage is reused.
        if (!GroupLayout::measure(group.data, SplitFixture::Files, lengths))
            state.SkipWithError("split");
        // Writes straight through the raw pointers, so destinations must stay in file order, with
        // a buffer of the measured length for each file.
        GroupLayout::gather(group.data, SplitFixture::Files, destinations);
        benchmark::DoNotOptimize(destinations.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * group.dataArea));
}
BENCHMARK(BM_SplitGroupPreallocated)->Arg(1)->Arg(4);

// Baseline for both split benchmarks: one copy of as many bytes as the files hold together, with
// no table to read and no division into files.
void BM_MemcpyGroup(benchmark::State& state) {
    const SplitFixture& group = Split2000(1);
    std::vector<std::uint8_t> out(group.dataArea);
    for (auto _ : state) {
        std::memcpy(out.data(), group.data.data(), group.dataArea);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * group.dataArea));
}
BENCHMARK(BM_MemcpyGroup);

}  // namespace
BENCHMARK_MAIN();
