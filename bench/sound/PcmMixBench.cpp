// The raw voices' mix loops: N voices (1, 8, 32, 128) looping over their
// samples, mixed into 256-frame stereo blocks by the direct loop (rate 256)
// and the interpolating loop (rate 300), beside the same N signed 8-bit
// arrays added into an int32 block by a plain loop. Voice-frames per
// second compare.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "tarnwick/morvith3/sound/pcm_player/PCMPlayer.h"
#include "tarnwick/morvith3/sound/pcm_player/PcmStreamMixer.h"
#include "tarnwick/morvith3/sound/pcm_player/RawPcmStream.h"

namespace {

using namespace mrth::tarnwick;

constexpr std::int32_t Block = 256;
constexpr std::int32_t SampleCount = 16384;

std::vector<std::int8_t> Noise(unsigned seed) {
    std::vector<std::int8_t> samples(SampleCount);
    std::mt19937 random(seed);
    for (std::int8_t& sample : samples) sample = static_cast<std::int8_t>(random());
    return samples;
}

void MixVoices(benchmark::State& state, std::int32_t rate) {
    PCMPlayer::SetFormat(22050, true);
    const auto voices = static_cast<std::int32_t>(state.range(0));
    PcmStreamMixer mixer;
    std::vector<std::shared_ptr<RawPcmStream>> streams;
    for (std::int32_t v = 0; v < voices; ++v) {
        auto sound =
            std::make_shared<RawSound>(22050, Noise(static_cast<unsigned>(v)), 0, SampleCount);
        auto stream = RawPcmStream::CreateWithRate(sound, rate, 255 * RawPcmStream::VolumeScale,
                                                   RawPcmStream::CentrePan);
        stream->SetLoopCount(-1);
        mixer.LinkSubStream(stream);
        streams.push_back(std::move(stream));
    }
    std::vector<std::int32_t> block(2 * Block);
    for (auto _ : state) {
        mixer.Fill(block.data(), 0, Block);
        benchmark::DoNotOptimize(block.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * voices * Block);
}

void BM_MixDirect(benchmark::State& state) {
    MixVoices(state, 256);
}
BENCHMARK(BM_MixDirect)->Arg(1)->Arg(8)->Arg(32)->Arg(128);

void BM_MixInterpolating(benchmark::State& state) {
    MixVoices(state, 300);
}
BENCHMARK(BM_MixInterpolating)->Arg(1)->Arg(8)->Arg(32)->Arg(128);

// The reference: each voice's next 256 samples times its two gains, added
// into the stereo block.
void BM_PlainSum(benchmark::State& state) {
    const auto voices = static_cast<std::int32_t>(state.range(0));
    std::vector<std::vector<std::int8_t>> samples;
    for (std::int32_t v = 0; v < voices; ++v) samples.push_back(Noise(static_cast<unsigned>(v)));
    std::vector<std::int32_t> block(2 * Block);
    const std::int32_t gain = 16320 * 4;
    std::int32_t position = 0;
    for (auto _ : state) {
        for (const std::vector<std::int8_t>& voice : samples) {
            const std::int8_t* const in = voice.data() + position;
            for (std::int32_t j = 0; j < Block; ++j) {
                block[2 * static_cast<std::size_t>(j)] += in[j] * gain;
                block[2 * static_cast<std::size_t>(j) + 1] += in[j] * gain;
            }
        }
        position = (position + Block) % SampleCount;
        benchmark::DoNotOptimize(block.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * voices * Block);
}
BENCHMARK(BM_PlainSum)->Arg(1)->Arg(8)->Arg(32)->Arg(128);

}  // namespace

BENCHMARK_MAIN();
