#pragma once
// Where a sound effect's RawSound is made. A typical effect takes tens of
// microseconds, the worst record the decoder accepts (ten 10 s tones with
// every feature) about 65 ms: an effect whose estimated work fits what the
// caller's tick has left is made at once on the calling thread, any other
// on a worker of the pool, and the caller picks the sound up on a later
// tick. The handle owns the effect while a worker makes it; dropping the
// handle abandons the result (the job still ends on its own).

#include <cstdint>
#include <future>
#include <memory>

namespace mrth {
class TPSingleton;
}

namespace mrth::tarnwick {

class RawSound;
class Resampler;
class SoundEffect;

class EffectSynthesis {
public:
    // Work units one tick may spend synthesising on the logic thread. A unit
    // is one sample of one pass of the synthesis, about a nanosecond here:
    // 2 M is a tenth of the 20 ms tick, some sixty typical effects.
    static constexpr std::int64_t TickWorkUnits = 2'000'000;

    enum class State {
        Idle,     // nothing started
        Working,  // a worker is making the sound
        Done,     // the sound is made (or was lost with the pool)
    };

    // The estimated work of making the effect's sound: per sample of each
    // tone, a unit for each envelope, harmonic, modulation, gate, echo and
    // filter tap; per sample of the mix one more, and the resampler's taps
    // when it is not the identity.
    [[nodiscard]] static std::int64_t WorkUnits(const SoundEffect& effect,
                                                const Resampler* resampler);

    // Makes the effect's sound, resampled when a resampler is given: here
    // when its work fits the allowance (which it then takes from), else on
    // the pool. The resampler is copied for a worker.
    [[nodiscard]] static EffectSynthesis Start(std::shared_ptr<SoundEffect> effect,
                                               const Resampler* resampler,
                                               std::int64_t& allowance, TPSingleton& pool);
    // The same, always on the pool: for an effect no tick could afford.
    [[nodiscard]] static EffectSynthesis OnWorker(std::shared_ptr<SoundEffect> effect,
                                                  const Resampler* resampler, TPSingleton& pool);
    // The effect's sound made on this thread.
    [[nodiscard]] static std::shared_ptr<RawSound> MakeHere(SoundEffect& effect,
                                                            const Resampler* resampler);

    EffectSynthesis() = default;

    // Working while the worker is at it; Done once the sound can be taken.
    [[nodiscard]] State Poll();
    // The state as last polled.
    [[nodiscard]] State Current() const { return m_state; }
    // Once Done: the sound, or null when the pool was torn down before it
    // ran the job (or the job failed).
    [[nodiscard]] const std::shared_ptr<RawSound>& Sound() const { return m_sound; }

private:
    State m_state = State::Idle;
    std::future<std::shared_ptr<RawSound>> m_job;
    std::shared_ptr<RawSound> m_sound;
};

}  // namespace mrth::tarnwick
