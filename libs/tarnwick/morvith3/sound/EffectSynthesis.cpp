#include "tarnwick/morvith3/sound/EffectSynthesis.h"

#include <chrono>
#include <optional>
#include <utility>

#include "core/TPSingleton.h"
#include "tarnwick/morvith3/sound/SoundEffect.h"
#include "tarnwick/morvith3/sound/pcm_player/RawSound.h"
#include "tarnwick/morvith3/sound/pcm_player/Resampler.h"

namespace mrth::tarnwick {
namespace {

// Tones shorter than this are silent and cost nothing.
constexpr std::int32_t AudibleMs = 10;

// Passes over each sample of a tone: its pitch and volume envelopes, each
// sounding harmonic, the modulations (two envelopes and a waveform each),
// the gate, the echo and the filter's taps.
std::int64_t PassesOf(const SoundTone& tone) {
    std::int64_t passes = 2;
    for (const std::int32_t volume : tone.harmonicVolume) {
        if (volume != 0) ++passes;
    }
    if (tone.pitchModRate && tone.pitchModDepth) passes += 3;
    if (tone.volumeModRate && tone.volumeModDepth) passes += 3;
    if (tone.gateOff && tone.gateOn) passes += 2;
    if (tone.echoDelayMs > 0 && tone.echoVolume > 0) ++passes;
    if (tone.filter.IsPresent()) passes += 1 + 2 * (tone.filter.pairs[0] + tone.filter.pairs[1]);
    return passes;
}

}  // namespace

std::int64_t EffectSynthesis::WorkUnits(const SoundEffect& effect, const Resampler* resampler) {
    std::int64_t units = 0;
    for (const std::unique_ptr<SoundTone>& tone : effect.tones) {
        if (!tone || tone->durationMs < AudibleMs) continue;
        units += std::int64_t{SoundEffect::MsToSamples(tone->durationMs)} * PassesOf(*tone);
    }
    const std::int64_t mixPasses =
        resampler != nullptr && !resampler->IsIdentity() ? 1 + std::int64_t{Resampler::Taps} : 1;
    return units + std::int64_t{effect.MixedSamples()} * mixPasses;
}

std::shared_ptr<RawSound> EffectSynthesis::MakeHere(SoundEffect& effect,
                                                    const Resampler* resampler) {
    std::shared_ptr<RawSound> sound = effect.ToRawSound();
    if (resampler != nullptr) sound->Resample(*resampler);
    return sound;
}

EffectSynthesis EffectSynthesis::Start(std::shared_ptr<SoundEffect> effect,
                                       const Resampler* resampler, std::int64_t& allowance,
                                       TPSingleton& pool) {
    const std::int64_t work = WorkUnits(*effect, resampler);
    if (work > allowance) return OnWorker(std::move(effect), resampler, pool);
    allowance -= work;
    EffectSynthesis made;
    made.m_state = State::Done;
    made.m_sound = MakeHere(*effect, resampler);
    return made;
}

EffectSynthesis EffectSynthesis::OnWorker(std::shared_ptr<SoundEffect> effect,
                                          const Resampler* resampler, TPSingleton& pool) {
    // The job owns all it reads: the caller's resampler may go first.
    std::optional<Resampler> copy;
    if (resampler != nullptr && !resampler->IsIdentity()) copy.emplace(*resampler);
    EffectSynthesis making;
    making.m_state = State::Working;
    making.m_job = pool.Enqueue(
        [effect = std::move(effect), copy = std::move(copy)] {
            return MakeHere(*effect, copy ? &*copy : nullptr);
        },
        "EffectSynthesis");
    return making;
}

EffectSynthesis::State EffectSynthesis::Poll() {
    if (m_state != State::Working) return m_state;
    if (m_job.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return m_state;
    try {
        m_sound = m_job.get();
    } catch (...) {
        // A pool torn down before the job ran, or memory that ran out: the
        // sound is lost, the caller goes on without it.
        m_sound.reset();
    }
    m_state = State::Done;
    return m_state;
}

}  // namespace mrth::tarnwick
