#pragma once
// A synthesised sound effect: up to ten tones and a loop region, decoded
// from a file of the sound-effect archive and synthesised into a 22050 Hz
// signed 8-bit RawSound. Effects are made on demand and dropped; callers
// keep only the RawSound. Loading belongs to the logic thread; an effect's
// synthesis steps its envelopes, so one thread makes it at a time, while
// different effects may be made on several threads at once
// (EffectSynthesis puts the costly ones on a worker).

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "tarnwick/morvith3/sound/SoundEffectRefusal.h"
#include "tarnwick/morvith3/sound/SoundTone.h"

namespace mrth::tarnwick {

class Archive;
class Buffer;
class RawSound;

class SoundEffect {
public:
    static constexpr std::int32_t ToneSlots = 10;
    static constexpr std::int32_t SampleRate = 22050;
    // TrimStart's unit: one client tick.
    static constexpr std::int32_t TrimUnitMs = 20;

    // A tone's samples at the effect's rate.
    [[nodiscard]] static std::int32_t MsToSamples(std::int32_t ms);

    // The file, decoded, when the archive has it Ready; null while it is
    // Pending or NotFound, and for a refused record (each refused file is
    // logged once).
    [[nodiscard]] static std::shared_ptr<SoundEffect> Load(Archive& archive, std::int32_t group,
                                                           std::int32_t file);
    // The record from the buffer's position; null (with the reason when
    // asked) for a record that ends early, a tone over 10 s or a filter of
    // more than 4 pairs.
    [[nodiscard]] static std::shared_ptr<SoundEffect> Decode(
        Buffer& file, SoundEffectRefusal* refusal = nullptr);

    // Empty slots hold null.
    std::array<std::unique_ptr<SoundTone>, ToneSlots> tones;
    std::int32_t loopStartMs = 0;
    std::int32_t loopEndMs = 0;

    // The samples Mix makes: the end of the tone that ends last.
    [[nodiscard]] std::int32_t MixedSamples() const;
    // Every tone synthesised at its offset, summed and clamped to 8 bits;
    // empty when the tones last 0 ms.
    std::vector<std::int8_t> Mix();
    // Mix as a 22050 Hz RawSound with the loop points in samples.
    std::shared_ptr<RawSound> ToRawSound();
    // Removes leading silence in 20 ms units (from every offset and, when
    // the loop is not empty, from both loop points) and answers the units.
    std::int32_t TrimStart();
};

}  // namespace mrth::tarnwick
