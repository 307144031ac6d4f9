// The raw voices' mix loops: N voices (1, 8, 32, 128) looping over their
// samples, mixed into 256-frame stereo blocks by the direct loop (rate 256)
// and the interpolating loop (rate 300), beside the same N signed 8-bit
// arrays added into an int32 block by a plain loop, and for the
// interpolating loop a plain loop doing the same fractional steps, linear
// interpolation and wrap at the loop's end (its blocks checked equal to the
// mixer's). Voice-frames per second compare.
#include <benchmark/benchmark.h>

#include <algorithm>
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

constexpr std::int32_t InterpolatingRate = 300;
constexpr std::int32_t FullVolume = 255 * RawPcmStream::VolumeScale;

// N looping voices at the rate, full volume, centre pan, in a mixer.
struct Voices {
    Voices(std::int32_t count, std::int32_t rate) {
        PCMPlayer::SetFormat(22050, true);
        for (std::int32_t v = 0; v < count; ++v) {
            auto sound =
                std::make_shared<RawSound>(22050, Noise(static_cast<unsigned>(v)), 0, SampleCount);
            auto stream = RawPcmStream::CreateWithRate(sound, rate, FullVolume,
                                                       RawPcmStream::CentrePan);
            stream->SetLoopCount(-1);
            mixer.LinkSubStream(stream);
            streams.push_back(std::move(stream));
        }
    }
    PcmStreamMixer mixer;
    std::vector<std::shared_ptr<RawPcmStream>> streams;
};

void MixVoices(benchmark::State& state, std::int32_t rate) {
    Voices voices(static_cast<std::int32_t>(state.range(0)), rate);
    PcmStreamMixer& mixer = voices.mixer;
    std::vector<std::int32_t> block(2 * Block);
    for (auto _ : state) {
        mixer.Fill(block.data(), 0, Block);
        benchmark::DoNotOptimize(block.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0) *
                            Block);
}

void BM_MixDirect(benchmark::State& state) {
    MixVoices(state, 256);
}
BENCHMARK(BM_MixDirect)->Arg(1)->Arg(8)->Arg(32)->Arg(128);

void BM_MixInterpolating(benchmark::State& state) {
    MixVoices(state, InterpolatingRate);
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

// The interpolating reference's voices: the samples, the position in
// 1/256 samples and the two gains.
struct PlainVoice {
    std::vector<std::int8_t> samples;
    std::int32_t position = 0;
    std::int32_t left = 0;
    std::int32_t right = 0;
};

// One block of each voice at the rate: between samples k and k + 1 at the
// fraction p & 255 (the loop's first sample after its last), the value
// times each gain over 64 added in, the position wrapping at the end.
void PlainInterpolate(std::vector<PlainVoice>& voices, std::int32_t rate, std::int32_t* block) {
    constexpr std::int32_t End = SampleCount * 256;
    for (PlainVoice& voice : voices) {
        const std::int8_t* const s = voice.samples.data();
        std::int32_t p = voice.position;
        std::int32_t j = 0;
        while (j < Block) {
            // The frames while s[k + 1] is inside the sample.
            const std::int32_t inside =
                p < End - 256 ? (End - 256 - p + rate - 1) / rate : 0;
            const std::int32_t run = std::min(Block - j, inside);
            for (const std::int32_t stop = j + run; j < stop; ++j, p += rate) {
                const std::int32_t k = p >> 8;
                const std::int32_t v = s[k] * 256 + (s[k + 1] - s[k]) * (p & 255);
                block[2 * j] += voice.left * v >> 6;
                block[2 * j + 1] += voice.right * v >> 6;
            }
            for (; j < Block && p < End; ++j, p += rate) {
                const std::int32_t k = p >> 8;
                const std::int32_t v = s[k] * 256 + (s[0] - s[k]) * (p & 255);
                block[2 * j] += voice.left * v >> 6;
                block[2 * j + 1] += voice.right * v >> 6;
            }
            if (p >= End) p -= End;
        }
        voice.position = p;
    }
}

void BM_PlainInterpolation(benchmark::State& state) {
    const auto count = static_cast<std::int32_t>(state.range(0));
    // The gains the mixer's voices have; the first blocks checked equal.
    Voices mixed(count, InterpolatingRate);
    std::vector<PlainVoice> voices;
    for (std::int32_t v = 0; v < count; ++v) {
        const RawPcmStream::State voice = mixed.streams[static_cast<std::size_t>(v)]->Snapshot();
        voices.push_back({Noise(static_cast<unsigned>(v)), 0, voice.leftVolume, voice.rightVolume});
    }
    std::vector<std::int32_t> block(2 * Block);
    std::vector<std::int32_t> expected(2 * Block);
    for (std::int32_t b = 0; b < 64; ++b) {
        mixed.mixer.Fill(expected.data(), 0, Block);
        PlainInterpolate(voices, InterpolatingRate, block.data());
        if (block != expected) return state.SkipWithError("not the mixer's blocks");
    }
    for (auto _ : state) {
        PlainInterpolate(voices, InterpolatingRate, block.data());
        benchmark::DoNotOptimize(block.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * count * Block);
}
BENCHMARK(BM_PlainInterpolation)->Arg(1)->Arg(8)->Arg(32)->Arg(128);

}  // namespace

BENCHMARK_MAIN();
