// The audio ring's hot paths beside plain loops over the same frames:
// MixResampled at equal rates beside dst[i] += g × src[i], 22050 → 48000
// beside a plain linear interpolation, and the master bus's rendering to
// 16-bit beside a plain clamp-and-convert. Frames per second compare.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "tarnwick/morvith3/sound/AudioBuffer.h"
#include "tarnwick/morvith3/sound/MixerBus.h"

namespace {

using mrth::tarnwick::AudioBuffer;
using mrth::tarnwick::MixerBus;

// The ring must have room for this source after resampling: at 48000 Hz the 1,024 frames grow to
// about 2,229, well under the ring's 4,096.
constexpr std::uint32_t SourceFrames = 1024;
constexpr std::uint32_t RingFrames = 4096;
constexpr std::uint32_t Period = 1024;
constexpr float Gain = 0.70710677f;

// The seed is fixed by the caller, so every run works on the same values, all between -1 and 1.
std::vector<float> Noise(std::size_t count, unsigned seed) {
    std::vector<float> values(count);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (float& value : values) value = unit(random);
    return values;
}

// A committed 22050 Hz mono source of noise.
std::unique_ptr<AudioBuffer> NoiseSource() {
    auto buffer = std::make_unique<AudioBuffer>(SourceFrames, 1, 22050);
    const std::vector<float> noise = Noise(SourceFrames, 1);
    std::copy(noise.begin(), noise.end(), buffer->ChannelData(0).begin());
    // The samples are written first and then committed, which is what makes them count as frames
    // in the buffer.
    buffer->Commit(SourceFrames);
    return buffer;
}

// Both resampling benches run through here and differ only in the destination's rate. The source
// is const and is mixed from its start each time, so each iteration does the same work.
void MixInto(benchmark::State& state, std::int32_t destinationRate) {
    const std::unique_ptr<AudioBuffer> source = NoiseSource();
    AudioBuffer destination(RingFrames, 2, destinationRate);
    std::uint64_t frames = 0;
    for (auto _ : state) {
        const AudioBuffer::MixCounts counts =
            destination.MixResampled(*source, 0, 0, false, 1.0f, 0.0f);
        // The room back without touching the samples.
        destination.Reset(AudioBuffer::ResetCounts);
        // The number written depends on the rate, so it is added up from the results instead of
        // being assumed.
        frames += counts.written;
        benchmark::DoNotOptimize(destination.ChannelData(0).data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(frames));
}

void BM_MixResampledEqualRates(benchmark::State& state) {
    MixInto(state, 22050);
}
BENCHMARK(BM_MixResampledEqualRates);

// The destination is not cleared between passes, so this is a true read, add and write like the
// mixing it stands beside.
void BM_PlainScaledAdd(benchmark::State& state) {
    const std::vector<float> source = Noise(SourceFrames, 1);
    std::vector<float> destination(RingFrames);
    for (auto _ : state) {
        for (std::uint32_t i = 0; i < SourceFrames; ++i) destination[i] += Gain * source[i];
        benchmark::DoNotOptimize(destination.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * SourceFrames);
}
BENCHMARK(BM_PlainScaledAdd);

void BM_MixResampled22050To48000(benchmark::State& state) {
    MixInto(state, 48000);
}
BENCHMARK(BM_MixResampled22050To48000);

void BM_PlainLinearInterpolation(benchmark::State& state) {
    const std::vector<float> source = Noise(SourceFrames, 1);
    std::vector<float> destination(RingFrames);
    const float step = 22050.0f / 48000.0f;
    // 1024 * 48000 / 22050 is about 2229.1, cut to 2,229 output frames, which fits the 4,096
    // allocated.
    const auto frames = static_cast<std::uint32_t>(SourceFrames * (48000.0f / 22050.0f));
    for (auto _ : state) {
        for (std::uint32_t i = 0; i < frames; ++i) {
            const float x = static_cast<float>(i) * step;
            const auto i0 = static_cast<std::uint32_t>(x);
            // Keeps the right neighbour inside the source. The last output frame, 2228, falls at
            // about 1023.49, so both neighbours are frame 1023 and the final sample is held.
            const std::uint32_t i1 = std::min(i0 + 1, SourceFrames - 1);
            // The fraction of the way to the next source frame. Output frame 1 falls at 0.459, so
            // it takes about 54% of frame 0 and 46% of frame 1.
            const float t = x - static_cast<float>(i0);
            destination[i] += Gain * (source[i0] + (source[i1] - source[i0]) * t);
        }
        benchmark::DoNotOptimize(destination.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * frames);
}
BENCHMARK(BM_PlainLinearInterpolation);

void BM_RenderToSigned16(benchmark::State& state) {
    MixerBus bus(0, 22050, 2, 1.0f, RingFrames, MixerBus::RingMode::Make);
    std::vector<std::int16_t> period(2 * Period);
    // The view borrows the vector's memory rather than owning it, so the vector must outlive it
    // and must not be resized.
    AudioBuffer view(period.data(), Period, 2, 22050,
                     mrth::tarnwick::SampleFormats::Signed16Interleaved, AudioBuffer::Borrowed{});
    // Starts part way round the ring, so the copies wrap now and then.
    bus.Ring()->Commit(RingFrames - 300);
    // Leaves the ring empty at frame 3796. With a full period taken each time, the starts go 3796,
    // 724, 1748, 2772 and back again, so one period in four splits into 300 frames at the end and
    // 724 at the start.
    bus.Ring()->Consume(RingFrames - 300);
    for (auto _ : state) {
        // Declares a period ready without writing any samples, so the timing covers the rendering
        // and not the production of input.
        bus.Ring()->Commit(Period);
        bus.RenderTo(view);
        benchmark::DoNotOptimize(period.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * Period);
}
BENCHMARK(BM_RenderToSigned16);

void BM_PlainClampConvert(benchmark::State& state) {
    const std::vector<float> left = Noise(Period, 2);
    const std::vector<float> right = Noise(Period, 3);
    std::vector<std::int16_t> period(2 * Period);
    for (auto _ : state) {
        for (std::uint32_t j = 0; j < Period; ++j) {
            // Left goes to the even places and right to the odd ones. The clamp comes before the
            // cast, since converting a float outside the 16-bit range is undefined. The cast
            // truncates: 0.5 becomes 16383.5 and then 16383.
            period[2 * j] =
                static_cast<std::int16_t>(std::clamp(left[j] * 32767.0f, -32768.0f, 32767.0f));
            period[2 * j + 1] =
                static_cast<std::int16_t>(std::clamp(right[j] * 32767.0f, -32768.0f, 32767.0f));
        }
        benchmark::DoNotOptimize(period.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * Period);
}
BENCHMARK(BM_PlainClampConvert);

}  // namespace

BENCHMARK_MAIN();
