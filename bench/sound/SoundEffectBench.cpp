// Sound-effect synthesis: a typical effect (one 0.5 s tone: a harmonic
// whose pitch and volume follow their envelopes) and the worst a record may hold (ten
// 10 s tones, each with five harmonics, vibrato, tremolo, a gate, an echo
// and two 4-pair filters moving along their envelope), synthesised and
// mixed into their RawSound, beside a loop of as many sine-table look-ups.
// Samples per second compare. The game's queue on the tick the worst
// record is due (loaded, decoded and handed to a worker) is timed beside
// BM_WorstEffect, the same record made on the calling thread.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

#include "cachebuilder/InMemoryArchive.h"
#include "cachebuilder/SoundEffectRecord.h"
#include "tarnwick/morvith3/sound/SoundEffect.h"
#include "tarnwick/morvith3/sound/SoundEffectQueue.h"
#include "tarnwick/morvith3/sound/SynthesisTables.h"
#include "tarnwick/morvith3/sound/pcm_player/PcmStreamMixer.h"
#include "tarnwick/morvith3/sound/pcm_player/RawSound.h"
#include "tarnwick/morvith3/sound/pcm_player/Resampler.h"

namespace {

using namespace mrth::tarnwick;

std::int32_t Samples(std::int32_t ms) {
    return static_cast<std::int32_t>(std::int64_t{ms} * 22050 / 1000);
}

SoundEnvelope Envelope(std::int32_t form, std::int32_t start, std::int32_t end,
                       std::vector<std::int32_t> durations, std::vector<std::int32_t> peaks) {
    SoundEnvelope envelope;
    envelope.form = form;
    envelope.start = start;
    envelope.end = end;
    envelope.segmentCount = static_cast<std::int32_t>(durations.size());
    envelope.durations = std::move(durations);
    envelope.peaks = std::move(peaks);
    return envelope;
}

std::unique_ptr<SoundTone> TypicalTone() {
    auto tone = std::make_unique<SoundTone>();
    tone->pitch = Envelope(2, 400, 800, {0, 65535}, {0, 65535});
    tone->volume = Envelope(0, 0, 0, {0, 3000, 65535}, {0, 40000, 0});
    tone->harmonicVolume = {100, 0, 0, 0, 0};
    tone->durationMs = 500;
    return tone;
}

std::unique_ptr<SoundTone> WorstTone(std::int32_t slot) {
    auto tone = TypicalTone();
    tone->pitch.form = 1 + slot % 4;
    tone->pitchModRate = std::make_unique<SoundEnvelope>(Envelope(2, 5, 8, {0, 65535}, {0, 65535}));
    tone->pitchModDepth = std::make_unique<SoundEnvelope>(Envelope(0, 0, 0, {0}, {4000}));
    tone->volumeModRate = std::make_unique<SoundEnvelope>(Envelope(3, 3, 3, {0}, {0}));
    tone->volumeModDepth = std::make_unique<SoundEnvelope>(Envelope(0, 0, 0, {0}, {20000}));
    tone->gateOff = std::make_unique<SoundEnvelope>(Envelope(1, 0, 40000, {0}, {100}));
    tone->gateOn = std::make_unique<SoundEnvelope>(Envelope(0, 0, 0, {0}, {400}));
    tone->harmonicVolume = {100, 50, 30, 20, 10};
    tone->harmonicSemitones = {0, 70, 120, 190, 240};
    tone->harmonicDelayMs = {0, 5, 10, 15, 20};
    tone->echoDelayMs = 80;
    tone->echoVolume = 40;
    tone->durationMs = SoundTone::MaxDurationMs;
    tone->filter.pairs = {4, 4};
    for (std::size_t f = 0; f < 2; ++f) {
        for (std::size_t p = 0; p < 4; ++p) {
            tone->filter.angle[f][0][p] = static_cast<std::int32_t>(20000 + 5000 * p);
            tone->filter.angle[f][1][p] = static_cast<std::int32_t>(30000 + 5000 * p);
            tone->filter.magnitude[f][0][p] = 10000;
            tone->filter.magnitude[f][1][p] = 20000;
        }
    }
    tone->filter.unity = {0, 3000};
    tone->filterEnvelope = Envelope(0, 0, 0, {0, 65535}, {0, 65535});
    return tone;
}

void Synthesise(benchmark::State& state, SoundEffect& effect) {
    std::int64_t samples = 0;
    for (const auto& tone : effect.tones) {
        if (tone) samples += Samples(tone->durationMs);
    }
    for (auto _ : state) {
        const std::shared_ptr<RawSound> sound = effect.ToRawSound();
        benchmark::DoNotOptimize(sound->samples.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * samples);
}

void BM_TypicalEffect(benchmark::State& state) {
    SoundEffect effect;
    effect.tones[0] = TypicalTone();
    Synthesise(state, effect);
}
BENCHMARK(BM_TypicalEffect);

void BM_WorstEffect(benchmark::State& state) {
    SoundEffect effect;
    for (std::int32_t slot = 0; slot < SoundEffect::ToneSlots; ++slot)
        effect.tones[static_cast<std::size_t>(slot)] = WorstTone(slot);
    Synthesise(state, effect);
}
BENCHMARK(BM_WorstEffect)->Unit(benchmark::kMillisecond);

// The logic thread's tick on which the costliest record the decoder
// accepts is due; the worker's synthesis and the tick that finds it made
// are outside the timing (a fixed count of runs: each waits for a worker).
void BM_WorstEffectTick(benchmark::State& state) {
    constexpr std::int32_t Id = 1;
    mrth::test::InMemoryArchive archive(
        {{Id, 0, mrth::test::EncodeSoundEffect(mrth::test::CostliestSoundEffect())}}, 4, {});
    const Resampler resampler(SoundEffect::SampleRate, SoundEffect::SampleRate);
    const auto mixer = std::make_shared<PcmStreamMixer>();
    // At volume 0 the made sound adds no voice: ticks stay alike.
    const SoundEffectQueue::Playback playback{&archive.archive(), 0, 0, 0, 0, mixer.get(),
                                              &resampler};
    SoundEffectQueue queue;
    for (auto _ : state) {
        static_cast<void>(queue.append(Id, 1, 0, 0));
        queue.update(playback);
        state.PauseTiming();
        while (queue.isSynthesising(0)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            queue.update(playback);
        }
        queue.update(playback);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WorstEffectTick)->Unit(benchmark::kMillisecond)->Iterations(20);

// The reference: one sine-table look-up and add a sample, as many as the
// typical effect makes.
void BM_SineTableLookups(benchmark::State& state) {
    const SynthesisTables& tables = SynthesisTables::Get();
    const std::int32_t samples = Samples(500);
    for (auto _ : state) {
        std::int32_t phase = 0;
        std::int64_t sum = 0;
        for (std::int32_t i = 0; i < samples; ++i) {
            sum += tables.sine[static_cast<std::size_t>(phase & SynthesisTables::PhaseMask)];
            phase += 655;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * samples);
}
BENCHMARK(BM_SineTableLookups);

}  // namespace

BENCHMARK_MAIN();
