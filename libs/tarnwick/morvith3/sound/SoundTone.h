#pragma once
// One oscillator of a sound effect: up to five harmonics whose frequency
// and loudness follow the pitch and volume envelopes, with an optional
// vibrato, tremolo and gate, a feedback echo and the filter, synthesised
// into 16-bit-range samples at 22050 Hz.

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "tarnwick/morvith3/sound/SoundEffectRefusal.h"
#include "tarnwick/morvith3/sound/SoundEnvelope.h"
#include "tarnwick/morvith3/sound/SoundFilter.h"

namespace mrth::tarnwick {

class Buffer;
class SynthesisScratch;

class SoundTone {
public:
    static constexpr std::int32_t Harmonics = 5;
    // Entries the record may hold; the sixth is read and ignored.
    static constexpr std::int32_t HarmonicEntries = 6;
    // The accumulator holds 10 s.
    static constexpr std::int32_t MaxDurationMs = 10000;
    static constexpr std::int32_t SampleRate = 22050;

    // Builds the synthesis tables on the first tone.
    SoundTone();

    SoundEnvelope pitch;
    SoundEnvelope volume;
    // Optional pairs: vibrato (rate, depth), tremolo (rate, depth), gate.
    std::unique_ptr<SoundEnvelope> pitchModRate;
    std::unique_ptr<SoundEnvelope> pitchModDepth;
    std::unique_ptr<SoundEnvelope> volumeModRate;
    std::unique_ptr<SoundEnvelope> volumeModDepth;
    std::unique_ptr<SoundEnvelope> gateOff;
    std::unique_ptr<SoundEnvelope> gateOn;
    // Percent; tenths of a semitone; milliseconds. Volume 0 plays nothing.
    std::array<std::int32_t, Harmonics> harmonicVolume{};
    std::array<std::int32_t, Harmonics> harmonicSemitones{};
    std::array<std::int32_t, Harmonics> harmonicDelayMs{};
    std::int32_t echoDelayMs = 0;
    std::int32_t echoVolume = 100;
    std::int32_t durationMs = 500;
    std::int32_t offsetMs = 0;
    SoundFilter filter;
    SoundEnvelope filterEnvelope;

    // The tone record at the buffer's position.
    [[nodiscard]] SoundEffectRefusal Decode(Buffer& file);

    // n samples (at most 10 s, and the scratch's capacity) of a tone
    // lasting durationMs, silent below 10 ms, left in the scratch's tone and
    // valid until its next synthesis. Not clamped to 16 bits yet, and not
    // copied: the mix clamps them as it packs them (bench_sound_effect).
    // The envelopes step as it goes: one thread per tone at a time.
    std::span<const std::int32_t> Synthesize(std::int32_t n, std::int32_t durationMs,
                                             SynthesisScratch& scratch);

private:
    void Render(std::int32_t n, std::int32_t durationMs, SynthesisScratch& scratch);
};

}  // namespace mrth::tarnwick
