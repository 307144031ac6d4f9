#pragma once
// A short signed 8-bit PCM sample: its rate, its loop region [loopStart,
// loopEnd) and whether the loop plays back and forth. The first field is
// the priority pass's counter of voices admitted for the sound.

#include <cstdint>
#include <vector>

namespace mrth::tarnwick {

class Resampler;

class RawSound {
public:
    // A voice counts positions in 1/256 samples in 32 bits, and steps past
    // the end by up to its largest rate before it wraps: samples past this
    // (190 s at 22050 Hz) are dropped.
    static constexpr std::int32_t MaxSamples = (1 << 22) - 1;

    // Loop points come from files: a region that is not 0 ≤ start ≤ end ≤
    // the sample count becomes empty (start = end = 0), and the sound
    // plays through.
    RawSound(std::int32_t sampleRate, std::vector<std::int8_t> samples, std::int32_t loopStart,
             std::int32_t loopEnd, bool pingPong = false);

    // The samples at the resampler's target rate, with the rate and the
    // loop points scaled.
    void Resample(const Resampler& resampler);

    // Used by the priority pass on the player's task thread only.
    std::int32_t counter = 0;
    std::int32_t sampleRate;
    std::vector<std::int8_t> samples;
    std::int32_t loopStart;
    std::int32_t loopEnd;
    bool pingPong;

private:
    void CheckLoop();
};

}  // namespace mrth::tarnwick
