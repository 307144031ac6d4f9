// The music-sample decoder: a 60 s tone sweep encoded in the archive's
// mode by tools/vorbissample, decoded and converted to signed 8-bit, beside
// libvorbisfile (ov_open_callbacks over memory) and stb_vorbis decoding the
// same packets as an Ogg stream, with the same conversion. Samples per
// second compare. BM_FiftySampleClaims gives the memory a sound cache holds
// after fifty 20-byte sample headers that each claim the most samples a
// file may hold: its resident growth and the bytes it has charged.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "cachebuilder/InMemoryArchive.h"
#include "core/ErrorStatus.h"
#include "tarnwick/morvith3/sound/SoundCache.h"
#include "tarnwick/morvith3/sound/StbVorbis.h"
#include "tarnwick/morvith3/sound/VorbisSample.h"
#include "tarnwick/morvith3/sound/VorbisSetup.h"
#include "tarnwick/morvith3/sound/pcm_player/RawSound.h"
#include "vorbissample/TestSignals.h"
#include "vorbissample/VorbisArchive.h"

namespace {

using namespace mrth::tarnwick;

// One encode feeds all three decoders: `sweep.file` with the decoded `setup` goes to VorbisSample,
// `sweep.ogg` to the two reference libraries.
struct Fixture {
    mrth::test::VorbisArchiveEncoder encoder;
    std::unique_ptr<VorbisSetup> setup;
    mrth::test::EncodedSample sweep;
};

// The static is built on the first call and shared by later ones. Each benchmark takes it before
// its loop, so the encoding stays out of the timings.
const Fixture& TheFixture() {
    static const Fixture fixture = [] {
        Fixture f;
        std::string error;
        f.setup = VorbisSetup::Decode(f.encoder.Setup(), error);
        static_cast<void>(f.encoder.Encode(mrth::test::SweepSignal(60.0, 50.0, 10000.0, 0.7), {},
                                           f.sweep, error));
        return f;
    }();
    return fixture;
}

// Appends to `out`, so callers clear it before each pass. Clearing keeps the capacity, and later
// passes of the same length don't reallocate.
void Convert(const float* in, std::size_t count, std::vector<std::int8_t>& out) {
    for (std::size_t i = 0; i < count; ++i) out.push_back(VorbisSample::ToSample(in[i]));
}

void BM_VorbisSample(benchmark::State& state) {
    const Fixture& fixture = TheFixture();
    std::int64_t samples = 0;
    for (auto _ : state) {
        std::string error;
        // The setup was decoded once in the fixture and isn't timed here, whereas both references
        // read the stream's Vorbis headers again at each open.
        std::unique_ptr<VorbisSample> sample =
            VorbisSample::Parse(fixture.sweep.file, *fixture.setup, error);
        const std::shared_ptr<RawSound> sound = sample->ToRawSound(nullptr);
        benchmark::DoNotOptimize(sound->samples.data());
        samples += static_cast<std::int64_t>(sound->samples.size());
    }
    state.SetItemsProcessed(samples);
}
BENCHMARK(BM_VorbisSample)->Unit(benchmark::kMillisecond);

// Resident bytes of the process.
double ResidentBytes() {
    // The first two fields of statm are total and resident size, both in pages: 1000 resident
    // pages of 4096 bytes give 4096000. If the file can't be read the result is 0.
    std::ifstream statm("/proc/self/statm");
    double pages = 0;
    double resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<double>(sysconf(_SC_PAGESIZE));
}

void BM_FiftySampleClaims(benchmark::State& state) {
    constexpr std::int32_t Claims = 50;
    const Fixture& fixture = TheFixture();
    mrth::test::SampleFileRecord claim;
    claim.sampleCount = VorbisSample::MaxSampleCount;
    // The setup takes group 0, so the claims fill groups 1 to 50, the same numbers the loop below
    // asks for.
    std::vector<mrth::test::ConfigFile> files{{0, 0, fixture.encoder.Setup()}};
    for (std::int32_t group = 1; group <= Claims; ++group)
        files.push_back({group, 0, mrth::test::EncodeSampleFile(claim)});
    mrth::test::InMemoryArchive samples(files, 14, {});
    mrth::test::InMemoryArchive effects({{1, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}}, 4,
                                        {});
    double grown = 0;
    double held = 0;
    for (auto _ : state) {
        // Runs before the baseline reading, so whatever it releases isn't subtracted from the
        // growth.
        VorbisSample::ForgetSharedSetup();
        const double before = ResidentBytes();
        SoundCache cache(effects.archive(), samples.archive());
        for (std::int32_t id = 1; id <= Claims; ++id) {
            mrth::ErrorStatus status;
            // Passed by pointer, so it is set afresh for each id and no request starts with what
            // an earlier one left.
            std::int32_t budget = 22050;
            benchmark::DoNotOptimize(cache.GetSample(id, &budget, status));
        }
        // Both readings come while the cache is alive. They are overwritten each pass, so the
        // counters show the last one.
        grown = ResidentBytes() - before;
        held = static_cast<double>(cache.HeldBytes());
    }
    state.counters["resident_MB"] = grown / 1e6;
    state.counters["charged_MB"] = held / 1e6;
}
BENCHMARK(BM_FiftySampleClaims)->Unit(benchmark::kMillisecond)->Iterations(3);

// A read cursor over bytes it doesn't own; `at` never passes `size`, which keeps the subtraction
// in ReadMemory from wrapping.
struct Memory {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
};

// Follows fread's contract and returns whole items: with 10 bytes left, size 4 and count 3, it
// copies 10 bytes and returns 2. At the end it returns 0, and a zero size avoids the division.
std::size_t ReadMemory(void* out, std::size_t size, std::size_t count, void* source) {
    auto& memory = *static_cast<Memory*>(source);
    const std::size_t bytes = std::min(size * count, memory.size - memory.at);
    std::memcpy(out, memory.data + memory.at, bytes);
    memory.at += bytes;
    return size == 0 ? 0 : bytes / size;
}

void BM_LibVorbisFile(benchmark::State& state) {
    const Fixture& fixture = TheFixture();
    std::vector<std::int8_t> out;
    std::int64_t samples = 0;
    for (auto _ : state) {
        Memory memory{fixture.sweep.ogg.data(), fixture.sweep.ogg.size()};
        OggVorbis_File file;
        // Without a seek callback the library treats the input as a plain forward stream; without
        // a close callback ov_clear leaves the fixture's bytes alone.
        const ov_callbacks callbacks{ReadMemory, nullptr, nullptr, nullptr};
        if (ov_open_callbacks(&memory, &file, nullptr, 0, callbacks) != 0) {
            state.SkipWithError("ov_open_callbacks failed");
            return;
        }
        out.clear();
        float** channels = nullptr;
        int section = 0;
        while (const long frames = ov_read_float(&file, &channels, 4096, &section)) {
            // Zero ends the loop and a negative value is an error, caught here before the cast
            // would turn it into a huge count.
            if (frames < 0) break;
            Convert(channels[0], static_cast<std::size_t>(frames), out);
        }
        ov_clear(&file);
        benchmark::DoNotOptimize(out.data());
        samples += static_cast<std::int64_t>(out.size());
    }
    state.SetItemsProcessed(samples);
}
BENCHMARK(BM_LibVorbisFile)->Unit(benchmark::kMillisecond);

void BM_StbVorbis(benchmark::State& state) {
    const Fixture& fixture = TheFixture();
    std::vector<std::int8_t> out;
    std::vector<float> block(4096);
    std::int64_t samples = 0;
    for (auto _ : state) {
        int error = 0;
        stb_vorbis* const decoder =
            stb_vorbis_open_memory(fixture.sweep.ogg.data(),
                                   static_cast<int>(fixture.sweep.ogg.size()), &error, nullptr);
        out.clear();
        // The last argument counts floats, not frames; with one channel the two agree, so at most
        // 4096 frames arrive per call, and 0 means the end.
        while (const int frames = stb_vorbis_get_samples_float_interleaved(
                   decoder, 1, block.data(), static_cast<int>(block.size()))) {
            Convert(block.data(), static_cast<std::size_t>(frames), out);
        }
        stb_vorbis_close(decoder);
        benchmark::DoNotOptimize(out.data());
        samples += static_cast<std::int64_t>(out.size());
    }
    state.SetItemsProcessed(samples);
}
BENCHMARK(BM_StbVorbis)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
